/*
 * The steps pass results through State, not arguments, so their order matters: ReportPeak needs
 * the peak already in State.
 */
#include "plot/handlers.h"

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "plot/peak.h"
#include "plot/plot.h"

void PaintBox1Paint()
{
    State.DrawFrame = true;
    State.Verbose = false;
    ReadInputs();
    BuildModel();
    PlotCurves();
}

void BplotClick()
{
    State.DrawFrame = true;
    State.Verbose = true;
    ReadInputs();
    BuildModel();
    PlotCurves();
    ReportPeak();
}
