// Arithmetic faults inside a handler: the error box's title and text, and
// the log, picture and state left as the handler had them at the fault.
#include "tests/gui/window_fixture.h"

namespace {

struct TFaultCase {
    const char* Box;
    const char* Text;
    const char* Message;
};

const TFaultCase FaultCases[] = {
    // 1 - k12^2 = 0 divides the model.
    {"Ek12", "1", "Floating point division by zero."},
    // 1 - k12^2 < 0 under a square root.
    {"Ek12", "1.5", "Invalid floating point operation."},
    // Beyond the extended range (about 1.19e4932) while the boxes are read.
    {"Etmax", "1e5000", "Floating point overflow."},
};

class TFaultBoxTest : public TWindowTest, public ::testing::WithParamInterface<TFaultCase> {};

}  // namespace

TEST_P(TFaultBoxTest, PlotShowsTheFaultAndKeepsWhatWasThere)
{
    const TFaultCase& fault = GetParam();
    Form1->show();
    Drain();  // the first paint draws the default circuit
    ASSERT_TRUE(Boxes.empty());
    AddLine("before");
    const QStringList logBefore = LogLines();
    const QImage pictureBefore = Shown();

    Edit(fault.Box)->setText(QLatin1String(fault.Text));
    Button("Bplot")->click();

    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Title, "Zelvar coil optimizer");
    EXPECT_EQ(Boxes[0].Text, QLatin1String(fault.Message));
    EXPECT_EQ(LogLines(), logBefore);
    EXPECT_EQ(Shown(), pictureBefore);
    // The steps before the fault wrote the state, and the window goes on.
    EXPECT_TRUE(State.Verbose);
    EXPECT_TRUE(State.C1 == 1e-9L);
    Drain();
    EXPECT_EQ(Boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, TFaultBoxTest, ::testing::ValuesIn(FaultCases));

TEST_F(TWindowTest, OverflowWhileReadingKeepsTheBoxesReadBefore)
{
    Edit("Etmax")->setText(QStringLiteral("1e5000"));
    Button("Bplot")->click();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Floating point overflow.");
    // Elements, VC1(0), R factor and Tmin come before Tmax; Vmin comes after.
    EXPECT_TRUE(State.k12 == 0.6741998625L);
    EXPECT_TRUE(State.RFactor == 1000.0L);
    EXPECT_TRUE(State.Tmax == 0.0L);
    EXPECT_TRUE(State.Vmin == 0.0L);
}

TEST_F(TWindowTest, DefaultRequestsShowNoBox)
{
    Form1->show();
    Drain();
    Button("Bplot")->click();
    Drain();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_GT(LogLines().size(), 25);
}
