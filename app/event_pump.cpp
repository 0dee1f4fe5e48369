/*
 * Merges paint requests into one queued call and drains pending events on demand. PaintScheduled
 * marks a call still in the queue; one that arrives under HoldPaint becomes PaintHeld, which
 * Process(false) or HandlerEnded queues again.
 */
#include "app/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QObject>

TEventPump::TEventPump(QObject& context, std::function<void()> paint) : Context(context), Paint(std::move(paint)) {}

void TEventPump::SchedulePaint()
{
    if (PaintScheduled)
        return;
    PaintScheduled = true;
    QMetaObject::invokeMethod(
        &Context, [this] { RunScheduledPaint(); }, Qt::QueuedConnection);
}

void TEventPump::RunScheduledPaint()
{
    // Cleared before Paint, so that a request made while painting queues another call.
    PaintScheduled = false;
    if (HoldPaint) {
        PaintHeld = true;
        return;
    }
    Paint();
}

void TEventPump::Process(bool holdPaint)
{
    // Restored at the end, because an event processed here may call Process again.
    const bool held = HoldPaint;
    HoldPaint = holdPaint;
    if (!holdPaint && PaintHeld) {
        PaintHeld = false;
        SchedulePaint();
    }
    QCoreApplication::sendPostedEvents();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents))
        QCoreApplication::sendPostedEvents();
    HoldPaint = held;
}

void TEventPump::HandlerEnded()
{
    if (PaintHeld && !HoldPaint) {
        PaintHeld = false;
        SchedulePaint();
    }
}
