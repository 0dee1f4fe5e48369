/*
 * Writes the edit boxes' circuit as an ngspice netlist whose control block saves the six
 * waveforms. SpiceNetlist reads the inputs, refuses what it can't express and builds the model,
 * since FastestFrequency takes the roots from the shared State to set the time step. The element
 * lines, the sign of IL2 and the explanatory comments then follow from the same flags for zero
 * resistances and the sign of k12.
 */
#include "exchange/spice_netlist.h"

#include <charconv>
#include <cstring>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "exchange/origin.h"

namespace {

// x > 0 to three significant digits in scientific form ("4.18e-10"), its
// decimal digits cut after the third (toward zero) or, with up, raised to
// the next three-digit value when any digit is cut.
std::string ThreeDigits(Extended x, bool up)
{
    char text[48];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, x.v, std::chars_format::scientific, 17);
    // "d.dddddddddddddddde-XX"
    int mantissa = (text[0] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
    // Points past the 'e', at the exponent's sign; from_chars reads a minus but not a plus, so a
    // plus is skipped below.
    const char* exponentAt = std::strchr(text, 'e') + 1;
    int exponent = 0;
    std::from_chars(exponentAt + (*exponentAt == '+' ? 1 : 0), end.ptr, exponent);
    bool cut = false;
    // Index 4 is the fourth significant digit, as text[1] is the point; only zeros from there to
    // the 'e' mean that cutting loses nothing.
    for (const char* digit = text + 4; digit < exponentAt - 1; ++digit)
        cut = cut || *digit != '0';
    // With up, 9.991e-05 has mantissa 999 and a cut digit, so it reaches 1000 and is carried to
    // 1.00 with exponent -4.
    if (up && cut && ++mantissa == 1000) {
        mantissa = 100;
        ++exponent;
    }
    std::string written;
    written += static_cast<char>('0' + mantissa / 100);
    written += '.';
    written += static_cast<char>('0' + mantissa / 10 % 10);
    written += static_cast<char>('0' + mantissa % 10);
    written += 'e';
    written += FormatInt(exponent);
    return written;
}

// The magnitude of the largest natural frequency, rad/s.
Extended FastestFrequency()
{
    Extended fastest;
    for (int j = 1; j <= State.DenDegree; ++j) {
        const Extended magnitude = Sqrt(State.RootRe[j] * State.RootRe[j] + State.RootIm[j] * State.RootIm[j]);
        if (magnitude > fastest)
            fastest = magnitude;
    }
    // The roots belong to the model's scaled time; the factor TimeScale turns their magnitude into
    // rad/s.
    return fastest * State.TimeScale;
}

// A name that ngspice's command line takes as one word and no quoting rule
// touches: letters, digits, ".", "_", "-" and "+", a letter or digit first.
bool PlainFileName(const std::string& name)
{
    auto alphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (name.empty() || !alphanumeric(name.front()))
        return false;
    for (const char c : name)
        if (!alphanumeric(c) && c != '.' && c != '_' && c != '-' && c != '+')
            return false;
    return true;
}

}  // namespace

std::string SpiceWaveformFile(const std::string& netlistPath)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string name = netlistPath.substr(netlistPath.find_last_of('/') + 1);
    // Only the last extension goes: out/a.b.cir gives a.b-waveforms.txt. A leading dot starts no
    // extension, so .cir stays, fails PlainFileName and gets the fixed name.
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    name += "-waveforms.txt";
    return PlainFileName(name) ? name : "zelvar-waveforms.txt";
}

std::string SpiceNetlist(const std::string& waveformFile)
{
    ReadInputs();
    if (!(Abs(State.k12) < Extended(1)))
        throw TFault("A SPICE netlist needs |k12| below 1 (k12 = " + FormatCompact(State.k12) + ").");
    // The run begins at 0 s with C1 charged, so a negative Tmin is raised to 0.
    const Extended start = State.Tmin > Extended(0) ? State.Tmin : Extended(0);
    if (!(State.Tmax > start))
        throw TFault("A SPICE netlist needs a plot window that ends after 0 s and after Tmin.");
    State.Verbose = false;
    BuildModel();

    const Extended period = Extended(TwoPi) / FastestFrequency();
    const Extended fine = period / Extended(SpiceStepsPerPeriod);
    // Capped when SpiceMostSteps fine steps would end before Tmax; the step is then Tmax over that
    // limit. It is rounded up so that the count stays within the limit, while the fine step is cut
    // so that a period gets no fewer than SpiceStepsPerPeriod.
    const bool capped = fine * Extended(SpiceMostSteps) < State.Tmax;
    const std::string step = capped ? ThreeDigits(State.Tmax / Extended(SpiceMostSteps), true)
                                    : ThreeDigits(fine, false);

    auto number = [](Extended x) { return FormatSignificant(x); };
    // A node joined to another by a resistance of 0 takes that node's name.
    const bool r1 = State.R1 != Extended(0), r2 = State.R2 != Extended(0), r3 = State.R3 != Extended(0);
    const std::string mid1 = r1 ? "mid1" : "top1", mid2 = r2 ? "mid2" : "top2", mid3 = r3 ? "mid3" : "top2";
    const bool coupled = State.k12 != Extended(0);
    const bool fromDot = State.k12 > Extended(0);

    std::string netlist = "* " + OriginLine() + "\n";
    netlist += "* The Zelvar magnifier in SI units (F, H, ohm, V, s). ngspice -b writes its six waveforms\n"
               "* to "
               + waveformFile
               + ": time, VC1, VC2, VC3 (V), IL1, IL2, IL3 (A).\n"
                 "* Nodes: top1, top2, top3 the tops of C1, C2, C3; mid1 between R1 and L1, mid2 between L2\n"
                 "* and R2, mid3 between R3 and L3; a resistance of 0 joins its two nodes instead.\n";
    const std::string current = "IL2, the current from ground through L2 towards C2, is ";
    if (!coupled)
        netlist += "* No K: k12 = 0. " + current + "i(L2).\n";
    else if (fromDot)
        netlist += "* K couples by the dot convention: L2 runs from its node to ground (k12 > 0), so that\n* " + current
                   + "-i(L2).\n";
    else
        netlist += "* K couples by the dot convention: L2 runs from ground to its node (k12 < 0), so that\n* " + current
                   + "i(L2).\n";
    netlist += "C1 top1 0 " + number(State.C1) + " IC=" + number(State.InitialVC1) + "\n";
    if (r1)
        netlist += "R1 top1 mid1 " + number(State.R1) + "\n";
    netlist += "L1 " + mid1 + " 0 " + number(State.L1) + "\n";
    // K gets only the magnitude of k12, so its sign goes into the order of L2's nodes. SPICE
    // counts i(L2) from the first node to the second: with mid2 first it runs to ground, the
    // reverse of IL2.
    netlist += (fromDot ? "L2 " + mid2 + " 0 " : "L2 0 " + mid2 + " ") + number(State.L2) + "\n";
    if (coupled)
        netlist += "K12 L1 L2 " + number(Abs(State.k12)) + "\n";
    if (r2)
        netlist += "R2 mid2 top2 " + number(State.R2) + "\n";
    netlist += "C2 top2 0 " + number(State.C2) + "\n";
    if (r3)
        netlist += "R3 top2 mid3 " + number(State.R3) + "\n";
    netlist += "L3 " + mid3 + " top3 " + number(State.L3) + "\n";
    netlist += "C3 top3 0 " + number(State.C3) + "\n";
    netlist += ".options reltol=1e-9\n";
    netlist += capped ? "* Step and largest step: the window's end over " + FormatInt(SpiceMostSteps)
                            + " steps, rounded up to three digits\n* (2*pi/|p| over " + FormatInt(SpiceStepsPerPeriod)
                            + " would need more).\n"
                      : "* Step and largest step: 2*pi/|p| = " + number(period)
                            + " s, p the natural frequency of largest\n* magnitude, over "
                            + FormatInt(SpiceStepsPerPeriod) + ", cut to three digits.\n";
    // The step is given twice, as the output step and as the largest internal one. With uic the
    // run starts from C1's IC value, with no solved operating point before it.
    netlist += ".tran " + step + " " + number(State.Tmax) + " " + number(start) + " " + step + " uic\n";
    // Batch mode would otherwise end with status 1, having found no .print
    // line to run; an interactive ngspice stays for plots.
    netlist += "* The control block runs the analysis, writes the waveforms and, under ngspice -b, quits.\n"
               ".control\n"
               "run\n"
               "let vc1 = v(top1)\n"
               "let vc2 = v(top2)\n"
               "let vc3 = v(top3)\n"
               "let il1 = i(L1)\n";
    // This sign must match the node order on the L2 line.
    netlist += fromDot ? "let il2 = -i(L2)\n" : "let il2 = i(L2)\n";
    // wr_singlescale writes the time column once rather than before each vector, and wr_vecnames
    // heads the columns with their names.
    netlist += "let il3 = i(L3)\n"
               "set wr_singlescale\n"
               "set wr_vecnames\n"
               "set numdgt=17\n"
               "wrdata "
               + waveformFile
               + " vc1 vc2 vc3 il1 il2 il3\n"
                 "if $?batchmode\n"
                 "quit\n"
                 "end\n"
                 ".endc\n"
                 ".end\n";
    return netlist;
}
