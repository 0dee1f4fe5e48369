// The ngspice netlist's text: the elements and nodes, the coupling's sign
// carried by L2's orientation, merged zero resistances, the step, and what
// a netlist cannot hold. tests/cli runs ngspice itself on these netlists.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "exchange/spice_netlist.h"
#include "tests/exchange/exchange_fixture.h"

namespace {

// text as a whole line of a netlist: "\ntext\n". Built by appending: GCC 12
// warns falsely on "\n" + a temporary.
std::string WholeLine(const std::string& text)
{
    std::string line(1, '\n');
    line += text;
    line += '\n';
    return line;
}

class SpiceNetlistTest : public TExchangeTest {
protected:
    // The netlist of the default circuit with the texts given.
    std::string Netlist(const TTypedTexts& texts)
    {
        Type(texts);
        return SpiceNetlist("out.txt");
    }
};

TEST_F(SpiceNetlistTest, WritesTheDefaultCircuit)
{
    EXPECT_EQ(SpiceNetlist("zelvar-waveforms.txt"),
              "* Zelvar 1.0.0: C1=1e-9 L1=1833.3333333333e-6 R1=0 C2=21.3333333333e-12 L2=83.3333333333e-3 R2=0 "
              "C3=10e-12 L3=100e-3 R3=0 k12=0.6741998625 vc1=1\n"
              "* The Zelvar magnifier in SI units (F, H, ohm, V, s). ngspice -b writes its six waveforms\n"
              "* to zelvar-waveforms.txt: time, VC1, VC2, VC3 (V), IL1, IL2, IL3 (A).\n"
              "* Nodes: top1, top2, top3 the tops of C1, C2, C3; mid1 between R1 and L1, mid2 between L2\n"
              "* and R2, mid3 between R3 and L3; a resistance of 0 joins its two nodes instead.\n"
              "* K couples by the dot convention: L2 runs from its node to ground (k12 > 0), so that\n"
              "* IL2, the current from ground through L2 towards C2, is -i(L2).\n"
              "C1 top1 0 1e-09 IC=1\n"
              "L1 top1 0 0.0018333333333333\n"
              "L2 top2 0 0.0833333333333\n"
              "K12 L1 L2 0.6741998625\n"
              "C2 top2 0 2.13333333333e-11\n"
              "L3 top2 top3 0.1\n"
              "C3 top3 0 1e-11\n"
              ".options reltol=1e-9\n"
              "* Step and largest step: 2*pi/|p| = 4.1887902046501971e-06 s, p the natural frequency of largest\n"
              "* magnitude, over 10000, cut to three digits.\n"
              ".tran 4.18e-10 1.5e-05 0 4.18e-10 uic\n"
              "* The control block runs the analysis, writes the waveforms and, under ngspice -b, quits.\n"
              ".control\n"
              "run\n"
              "let vc1 = v(top1)\n"
              "let vc2 = v(top2)\n"
              "let vc3 = v(top3)\n"
              "let il1 = i(L1)\n"
              "let il2 = -i(L2)\n"
              "let il3 = i(L3)\n"
              "set wr_singlescale\n"
              "set wr_vecnames\n"
              "set numdgt=17\n"
              "wrdata zelvar-waveforms.txt vc1 vc2 vc3 il1 il2 il3\n"
              "if $?batchmode\n"
              "quit\n"
              "end\n"
              ".endc\n"
              ".end\n");
    EXPECT_TRUE(Window.Log.empty());
}

// Each loss on its own and the coupling's sign: a resistance of 0 joins its
// nodes, and L2 runs from its node to ground for k12 > 0, from ground for
// k12 < 0 (the ngspice test checks both against the model).
TEST_F(SpiceNetlistTest, WritesLossesAndTheCouplingAsTheModelHasThem)
{
    const struct {
        const char* Name;
        TTypedTexts Texts;
        std::vector<std::string> Lines;  // lines of the netlist, in its order
        std::vector<std::string> Absent;
    } cases[] = {
        {"R1",
         {{TEditBox::Er1, "3"}},
         {"C1 top1 0 1e-09 IC=1", "R1 top1 mid1 3", "L1 mid1 0 0.0018333333333333", "L2 top2 0 0.0833333333333"},
         {"R2 ", "R3 "}},
        {"R2",
         {{TEditBox::Er2, "5"}},
         {"L1 top1 0 0.0018333333333333", "L2 mid2 0 0.0833333333333", "R2 mid2 top2 5", "L3 top2 top3 0.1"},
         {"R1 ", "R3 "}},
        {"R3, a negative one",
         {{TEditBox::Er3, "-2.5"}},
         {"L2 top2 0 0.0833333333333", "R3 top2 mid3 -2.5", "L3 mid3 top3 0.1"},
         {"R1 ", "R2 "}},
        {"negative k12",
         {{TEditBox::Ek12, "-0.5"}, {TEditBox::Er2, "5"}},
         {"L2 0 mid2 0.0833333333333", "K12 L1 L2 0.5", "R2 mid2 top2 5", "let il2 = i(L2)"},
         {"-i(L2)"}},
        {"positive k12",
         {{TEditBox::Ek12, "0.5"}},
         {"L2 top2 0 0.0833333333333", "K12 L1 L2 0.5", "let il2 = -i(L2)"},
         {}},
        {"no coupling", {{TEditBox::Ek12, "0"}}, {"L2 0 top2 0.0833333333333", "let il2 = i(L2)"}, {"K12"}},
        {"initial voltage", {{TEditBox::Evc1, "-250"}}, {"C1 top1 0 1e-09 IC=-250"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string netlist = Netlist(c.Texts);
        std::size_t at = 0;
        for (const std::string& line : c.Lines) {
            at = netlist.find(WholeLine(line), at);
            EXPECT_NE(at, std::string::npos) << line << "\n" << netlist;
        }
        for (const std::string& absent : c.Absent)
            EXPECT_EQ(netlist.find(WholeLine(absent).substr(0, absent.size() + 1)), std::string::npos) << absent << "\n"
                                                                                                       << netlist;
    }
}

// The step is the fastest period over 10000, cut to three digits, or the
// window's end over a million steps when that is coarser; the run starts at
// 0 and the waveforms are kept from the window's start.
TEST_F(SpiceNetlistTest, ChoosesTheStepFromTheFastestFrequency)
{
    const struct {
        const char* Name;
        TTypedTexts Texts;
        const char* Tran;
    } cases[] = {
        {"default", {}, ".tran 4.18e-10 1.5e-05 0 4.18e-10 uic"},
        {"window from 5 us",
         {{TEditBox::Etmin, "5e-6"}, {TEditBox::Etmax, "2e-5"}},
         ".tran 4.18e-10 2e-05 5e-06 4.18e-10 uic"},
        {"window from before 0", {{TEditBox::Etmin, "-1e-6"}}, ".tran 4.18e-10 1.5e-05 0 4.18e-10 uic"},
        // Every inductance and capacitance ten times: frequencies a tenth.
        {"slower circuit",
         {{TEditBox::Ec1, "10e-9"},
          {TEditBox::El1, "18.333333333333e-3"},
          {TEditBox::Ec2, "213.333333333e-12"},
          {TEditBox::El2, "0.833333333333"},
          {TEditBox::Ec3, "100e-12"},
          {TEditBox::El3, "1"}},
         ".tran 4.18e-9 1.5e-05 0 4.18e-9 uic"},
        {"a million steps", {{TEditBox::Etmax, "1e-2"}}, ".tran 1.00e-8 0.01 0 1.00e-8 uic"},
        {"just over a million steps", {{TEditBox::Etmax, "419e-6"}}, ".tran 4.19e-10 0.000419 0 4.19e-10 uic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string netlist = Netlist(c.Texts);
        EXPECT_NE(netlist.find(WholeLine(c.Tran)), std::string::npos) << netlist;
    }
}

// What SPICE's K cannot hold and a window with nothing to simulate are
// refused with the reason, before the model is built.
TEST_F(SpiceNetlistTest, RefusesWhatANetlistCannotHold)
{
    const struct {
        TEditBox Box;
        const char* Text;
        const char* Message;
    } cases[] = {
        {TEditBox::Ek12, "1", "A SPICE netlist needs |k12| below 1 (k12 = 1)."},
        {TEditBox::Ek12, "-1", "A SPICE netlist needs |k12| below 1 (k12 = -1)."},
        {TEditBox::Ek12, "1.5", "A SPICE netlist needs |k12| below 1 (k12 = 1.5)."},
        {TEditBox::Etmax, "0", "A SPICE netlist needs a plot window that ends after 0 s and after Tmin."},
        {TEditBox::Etmax, "-1e-6", "A SPICE netlist needs a plot window that ends after 0 s and after Tmin."},
        {TEditBox::Etmin, "15e-6", "A SPICE netlist needs a plot window that ends after 0 s and after Tmin."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Type({{c.Box, c.Text}});
        try {
            SpiceNetlist("out.txt");
            ADD_FAILURE() << "no refusal";
        } catch (const TFault& fault) {
            EXPECT_STREQ(fault.what(), c.Message);
        }
        EXPECT_EQ(State.TimeScale, Extended(0));  // no model was built
    }
}

TEST_F(SpiceNetlistTest, AModelFaultPropagates) { EXPECT_THROW(Netlist({{TEditBox::Ec2, "0"}}), TArithmeticFault); }

// The origin line is one comment line whatever the texts hold.
TEST_F(SpiceNetlistTest, KeepsTheOriginOnOneLine)
{
    const std::string netlist = Netlist({{TEditBox::Ek12, "0\n.end"}});
    const std::string first = netlist.substr(0, netlist.find('\n'));
    EXPECT_EQ(first.substr(first.find(" k12=")), " k12=0\\x0A.end vc1=1") << netlist;
}

TEST(SpiceWaveformFile, FollowsTheNetlistsName)
{
    const struct {
        const char* Netlist;
        const char* Waveforms;
    } cases[] = {
        {"lab.cir", "lab-waveforms.txt"},
        {"/home/me/designs/lab.cir", "lab-waveforms.txt"},
        {"lab", "lab-waveforms.txt"},
        {"mode1.4.5.sp", "mode1.4.5-waveforms.txt"},
        {"lab-waveforms.txt", "lab-waveforms-waveforms.txt"},
        {"", "zelvar-waveforms.txt"},
        {"my lab.cir", "zelvar-waveforms.txt"},
        {".cir", "zelvar-waveforms.txt"},
        {"-x.cir", "zelvar-waveforms.txt"},
        {"lab\".cir", "zelvar-waveforms.txt"},
        {"d\xc3\xa9j\xc3\xa0.cir", "zelvar-waveforms.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpiceWaveformFile(c.Netlist), c.Waveforms) << c.Netlist;
}

}  // namespace
