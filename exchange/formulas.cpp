#include "exchange/formulas.h"

#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "exchange/origin.h"

namespace {

// One term of an output in SI units: t^Power · e^(Decay·t) · (Cosine·cos(Frequency·t)
// + Sine·sin(Frequency·t)), or t^Power · e^(Decay·t) · Cosine for a real root.
struct TClosedTerm {
    int Power = 0;
    Extended Decay;      // 1/s
    Extended Frequency;  // rad/s, 0 for a real root
    Extended Cosine;
    Extended Sine;
    bool Pair = false;
};

// The terms that EvalOutput sums for output a, in its order: with τ = t·TS,
// c·τ^(m−1)/(m−1)!·e^(p·τ) is c·TS^(m−1)/(m−1)!·t^(m−1)·e^(p·TS·t), a pair
// 2·e^(Re p·τ)·(Re c·cos(Im p·τ) − Im c·sin(Im p·τ)) with the same factor;
// the frequency is made positive. The currents are those expanded in amperes.
std::vector<TClosedTerm> ClosedTerms(int a)
{
    const TOutputRecord& output = State.Outputs[a];
    std::vector<TClosedTerm> terms;
    for (int j = 1; j <= State.DenDegree; ++j) {
        if (output.Kind[j] != RealPole && output.Kind[j] != PairHead)
            continue;
        TClosedTerm term;
        term.Power = output.Mult[j] - 1;
        Extended factor(1);
        for (int f = 1; f <= term.Power; ++f)
            factor = factor * State.TimeScale / Extended(f);
        term.Decay = State.RootRe[j] * State.TimeScale;
        if (output.Kind[j] == RealPole) {
            term.Cosine = output.ResRe[j] * factor;
        } else {
            term.Pair = true;
            term.Frequency = State.RootIm[j] * State.TimeScale;
            term.Cosine = Extended(2) * output.ResRe[j] * factor;
            term.Sine = Extended(-2) * output.ResIm[j] * factor;
            if (term.Frequency < Extended(0)) {
                term.Frequency = -term.Frequency;
                term.Sine = -term.Sine;
            }
        }
        terms.push_back(term);
    }
    return terms;
}

// text with its sign as the operator that joins it to what precedes it:
// " + 0.5" or " - 0.5".
// Built by appending: GCC 12 warns falsely on " - " + a temporary.
std::string Joined(const std::string& text)
{
    std::string joined = text.front() == '-' ? " - " : " + ";
    joined.append(text, text.front() == '-' ? 1 : 0);
    return joined;
}

// The first term of a sum as it is; every other one joined by its sign.
std::string Sum(const std::vector<std::string>& terms, const std::string& lineBreak)
{
    std::string sum;
    for (std::size_t i = 0; i < terms.size(); ++i)
        sum += i == 0 ? terms[i] : lineBreak + Joined(terms[i]).substr(1);
    return sum;
}

const char* const OutputNames[7] = {"", "vc1", "vc2", "vc3", "il1", "il2", "il3"};
const char* const OutputUnits[7] = {"", "volts", "volts", "volts", "amperes", "amperes", "amperes"};

// Python and SymPy: number(x) is a coefficient as the language writes it.
template <class TNumber> std::string PythonTerm(const TClosedTerm& term, TNumber number)
{
    std::string factors;
    if (term.Power > 0)
        factors += "t**" + FormatInt(term.Power) + " * ";
    if (term.Decay != Extended(0))
        factors += "exp(" + number(term.Decay) + " * t) * ";
    if (!term.Pair)
        return factors.empty() ? number(term.Cosine)
                               : number(term.Cosine) + " * " + factors.substr(0, factors.size() - 3);
    const std::string frequency = number(term.Frequency);
    return factors + "(" + number(term.Cosine) + " * cos(" + frequency + " * t)"
           + Joined(number(term.Sine) + " * sin(" + frequency + " * t))");
}

template <class TNumber> std::vector<std::string> PythonTerms(int a, TNumber number)
{
    std::vector<std::string> terms;
    for (const TClosedTerm& term : ClosedTerms(a))
        terms.push_back(PythonTerm(term, number));
    return terms;
}

std::string PythonModule()
{
    auto number = [](Extended x) { return FormatSignificant(x); };
    std::string module = "# " + OriginLine()
                         + "\n"
                           "\"\"\"The six waveforms of a Zelvar magnifier as the closed-form sums of its\n"
                           "partial-fraction expansion: t in seconds, vc1, vc2, vc3 in volts, il1, il2,\n"
                           "il3 in amperes. Each function takes t as a float or a numpy array.\"\"\"\n"
                           "\n"
                           "from numpy import cos, exp, sin\n";
    for (int a = 1; a <= 6; ++a)
        module += "\n\ndef " + std::string(OutputNames[a]) + "(t):\n    \"\"\"" + State.Outputs[a].Name + " at t, "
                  + OutputUnits[a] + ".\"\"\"\n    return (" + Sum(PythonTerms(a, number), "\n            ") + ")\n";
    return module;
}

std::string SympyModule()
{
    auto number = [](Extended x) {
        const std::string digits = FormatSignificant(x);
        return digits.front() == '-' ? "-_n(\"" + digits.substr(1) + "\")" : "_n(\"" + digits + "\")";
    };
    std::string module = "# " + OriginLine()
                         + "\n"
                           "\"\"\"The six waveforms of a Zelvar magnifier as SymPy expressions of the symbol t,\n"
                           "the closed-form sums of its partial-fraction expansion: t in seconds, VC1, VC2,\n"
                           "VC3 in volts, IL1, IL2, IL3 in amperes (diff(VC1, t), integrate(IL3, (t, 0, T))).\"\"\"\n"
                           "\n"
                           "from sympy import Float, Symbol, cos, exp, sin\n"
                           "\n"
                           "t = Symbol(\"t\", real=True)\n"
                           "\n"
                           "\n"
                           "def _n(digits):\n"
                           "    \"\"\"A coefficient with all of its 17 digits (a float literal would keep 15).\"\"\"\n"
                           "    return Float(digits, 17)\n"
                           "\n";
    for (int a = 1; a <= 6; ++a) {
        const std::string& name = State.Outputs[a].Name;
        std::string indent = "\n";
        indent.append(name.size() + 4, ' ');
        module += "\n" + name + " = (" + Sum(PythonTerms(a, number), indent) + ")\n";
    }
    return module;
}

// x in LaTeX: "1.5151515151515152\times10^{-7}" for "1.5151515151515152e-07".
std::string LatexNumber(Extended x)
{
    const std::string digits = FormatSignificant(x);
    const std::size_t e = digits.find('e');
    if (e == std::string::npos)
        return digits;
    std::string exponent = digits.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return digits.substr(0, e) + "\\times10^{" + (negative ? "-" : "") + exponent + "}";
}

// The lines of one output's terms, the k-th term on the natural frequency
// alpha_k (+- i omega_k): a pair gives its cosine and its sine line, a real
// root one line.
std::vector<std::string> LatexTerms(int a)
{
    std::vector<std::string> lines;
    int k = 0;
    for (const TClosedTerm& term : ClosedTerms(a)) {
        const std::string index = "_{" + FormatInt(++k) + "}";
        std::string factors;
        if (term.Power > 0)
            factors += term.Power == 1 ? "\\,t" : "\\,t^{" + FormatInt(term.Power) + "}";
        factors += "\\,e^{\\alpha" + index + "t}";
        if (!term.Pair) {
            lines.push_back(LatexNumber(term.Cosine) + factors);
            continue;
        }
        lines.push_back(LatexNumber(term.Cosine) + factors + "\\cos\\omega" + index + "t");
        lines.push_back(LatexNumber(term.Sine) + factors + "\\sin\\omega" + index + "t");
    }
    return lines;
}

// The natural frequencies first, as every output shares them, then each
// output, a line per cosine, sine or exponential so that a line fits the
// width of a page; a page may break between two outputs.
std::string LatexBlock()
{
    const char* const symbols[7] = {"", "V_{C1}", "V_{C2}", "V_{C3}", "I_{L1}", "I_{L2}", "I_{L3}"};
    std::string block = "% " + OriginLine()
                        + "\n"
                          "% The six waveforms as the closed-form sums of the partial-fraction expansion,\n"
                          "% on the natural frequencies alpha_k (+- i omega_k): t in seconds, V in volts,\n"
                          "% I in amperes. Needs \\usepackage{amsmath}.\n"
                          "\\begin{align}\n";
    int k = 0;
    for (const TClosedTerm& term : ClosedTerms(VC1)) {
        const std::string index = "_{" + FormatInt(++k) + "}";
        block += "\\alpha" + index + " &= " + LatexNumber(term.Decay) + "\\ \\mathrm{s^{-1}} \\nonumber\\\\\n";
        if (term.Pair)
            block += "\\omega" + index + " &= " + LatexNumber(term.Frequency) + "\\ \\mathrm{rad/s} \\nonumber\\\\\n";
    }
    for (int a = 1; a <= 6; ++a) {
        const std::vector<std::string> lines = LatexTerms(a);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            block += i == 0 ? std::string(symbols[a]) + "(t) &= " + lines[i] : "  &\\quad" + Joined(lines[i]);
            const bool last = i + 1 == lines.size();
            block += last ? (a < 6 ? " \\displaybreak[0]\\\\\n" : "\n") : " \\nonumber\\\\\n";
        }
    }
    return block + "\\end{align}\n";
}

}  // namespace

std::string WaveformFormulas(TFormulaFormat format)
{
    ReadInputs();
    State.Verbose = false;
    BuildModel();
    ExpandCurrentsInAmperes(State);
    switch (format) {
    case TFormulaFormat::Python:
        return PythonModule();
    case TFormulaFormat::Latex:
        return LatexBlock();
    case TFormulaFormat::Sympy:
        return SympyModule();
    }
    return {};
}
