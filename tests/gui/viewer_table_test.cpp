// The waveform viewer's cursor table beyond the window, offscreen: in an
// exported picture (SVG, PNG, PDF), on the clipboard as tab-separated text or
// one value; and where the viewer opens, beside the main window, and where
// a later session opens it again.
#include "tests/gui/viewer_fixture.h"

namespace {

// The texts of an SVG file's <text> elements, in order.
QStringList SvgTexts(const QByteArray& svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text"))
            texts.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
    return texts;
}

// Whether a part of a picture holds a pixel brighter than mid-grey: text on
// the dark background.
bool HasBrightPixel(const QImage& image, const QRect& part)
{
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (qGray(image.pixel(x, y)) > 128)
                return true;
    return false;
}

}  // namespace

// With cursors placed, an exported view carries their table beneath the
// plot, cell for cell what the window shows, in the size asked for; without
// them it is the plot alone.
TEST_F(TViewerTest, AnExportedViewHoldsTheCursorTable)
{
    Open();
    const Extended peak = Plotted().PeakTime;
    Viewer->SetTimeRange(peak - 1.2e-6L, peak + 0.8e-6L);
    Drain();
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("bare.svg"));
    ASSERT_TRUE(Viewer->ExportView(bare, QSize(900, 700)));
    Viewer->PlaceCursor(0, peak - 0.75e-6L);
    Viewer->PlaceCursor(1, peak);
    const TCursorTable table = Viewer->ReadoutTable();
    EXPECT_EQ(table.Cells[VC1][SecondColumn], "-97.12 pV");

    const QString svg = dir.filePath(QStringLiteral("view.svg"));
    ASSERT_TRUE(Viewer->ExportView(svg, QSize(900, 700)));
    const QStringList withTable = SvgTexts(ReadFile(svg));
    const QStringList plotAlone = SvgTexts(ReadFile(bare));
    // The plot's own texts (ticks, labels, legend) and then the table's,
    // header first, row by row.
    QStringList cells;
    for (const std::string& name : table.ColumnNames)
        cells.append(QString::fromStdString(name));
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        cells.append(QString::fromStdString(table.RowNames[row]));
        for (const std::string& cell : table.Cells[row])
            cells.append(QString::fromStdString(cell));
    }
    // A text may be split into runs of one script each ("1/Δ", "t").
    EXPECT_TRUE(withTable.join(QString()).endsWith(cells.join(QString())))
        << withTable.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(plotAlone.join(QString()).contains(cells.join(QString())));
    QSvgRenderer renderer(svg);
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 900, 700));

    // In a PNG of the size asked for, the table's last line stands at the
    // bottom left, where the plot alone leaves its dark margin.
    const QString png = dir.filePath(QStringLiteral("view.png"));
    const QString barePng = dir.filePath(QStringLiteral("bare.png"));
    ASSERT_TRUE(Viewer->ExportView(png, QSize(900, 700)));
    Viewer->ClearCursors();
    ASSERT_TRUE(Viewer->ExportView(barePng, QSize(900, 700)));
    const QImage image(png), bareImage(barePng);
    EXPECT_EQ(image.size(), QSize(900, 700));
    const QRect corner(0, 680, 200, 20);
    EXPECT_TRUE(HasBrightPixel(image, corner));
    EXPECT_FALSE(HasBrightPixel(bareImage, corner));

    // PDF as well: a page of the size asked for, larger for the table's text.
    const QString pdf = dir.filePath(QStringLiteral("view.pdf"));
    ASSERT_TRUE(Viewer->ExportView(pdf, QSize(900, 700)));
    EXPECT_TRUE(ReadFile(pdf).contains("/MediaBox [0 0 900.000000 700.000000]"));
    EXPECT_TRUE(Boxes.empty());
}

// Ctrl+C copies the cursor table as tab-separated text, wherever the focus
// is in the viewer; a right-click on a readout copies that value.
TEST_F(TViewerTest, CopiesTheTableAndAValue)
{
    Open();
    Viewer->PlaceCursor(0, 1e-6L);
    Viewer->PlaceCursor(1, Plotted().PeakTime);
    const QString tsv = QString::fromStdString(TabSeparated(Viewer->ReadoutTable()));
    EXPECT_TRUE(tsv.startsWith(QString::fromUtf8("\tCursor 1\tCursor 2\t\u0394 (2 \u2212 1)\nt\t")));
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QWidget* focus : {static_cast<QWidget*>(Plot()), static_cast<QWidget*>(Readouts())}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        clipboard->clear();
        Viewer->activateWindow();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), tsv);
    }
    const QRect cell = Readouts()->visualItemRect(Readouts()->item(VC3, SecondColumn));
    emit Readouts()->customContextMenuRequested(cell.center());
    EXPECT_EQ(clipboard->text(), Cell(VC3, SecondColumn));
    EXPECT_EQ(clipboard->text(), "-10.00000 V");
}

// The viewer opens beside the main window where the screen leaves room, and
// a later session opens it where it was left, at the size it had.
TEST_F(TViewerTest, OpensBesideTheMainWindowAndRemembersItsPlace)
{
    const QRect screen = Form1->screen()->availableGeometry();
    // Room on the right of the main window, the rest of it off the screen.
    Form1->move(screen.left() - Form1->frameGeometry().width() + 10, screen.top());
    Drain();
    Open();
    const QRect main = Form1->frameGeometry();
    EXPECT_EQ(Viewer->frameGeometry().left(), main.right() + 1);
    EXPECT_EQ(Viewer->frameGeometry().top(), main.top());
    EXPECT_LE(Viewer->frameGeometry().right(), screen.right());
    EXPECT_GE(Viewer->width(), Viewer->minimumSizeHint().width());
    const QRect plot(Find<QWidget>(Form1.get(), "PaintBox1")->mapToGlobal(QPoint(0, 0)),
                     Find<QWidget>(Form1.get(), "PaintBox1")->size());
    EXPECT_FALSE(Viewer->frameGeometry().intersects(plot));

    // Moved and resized, then the windows closed; the next session's viewer
    // takes that size and place, and the main window stays where it is.
    const QRect chosen(screen.left() + 10, screen.top() + 30, screen.width() - 15, screen.height() - 40);
    Viewer->setGeometry(chosen);
    Drain();
    ASSERT_EQ(Viewer->geometry(), chosen);
    InstallWindow(nullptr);
    Form2.reset();
    Form1.reset();
    State = TAnalysisState{};
    Form1 = std::make_unique<TForm1>();
    Form2 = std::make_unique<TForm2>();
    Form1->SetDesignWindow(Form2.get());
    InstallWindow(Form1.get());
    Form1->move(screen.left() + 400, screen.top());
    Form1->show();
    Drain();
    const QPoint mainAt = Form1->pos();
    Open();
    EXPECT_EQ(Viewer->geometry(), chosen);
    EXPECT_EQ(Form1->pos(), mainAt);
}
