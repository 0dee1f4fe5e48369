// The waveform viewer beside the main window, offscreen: how it opens, that
// its curves are the model's outputs in real units, traces, following the
// main window, the peak, the backgrounds, the exports, and that the main
// window comes out of a session with the viewer as it does without. (Zoom,
// pan, cursors and readouts: viewer_view_test.cpp.)
#include <functional>

#include "tests/gui/session.h"
#include "tests/gui/viewer_fixture.h"

TEST_F(TViewerTest, OpensFromTheMenuAndF6AsOneSeparateResizableWindow)
{
    const QStringList entries = ChooseFromPlotAreaMenu(QStringLiteral("Waveform viewer"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Waveform viewer"))) << entries.join(QLatin1Char('|')).toStdString();
    const QList<TViewerWindow*> opened = Form1->findChildren<TViewerWindow*>();
    ASSERT_EQ(opened.size(), 1);
    Viewer = opened[0];
    EXPECT_TRUE(Viewer->isVisible());
    EXPECT_TRUE(Viewer->isWindow());
    EXPECT_EQ(Viewer->windowModality(), Qt::NonModal);
    EXPECT_EQ(Viewer->windowTitle(), "Waveform viewer");
    EXPECT_LT(Viewer->minimumWidth(), Viewer->maximumWidth());
    EXPECT_TRUE(Boxes.empty());

    // Closed, then opened again by F6 and by the menu: the same window, as it was left.
    Viewer->PlaceCursor(0, 3e-6L);
    Viewer->close();
    EXPECT_FALSE(Viewer->isVisible());
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1.get()));
    QTest::keyClick(Form1.get(), Qt::Key_F6);
    Drain();
    EXPECT_TRUE(Viewer->isVisible());
    QTest::keyClick(Form1.get(), Qt::Key_F6);
    EXPECT_EQ(Form1->ShowViewer(), Viewer);
    EXPECT_EQ(Form1->findChildren<TViewerWindow*>().size(), 1);
    ASSERT_TRUE(Viewer->CursorTime(0).has_value());
    EXPECT_TRUE(SameBits(*Viewer->CursorTime(0), 3e-6L));
}

TEST_F(TViewerTest, CurvesAreEvalOutputInRealUnitsOverThePlotWindow)
{
    Open();
    ASSERT_NE(Viewer->Model(), nullptr);
    EXPECT_EQ(TimeRange().lower, 0.0);
    EXPECT_EQ(TimeRange().upper, 15e-6);
    // Volts on the left over the value window; the amperes on the right where
    // the main plot draws current times R.
    EXPECT_EQ(Plot()->yAxis->range().lower, -11.0);
    EXPECT_EQ(Plot()->yAxis->range().upper, 11.0);
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().lower, -0.011);
    EXPECT_DOUBLE_EQ(Plot()->yAxis2->range().upper, 0.011);
    EXPECT_EQ(Plot()->xAxis->label(), QString::fromUtf8("Time (\u00b5s)"));
    EXPECT_EQ(Plot()->yAxis2->label(), "Current (mA)");
    ExpectSamplesOfTheView(Plotted());

    // The main plot's colours and widths, the currents dashed, and a legend
    // with the units of the axes.
    const QColor colours[6] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0),
                               QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
    const char* const names[6] = {"VC1 (V)", "VC2 (V)", "VC3 (V)", "IL1 (mA)", "IL2 (mA)", "IL3 (mA)"};
    for (int a = VC1; a <= IL3; ++a) {
        EXPECT_EQ(Trace(a)->pen().color(), colours[a - 1]) << a;
        EXPECT_EQ(Trace(a)->pen().width(), a >= IL1 ? 1 : 2) << a;
        EXPECT_EQ(Trace(a)->pen().style(), a >= IL1 ? Qt::DashLine : Qt::SolidLine) << a;
        EXPECT_EQ(Trace(a)->name(), names[a - 1]);
        EXPECT_NE(Plot()->legend->itemWithPlottable(Trace(a)), nullptr);
        EXPECT_EQ(Trace(a)->valueAxis(), a >= IL1 ? Plot()->yAxis2 : Plot()->yAxis);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TViewerTest, ALegendClickHidesAndShowsItsTrace)
{
    Open();
    Plot()->replot();
    const int red = CountReddish(Plot()->toPixmap().toImage());
    const QPoint entry = Plot()->legend->itemWithPlottable(Trace(VC3))->rect().center();
    QTest::mouseClick(Plot(), Qt::LeftButton, Qt::NoModifier, entry);
    Drain();
    EXPECT_FALSE(Viewer->TraceVisible(VC3));
    EXPECT_TRUE(Viewer->TraceVisible(IL3));
    EXPECT_FALSE(Viewer->CursorTime(0).has_value());
    const int hidden = CountReddish(Plot()->toPixmap().toImage());
    // The thick VC3 curve was most of the red; the thin IL3 one stays.
    EXPECT_LT(hidden, red / 2);
    EXPECT_GT(hidden, 0);
    // Hidden traces still belong to the exported samples.
    EXPECT_EQ(Viewer->Samples().Values[VC3 - 1].size(), Viewer->Samples().Times.size());

    QTest::mouseClick(Plot(), Qt::LeftButton, Qt::NoModifier, entry);
    Drain();
    EXPECT_TRUE(Viewer->TraceVisible(VC3));
    EXPECT_EQ(CountReddish(Plot()->toPixmap().toImage()), red);
}

TEST_F(TViewerTest, PeakMarkerAtPeakTimeWithItsTimeAndValue)
{
    Open();
    auto expectPeak = [this] {
        const Extended t = Plotted().PeakTime;
        const Extended v = Plotted().Outputs[VC3].PeakValue;
        EXPECT_TRUE(SameBits(v, EvalOutput(Plotted(), VC3, t)));
        auto* marker = Find<QCPGraph>(Plot(), "PeakMarker");
        ASSERT_EQ(marker->data()->size(), 1);
        EXPECT_EQ(marker->data()->at(0)->key, ToDouble(t));
        EXPECT_EQ(marker->data()->at(0)->value, ToDouble(v));
        EXPECT_EQ(Find<QCPItemText>(Plot(), "PeakLabel")->text(),
                  QString::fromStdString(PeakText(Viewed(), Precision(), Resolution())));
    };
    expectPeak();
    EXPECT_EQ(Find<QCPItemText>(Plot(), "PeakLabel")->text(),
              QString::fromUtf8("VC3 peak\n6.283 \u00b5s, -10.00000 V"));
    // A lossy circuit peaks elsewhere; the marker moves with the model.
    Edit("Er3")->setText(QStringLiteral("300"));
    Form1->InvalidatePlot();
    Drain();
    EXPECT_TRUE(Viewer->Model()->R3 == 300);
    expectPeak();
}

// Follow ticked takes the model of a paint and of an accepted optimizer try
// when the event loop runs next; unticked it keeps the model it has.
class TViewerFollowTest : public TViewerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TViewerFollowTest, AcrossAPaintAndAnAcceptedOptimizerTry)
{
    const bool follow = GetParam();
    Open();
    Follow()->setChecked(follow);
    const TAnalysisState first = *Viewer->Model();
    auto expectShown = [this](const TAnalysisState& model) {
        EXPECT_TRUE(SameBits(Viewer->Model()->R1, model.R1));
        EXPECT_TRUE(SameBits(Viewer->Model()->C2, model.C2));
        EXPECT_TRUE(SameBits(Viewer->Model()->L2, model.L2));
        EXPECT_TRUE(SameBits(Viewer->Model()->PeakTime, model.PeakTime));
        ExpectSamplesOfTheView(model);
    };

    // A paint of a lossy circuit: told at once, taken only when the event loop runs.
    for (const char* box : {"Er1", "Er2", "Er3"})
        Edit(box)->setText(QStringLiteral("20"));
    RunHandler(PaintBox1Paint);
    EXPECT_TRUE(SameBits(Viewer->Model()->R1, 0.0L));
    Drain();
    const TAnalysisState painted = Plotted();
    EXPECT_TRUE(SameBits(painted.R1, 20.0L));
    expectShown(follow ? painted : first);

    // The optimizer on C2 and L2: its first accepted try is shown at the
    // yield that follows it.
    auto* list = Find<QListWidget>(Form1.get(), "LBelemento");
    list->item(3)->setSelected(true);
    list->item(4)->setSelected(true);
    // A call queued at a yield runs at the next one. The run also yields
    // while it finds nothing (a busy machine shows it), so the call queues
    // itself again until a try has been accepted; at that yield it runs
    // before the viewer's own refresh that the try queued, and the call it
    // queues then runs after that.
    bool yielded = false;
    bool running = false;
    Extended shownC2, acceptedC2;
    std::function<void()> awaitAcceptedTry = [&] {
        if (SameBits(Form1->PlottedModel()->C2, painted.C2) && Button("Bstop")->isEnabled()) {
            QTimer::singleShot(0, Form1.get(), awaitAcceptedTry);
            return;
        }
        QTimer::singleShot(0, Form1.get(), [&] {
            yielded = true;
            running = Button("Bstop")->isEnabled();
            shownC2 = Viewer->Model()->C2;
            acceptedC2 = Form1->PlottedModel()->C2;
            Button("Bstop")->click();
        });
    };
    QTimer::singleShot(0, Form1.get(), awaitAcceptedTry);
    Button("Boptimize")->click();
    ASSERT_TRUE(yielded);
    EXPECT_TRUE(running);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(SameBits(acceptedC2, painted.C2));
    EXPECT_TRUE(SameBits(shownC2, follow ? acceptedC2 : first.C2));
    Drain();
    const TAnalysisState optimized = Plotted();
    expectShown(follow ? optimized : first);

    // Ticking Follow again takes the newest model at once.
    Follow()->setChecked(true);
    expectShown(optimized);
}

INSTANTIATE_TEST_SUITE_P(Follow, TViewerFollowTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "Ticked" : "Unticked";
});

TEST_F(TViewerTest, DarkByDefaultAndLight)
{
    Open();
    auto background = [this] {
        const QImage image = Plot()->toPixmap().toImage();
        const QRect area = Plot()->axisRect()->rect();
        return image.pixelColor(area.left() + 3, area.bottom() - 3);
    };
    EXPECT_EQ(background(), QColor(0, 0, 0));
    EXPECT_EQ(Trace(VC1)->pen().color(), QColor(255, 255, 0));
    Find<QCheckBox>(Viewer, "CBdark")->setChecked(false);
    Drain();
    EXPECT_EQ(background(), QColor(255, 255, 255));
    // The same hues, darker, so that yellow can be read on white.
    EXPECT_EQ(Trace(VC1)->pen().color(), QColor(255, 255, 0).darker(160));
    EXPECT_EQ(Trace(IL3)->pen().color(), QColor(255, 0, 0).darker(160));
    Find<QCheckBox>(Viewer, "CBdark")->setChecked(true);
    EXPECT_EQ(background(), QColor(0, 0, 0));
}

TEST_F(TViewerTest, ExportsTheViewAndTheVisibleSamples)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 5e-7L, peak + 5e-7L);
    Drain();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto read = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };

    const QString png = dir.filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(Viewer->ExportView(png, QSize(640, 360)));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(640, 360));
    EXPECT_GT(CountReddish(image), 100);

    const QString svg = dir.filePath(QStringLiteral("view.SVG"));
    ASSERT_TRUE(Viewer->ExportView(svg, QSize(800, 500)));
    QXmlStreamReader xml(read(svg));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 800, 500));

    const QString pdf = dir.filePath(QStringLiteral("view.pdf"));
    ASSERT_TRUE(Viewer->ExportView(pdf, QSize(720, 400)));
    const QByteArray document = read(pdf);
    EXPECT_TRUE(document.startsWith("%PDF-1."));
    EXPECT_TRUE(document.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(document.contains("/MediaBox [0 0 720.000000 400.000000]"));

    // A picture wider than the view's samples is drawn from one per pixel,
    // and the view keeps its own afterwards.
    const std::size_t count = Viewer->Samples().Times.size();
    ASSERT_TRUE(Viewer->ExportView(dir.filePath(QStringLiteral("wide.png")), QSize(3000, 400)));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("wide.png"))).width(), 3000);
    EXPECT_EQ(Viewer->Samples().Times.size(), count);

    const QString csv = dir.filePath(QStringLiteral("view.csv"));
    ASSERT_TRUE(Viewer->ExportCsv(csv));
    const QList<QByteArray> lines = read(csv).split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(count) + 2);  // header, rows, and the empty rest after the last
    EXPECT_EQ(lines.front(), "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A");
    EXPECT_TRUE(lines.back().isEmpty());
    const TWaveformSamples& s = Viewer->Samples();
    const TAnalysisState inAmperes = InAmperes(Plotted());
    EXPECT_TRUE(SameBits(s.Times.front(), FromDouble(TimeRange().lower)));
    for (std::size_t i = 0; i < count; ++i) {
        std::string row = CsvNumber(s.Times[i]);
        for (int a = VC1; a <= IL3; ++a)
            row.append(",").append(CsvNumber(EvalOutput(inAmperes, a, s.Times[i])));
        ASSERT_EQ(lines[static_cast<qsizetype>(i) + 1].toStdString(), row) << i;
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TViewerTest, AFailedExportSaysWhyAndWritesNothing)
{
    Open();
    QTemporaryDir dir;
    struct TCase {
        QString Path;
        bool Csv;
        QString Box;
    };
    const QString missing = dir.filePath(QStringLiteral("missing/view.png"));
    const QString named = dir.filePath(QStringLiteral("view.jpeg"));
    const TCase cases[] = {
        {missing, false,
         QStringLiteral("The view could not be written to %1: No such file or directory.").arg(missing)},
        {QStringLiteral("/dev/full"), true,
         QStringLiteral("The samples could not be written to /dev/full: No space left on device.")},
        {named, false,
         QStringLiteral("The view could not be written to %1: its name must end in .png, .svg or .pdf.").arg(named)},
    };
    for (const TCase& c : cases) {
        Boxes.clear();
        EXPECT_FALSE(c.Csv ? Viewer->ExportCsv(c.Path) : Viewer->ExportView(c.Path, QSize(300, 200)));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Title, "Zelvar coil optimizer");
        EXPECT_EQ(Boxes[0].Text, c.Box);
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(named));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

// The R factor only scales the main plot's currents: the viewer's samples,
// curves and readouts are the same bits for every factor, 0 included. The
// amperes' axis starts where the main plot draws the currents, or about the
// currents of the whole window when no factor places them.
TEST_F(TViewerTest, TheRFactorChangesNoValueOfTheViewer)
{
    std::string csv, table, hover;
    for (const char* factor : {"1000", "250", "0"}) {
        SCOPED_TRACE(factor);
        Edit("Ert")->setText(QString::fromLatin1(factor));
        Form1->InvalidatePlot();
        Drain();
        Open();
        EXPECT_TRUE(Boxes.empty());
        EXPECT_EQ(Find<QLabel>(Viewer, "ViewerStatus")->text(), "");
        ExpectSamplesOfTheView(Plotted());
        Viewer->PlaceCursor(0, 1e-6L);
        Viewer->PlaceCursor(1, Plotted().PeakTime);
        Drain();
        const TWaveformSamples& s = Viewer->Samples();
        // The pointer's time follows the plot's width, which the amperes'
        // labels change: the hover line is compared at its own time.
        const QPoint at = PixelAtShare(0.4);
        Move(at);
        const Extended pointed = FromDouble(Plot()->xAxis->pixelToCoord(at.x()));
        EXPECT_EQ(Find<QLabel>(Viewer, "Hover")->text().toStdString(),
                  PointerText(Viewed(), Precision(), pointed, Resolution()));
        const std::string texts[] = {CsvText(s), TabSeparated(Viewer->ReadoutTable()),
                                     PointerText(Viewed(), Precision(), 3e-6L, Resolution())};
        if (csv.empty()) {
            csv = texts[0];
            table = texts[1];
            hover = texts[2];
        }
        EXPECT_EQ(texts[0], csv);
        EXPECT_EQ(texts[1], table);
        EXPECT_EQ(texts[2], hover);
        EXPECT_EQ(Cell(IL1, FirstColumn).toStdString(), Viewer->ReadoutTable().Cells[IL1][FirstColumn]);
        EXPECT_NE(Cell(IL1, FirstColumn), QString::fromUtf8("\u2014"));
        EXPECT_NE(texts[2].find("IL3\u00a0=\u00a019.0\u00a0\u00b5A"), std::string::npos) << texts[2];

        const QCPRange amperes = Plot()->yAxis2->range();
        if (std::string(factor) == "0") {
            double lower = 0, upper = 0;
            for (int a = IL1; a <= IL3; ++a)
                for (const Extended v : s.Values[static_cast<std::size_t>(a - 1)]) {
                    lower = std::min(lower, ToDouble(v));
                    upper = std::max(upper, ToDouble(v));
                }
            EXPECT_LT(amperes.lower, lower);
            EXPECT_GT(amperes.upper, upper);
            EXPECT_LT(amperes.size(), (upper - lower) * 1.2);
        } else {
            const double r = std::stod(factor);
            EXPECT_DOUBLE_EQ(amperes.lower, ToDouble(Plotted().Vmin) / r);
            EXPECT_DOUBLE_EQ(amperes.upper, ToDouble(Plotted().Vmax) / r);
        }
    }
}

namespace {

// The viewer in the main window's session: zoomed, its cursors placed, a
// trace hidden, the light background, both exports; following the
// optimization, then closed.
TSessionOutcome RunSession(bool withViewer)
{
    // What the viewer remembers of its place, away from the user's settings.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QTemporaryDir dir;
    TViewerWindow* viewer = nullptr;
    TSessionUse use;
    if (withViewer) {
        use.Opened = [&](TForm1& form1) {
            viewer = form1.ShowViewer();
            DrainEvents();
            QCustomPlot* plot = viewer->Plot();
            const QPoint middle = plot->axisRect()->center();
            QWheelEvent wheel(QPointF(middle), QPointF(plot->mapToGlobal(middle)), QPoint(), QPoint(0, 240),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(plot, &wheel);
            QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, middle - QPoint(100, 0));
            QTest::mouseClick(plot, Qt::RightButton, Qt::NoModifier, middle + QPoint(100, 0));
            QTest::keyClick(plot, Qt::Key_Right);
            viewer->SetTraceVisible(VC2, false);
            viewer->findChild<QCheckBox*>(QStringLiteral("CBdark"))->setChecked(false);
            EXPECT_TRUE(viewer->ExportCsv(dir.filePath(QStringLiteral("a.csv"))));
            EXPECT_TRUE(viewer->ExportView(dir.filePath(QStringLiteral("a.png")), QSize(400, 300)));
        };
        use.Optimized = [&](TForm1& form1) {
            EXPECT_TRUE(SameBits(viewer->Model()->C2, form1.PlottedModel()->C2));
            viewer->close();
        };
    }
    return RunMainWindowSession(use);
}

}  // namespace

// Opening, using and closing the viewer, through a paint, two Plots and an
// optimization that it follows, leaves the main window and the state as a
// session without it leaves them.
TEST(ViewerSession, ChangesNothingInTheMainWindow) { ExpectSameSessions(RunSession(true), RunSession(false)); }
