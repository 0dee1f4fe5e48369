// The plot suites' fixture: a fresh analysis state, a headless window with the
// default texts and a recording canvas of 761 x 321 as the plot area.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "plot/recording_canvas.h"

class PlotFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        Window.Canvas = &Canvas;
        InstallWindow(&Window);
    }
    void TearDown() override { InstallWindow(nullptr); }

    void SetText(TEditBox box, const std::string& text) { Window.Text(box) = text; }

    THeadlessWindow Window;
    TRecordingCanvas Canvas;
};

// One recorded call as text, e.g. "LineTo 80 301" or "PenColour 255 255 0".
std::string DescribeOp(const TCanvasOp& op);
std::vector<std::string> DescribeOps(const std::vector<TCanvasOp>& ops, std::size_t from, std::size_t count);
