// The main window's event processing inside a handler, and the paint of the
// plot area that it schedules. A paint runs later from the event loop, never
// inside a paint event, so that its error box opens once and closing it only
// uncovers the picture. Between two optimizer tries (ProcessPendingInput)
// every event but that paint is processed: the paint would read the edit
// boxes and rebuild the model in the middle of a run, so it waits for the
// next full processing or the end of the handler.
#pragma once

#include <functional>

class QObject;

class TEventPump {
public:
    // paint runs the scheduled paint; the queued calls go to context.
    TEventPump(QObject& context, std::function<void()> paint);

    // Schedules the paint from the event loop, once however often asked.
    void SchedulePaint();
    // Processes every event pending now, the scheduled paint held when
    // holdPaint is set.
    void Process(bool holdPaint);
    // A handler has returned: a paint that it held is scheduled, unless an
    // outer processing still holds paints.
    void HandlerEnded();

private:
    void RunScheduledPaint();

    QObject& Context;
    std::function<void()> Paint;
    bool PaintScheduled = false;
    // While HoldPaint is set the scheduled paint waits (PaintHeld).
    bool HoldPaint = false;
    bool PaintHeld = false;
};
