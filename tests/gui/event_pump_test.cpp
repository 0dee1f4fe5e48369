// The window's event pump alone, on a plain object: a paint is scheduled
// once however often asked, runs from the event loop, waits while a
// processing holds it, and runs after the hold or the handler ends.
#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include "app/event_pump.h"

namespace {

class TEventPumpTest : public ::testing::Test {
protected:
    QObject Context;
    int Paints = 0;
    TEventPump Pump{Context, [this] { ++Paints; }};
};

TEST_F(TEventPumpTest, APaintAskedTwiceRunsOnceFromTheEventLoop)
{
    Pump.SchedulePaint();
    Pump.SchedulePaint();
    EXPECT_EQ(Paints, 0) << "never inside the call that asks";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Paints, 1);
    Pump.SchedulePaint();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Paints, 2);
}

TEST_F(TEventPumpTest, AHeldPaintWaitsForTheNextFullProcessing)
{
    Pump.SchedulePaint();
    Pump.Process(true);
    EXPECT_EQ(Paints, 0);
    Pump.Process(true);
    EXPECT_EQ(Paints, 0) << "still held between tries";
    Pump.Process(false);
    EXPECT_EQ(Paints, 1);
}

TEST_F(TEventPumpTest, AHeldPaintRunsAfterTheHandlerEnds)
{
    Pump.SchedulePaint();
    Pump.Process(true);
    EXPECT_EQ(Paints, 0);
    Pump.HandlerEnded();
    EXPECT_EQ(Paints, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Paints, 1);
    Pump.HandlerEnded();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Paints, 1) << "nothing held, nothing more";
}

}  // namespace
