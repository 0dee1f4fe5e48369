// The closed forms' texts: one block per output in each form, the origin
// line first, signs joined as a reader writes them, LaTeX numbers without a
// C exponent. tests/cli checks their values with Python, NumPy and SymPy.
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "exchange/formulas.h"
#include "exchange/origin.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Lossless, lossy with a negative coupling, and overdamped (two real roots).
struct TCircuitCase {
    const char* Name;
    std::vector<std::pair<TEditBox, const char*>> Texts;
};
const TCircuitCase Circuits[] = {
    {"default", {}},
    {"lossy, negative k12",
     {{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}, {TEditBox::Ek12, "-0.5"}}},
    {"overdamped primary", {{TEditBox::Er1, "5000"}}},
};

class FormulasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        Window = THeadlessWindow();
        InstallWindow(&Window);
    }
    void TearDown() override { InstallWindow(nullptr); }

    std::string Formulas(const TCircuitCase& circuit, TFormulaFormat format)
    {
        SetUp();
        for (const auto& [box, text] : circuit.Texts)
            Window.Text(box) = text;
        return WaveformFormulas(format);
    }

    THeadlessWindow Window;
};

TEST_F(FormulasTest, WritesOneBlockPerOutputAfterTheOrigin)
{
    for (const TCircuitCase& circuit : Circuits) {
        SCOPED_TRACE(circuit.Name);
        const std::string python = Formulas(circuit, TFormulaFormat::Python);
        const std::string sympy = Formulas(circuit, TFormulaFormat::Sympy);
        const std::string latex = Formulas(circuit, TFormulaFormat::Latex);
        EXPECT_TRUE(Window.Log.empty());
        EXPECT_EQ(Lines(python).front(), "# " + OriginLine());
        EXPECT_EQ(Lines(sympy).front(), "# " + OriginLine());
        EXPECT_EQ(Lines(latex).front(), "% " + OriginLine());

        std::size_t at = 0;
        for (const char* name : {"vc1", "vc2", "vc3", "il1", "il2", "il3"}) {
            at = python.find("\ndef " + std::string(name) + "(t):\n", at);
            EXPECT_NE(at, std::string::npos) << name;
        }
        at = 0;
        for (const char* name : {"VC1", "VC2", "VC3", "IL1", "IL2", "IL3"}) {
            at = sympy.find("\n" + std::string(name) + " = (", at);
            EXPECT_NE(at, std::string::npos) << name;
        }
        // One numbered line per output, the last without a line break after it.
        const std::vector<std::string> lines = Lines(latex);
        const auto begin = std::find(lines.begin(), lines.end(), "\\begin{align}");
        ASSERT_NE(begin, lines.end());
        EXPECT_EQ(lines.back(), "\\end{align}");
        std::vector<std::string> numbered;
        for (auto line = begin + 1; line + 1 < lines.end(); ++line)
            if (line->find("\\nonumber") == std::string::npos)
                numbered.push_back(*line);
        ASSERT_EQ(numbered.size(), 6u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(numbered[i].substr(numbered[i].size() - 3), " \\\\") << numbered[i];
        EXPECT_NE(numbered[5].back(), '\\');
        EXPECT_EQ(lines[lines.size() - 2], numbered[5]);
    }
}

TEST_F(FormulasTest, JoinsANegativeTermWithAMinus)
{
    const std::regex doubled(R"([+-] +-)");
    for (const TCircuitCase& circuit : Circuits)
        for (const TFormulaFormat format : {TFormulaFormat::Python, TFormulaFormat::Sympy, TFormulaFormat::Latex}) {
            SCOPED_TRACE(circuit.Name);
            const std::string text = Formulas(circuit, format);
            EXPECT_FALSE(std::regex_search(text, doubled)) << text;
            EXPECT_NE(text.find(" - "), std::string::npos);
        }
}

// LaTeX has no C exponent: 5.4738221259647148e-44 is written with a power of ten.
TEST_F(FormulasTest, WritesLatexNumbersWithPowersOfTen)
{
    const std::string latex = Formulas(Circuits[0], TFormulaFormat::Latex);
    const std::string block = latex.substr(latex.find("\\begin{align}"));
    EXPECT_FALSE(std::regex_search(block, std::regex("[0-9][eE][-+]?[0-9]"))) << block;
    EXPECT_NE(block.find("e^{5.4738221259647148\\times10^{-44}\\,t}"), std::string::npos) << block;
}

// The currents are divided back by the R factor, as the CSV divides them.
TEST_F(FormulasTest, AnRFactorOfZeroIsAFault)
{
    EXPECT_THROW(Formulas({"R factor 0", {{TEditBox::Ert, "0"}}}, TFormulaFormat::Python), TArithmeticFault);
}

}  // namespace
