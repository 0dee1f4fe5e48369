// The default circuit in a headless window, for each test and again for
// each case of a table.
#pragma once

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"

// Texts typed into boxes of the default circuit.
using TTypedTexts = std::vector<std::pair<TEditBox, const char*>>;

class TExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        Window = THeadlessWindow();
        InstallWindow(&Window);
    }
    void TearDown() override { InstallWindow(nullptr); }

    // The default circuit again, with the texts given in its boxes.
    void Type(const TTypedTexts& texts)
    {
        SetUp();
        for (const auto& [box, text] : texts)
            Window.Text(box) = text;
    }

    THeadlessWindow Window;
};
