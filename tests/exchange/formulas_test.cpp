// The closed forms' texts: one block per output in each form, the origin
// line first, signs joined as a reader writes them, LaTeX numbers without a
// C exponent. tests/cli checks their values with Python, NumPy and SymPy.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/formats.h"
#include "exchange/formulas.h"
#include "exchange/origin.h"
#include "tests/exchange/exchange_fixture.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Whether a sign follows another across blanks: "+ -0.5", "- -2".
bool HasDoubledSign(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '+' && text[i] != '-')
            continue;
        const std::size_t next = text.find_first_not_of(' ', i + 1);
        if (next != i + 1 && next != std::string::npos && text[next] == '-')
            return true;
    }
    return false;
}

// Whether a number is written with a C exponent: a digit, "e" or "E", an
// optional sign and a digit.
bool HasCExponent(const std::string& text)
{
    auto digit = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((text[i] != 'e' && text[i] != 'E') || !digit(i - 1))
            continue;
        const std::size_t after = i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+') ? i + 2 : i + 1;
        if (digit(after))
            return true;
    }
    return false;
}

// Lossless, lossy with a negative coupling, and overdamped (two real roots).
struct TCircuitCase {
    const char* Name;
    TTypedTexts Texts;
};
const TCircuitCase Circuits[] = {
    {"default", {}},
    {"lossy, negative k12",
     {{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}, {TEditBox::Ek12, "-0.5"}}},
    {"overdamped primary", {{TEditBox::Er1, "5000"}}},
};

class FormulasTest : public TExchangeTest {
protected:
    std::string Formulas(const TCircuitCase& circuit, TFormulaFormat format)
    {
        Type(circuit.Texts);
        return WaveformFormulas(format);
    }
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
        for (const char* function : {"\ndef vc1(t):\n", "\ndef vc2(t):\n", "\ndef vc3(t):\n", "\ndef il1(t):\n",
                                     "\ndef il2(t):\n", "\ndef il3(t):\n"}) {
            at = python.find(function, at);
            EXPECT_NE(at, std::string::npos) << function;
        }
        at = 0;
        for (const char* expression : {"\nVC1 = (", "\nVC2 = (", "\nVC3 = (", "\nIL1 = (", "\nIL2 = (", "\nIL3 = ("}) {
            at = sympy.find(expression, at);
            EXPECT_NE(at, std::string::npos) << expression;
        }
        // One numbered line per output, a page break allowed after each but
        // the last, which has no line break after it; the natural
        // frequencies before them are not numbered.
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
            EXPECT_TRUE(numbered[i].ends_with(" \\displaybreak[0]\\\\")) << numbered[i];
        EXPECT_TRUE(begin[1].starts_with("\\alpha_{1} &= ")) << begin[1];
        EXPECT_NE(numbered[5].back(), '\\');
        EXPECT_EQ(lines[lines.size() - 2], numbered[5]);
    }
}

TEST_F(FormulasTest, JoinsANegativeTermWithAMinus)
{
    for (const TCircuitCase& circuit : Circuits)
        for (const TFormulaFormat format : {TFormulaFormat::Python, TFormulaFormat::Sympy, TFormulaFormat::Latex}) {
            SCOPED_TRACE(circuit.Name);
            const std::string text = Formulas(circuit, format);
            EXPECT_FALSE(HasDoubledSign(text)) << text;
            EXPECT_NE(text.find(" - "), std::string::npos);
        }
}

// LaTeX has no C exponent: 5.4738221259647148e-44 is written with a power
// of ten; the terms name the natural frequencies that the block lists.
TEST_F(FormulasTest, WritesLatexNumbersWithPowersOfTen)
{
    const std::string latex = Formulas(Circuits[0], TFormulaFormat::Latex);
    const std::string block = latex.substr(latex.find("\\begin{align}"));
    EXPECT_FALSE(HasCExponent(block)) << block;
    EXPECT_TRUE(HasCExponent(FormatSignificant(Extended(15e-6L) / Extended(99))));
    EXPECT_NE(block.find("\n\\alpha_{1} &= 5.4738221259647148\\times10^{-44}\\ \\mathrm{s^{-1}} \\nonumber\\\\\n"
                         "\\omega_{1} &= 1500000.0000487708\\ \\mathrm{rad/s} \\nonumber\\\\\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find(
                  "\nV_{C1}(t) &= 0.18750000003926293\\,e^{\\alpha_{1}t}\\cos\\omega_{1}t \\nonumber\\\\\n"
                  "  &\\quad + 6.5377391000875917\\times10^{-17}\\,e^{\\alpha_{1}t}\\sin\\omega_{1}t \\nonumber\\\\\n"),
              std::string::npos)
        << block;
}

// The currents are in amperes from their own expansion, as in the CSV: the
// R factor, which scales only the plotted currents, changes no formula
// (the origin line names the circuit's texts, the factor with them).
TEST_F(FormulasTest, TheRFactorChangesNoFormula)
{
    for (const TFormulaFormat format : {TFormulaFormat::Python, TFormulaFormat::Latex, TFormulaFormat::Sympy}) {
        std::vector<std::string> expected = Lines(Formulas({"default", {}}, format));
        ASSERT_GT(expected.size(), 6u);
        expected.erase(expected.begin());
        for (const char* factor : {"0", "250", "-1", "1e-300"}) {
            SCOPED_TRACE(factor);
            std::vector<std::string> lines = Lines(Formulas({"R factor", {{TEditBox::Ert, factor}}}, format));
            ASSERT_FALSE(lines.empty());
            lines.erase(lines.begin());
            EXPECT_EQ(lines, expected);
        }
    }
}

}  // namespace
