/*
 * Holds a window's state in memory, without a screen. Reads return the stored texts and flags;
 * writes replace them or append to a list. Repaint requests and input wait in two separate queues,
 * and each is run in the order queued when its own Process call drains it.
 */
#include "app/shell/headless_window.h"

#include "core/canvas.h"

namespace {

// A plot area that keeps nothing: text measures as the fixed text cell.
class TBlankCanvas : public TCanvas {
public:
    int Width() const override { return PlotWidth; }
    int Height() const override { return PlotHeight; }
    void SetPenColour(TColour) override {}
    void SetPenStyle(TPenStyle) override {}
    void SetPenWidth(int) override {}
    void SetBrushColour(TColour) override {}
    void SetFontColour(TColour) override {}
    void Rectangle(int, int, int, int) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void TextOut(int, int, const std::string&) override {}
    // Counts bytes, so a character of two UTF-8 bytes measures two cells.
    int TextWidth(const std::string& text) override { return TextCellWidth * static_cast<int>(text.size()); }
    int TextHeight(const std::string&) override { return TextCellHeight; }
};

}  // namespace

THeadlessWindow::THeadlessWindow()
{
    for (int i = 0; i < EditBoxCount; ++i)
        EditTexts[i] = EditBoxDefaults[i];
    for (int i = 0; i < DesignBoxCount; ++i)
        DesignTexts[i] = DesignBoxDefaults[i];
}

std::string THeadlessWindow::EditText(TEditBox box) const { return EditTexts[static_cast<int>(box)]; }

void THeadlessWindow::SetEditText(TEditBox box, const std::string& text) { EditTexts[static_cast<int>(box)] = text; }

bool THeadlessWindow::ElementSelected(int item) const { return Selected[item]; }
int THeadlessWindow::CriterionIndex() const { return Criterion; }
void THeadlessWindow::SetStopEnabled(bool enabled) { StopEnabled = enabled; }
void THeadlessWindow::AppendLog(std::string_view text) { Log.emplace_back(text); }

TCanvas& THeadlessWindow::PlotCanvas()
{
    // One object serves every window that has no canvas; it holds no state, so their drawing
    // cannot mix.
    static TBlankCanvas blank;
    return Canvas != nullptr ? *Canvas : blank;
}

void THeadlessWindow::InvalidatePlot()
{
    ++InvalidateCount;
    // Requests are not merged: two calls before the queue is drained paint twice. Without a
    // handler only the count grows.
    if (PaintEvent)
        PendingEvents.push_back(PaintEvent);
}

void THeadlessWindow::ProcessPendingEvents()
{
    while (!PendingEvents.empty()) {
        // Taken off the queue before it runs, so a nested call does not run it again. What the
        // handler queues is run by this same loop, which ends once nothing more is added.
        auto event = std::move(PendingEvents.front());
        PendingEvents.pop_front();
        event();
    }
}

void THeadlessWindow::ProcessPendingInput()
{
    // Counts the calls, also those that find no input waiting.
    ++InputMoments;
    while (!PendingInput.empty()) {
        auto event = std::move(PendingInput.front());
        PendingInput.pop_front();
        event();
    }
}

std::string THeadlessWindow::DesignText(TDesignBox box) const { return DesignTexts[static_cast<int>(box)]; }
bool THeadlessWindow::UpdateTicked() const { return Update; }
void THeadlessWindow::HideDesign() { DesignVisible = false; }
// Returns at once without waiting for an answer; the messages stay in the order they were raised.
void THeadlessWindow::ShowErrorBox(const std::string& message) { ErrorBoxes.push_back(message); }
