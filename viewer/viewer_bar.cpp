/*
 * Builds the controls with their starting values and object names, and hands back pointers to
 * them. No signal is connected here, so the controls act on nothing until the holder of the
 * pointers connects them. The widgets belong to their Qt parent, which deletes them; TViewerBar
 * just refers to them and must not outlive them in use.
 */
#include "viewer/viewer_bar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

TViewerBar CreateViewerBar(QWidget* parent, QBoxLayout* layout)
{
    TViewerBar bar;
    bar.Follow = new QCheckBox(QStringLiteral("Follow"), parent);
    bar.Follow->setObjectName(QStringLiteral("CBfollow"));
    // Set before anything can be connected to the box, so this first tick triggers no handler; a
    // handler's starting state has to agree with it.
    bar.Follow->setChecked(true);
    bar.Follow->setToolTip(QStringLiteral("Show each model that the main window plots; unticked, keep this one"));
    bar.Dark = new QCheckBox(QStringLiteral("Dark background"), parent);
    bar.Dark->setObjectName(QStringLiteral("CBdark"));
    bar.Dark->setChecked(true);
    bar.Reset = new QPushButton(QStringLiteral("Reset view"), parent);
    bar.Reset->setObjectName(QStringLiteral("Breset"));
    layout->addWidget(bar.Follow);
    layout->addWidget(bar.Dark);
    layout->addWidget(bar.Reset);
    // The stretch takes the spare width, pushing the export controls added after it to the far end
    // of the bar.
    layout->addStretch();

    auto spin = [parent](const char* name, int value) {
        auto* box = new QSpinBox(parent);
        box->setObjectName(QLatin1String(name));
        // The range has to come before the value: a new QSpinBox ends at 99, and setValue(1200)
        // would be cut to that.
        box->setRange(16, 10000);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" px"));
        return box;
    };
    bar.ExportWidth = spin("ExportWidth", 1200);
    bar.ExportHeight = spin("ExportHeight", 800);
    bar.ExportView = new QPushButton(QString::fromUtf8("Export view\u2026"), parent);
    bar.ExportView->setObjectName(QStringLiteral("BexportView"));
    bar.ExportCsv = new QPushButton(QString::fromUtf8("Export CSV\u2026"), parent);
    bar.ExportCsv->setObjectName(QStringLiteral("BexportCsv"));
    // The two labels are not in TViewerBar, as nothing needs to reach them later; the parent owns
    // them too.
    layout->addWidget(new QLabel(QStringLiteral("Export size"), parent));
    layout->addWidget(bar.ExportWidth);
    layout->addWidget(new QLabel(QString::fromUtf8("\u00d7"), parent));
    layout->addWidget(bar.ExportHeight);
    layout->addWidget(bar.ExportView);
    layout->addWidget(bar.ExportCsv);
    return bar;
}

// The text is fixed and not derived from the key and mouse handling, so a changed gesture has to
// be changed here as well. The line feed parts the view's gestures from those of the cursors and
// the legend.
QLabel* CreateViewerHelp(QWidget* parent)
{
    auto* help = new QLabel(
        QString::fromUtf8(
            "Drag: pan.  Shift+drag or right-drag: zoom to a rectangle.  Wheel: zoom the time about the pointer "
            "(Ctrl: the volts, Ctrl+Shift: the amperes); + and \u2212 about the middle.  Wheel or drag on an "
            "axis: zoom that axis.  Home or double-click: the whole window.\n"
            "Click, right-click, or 1 and 2 at the pointer: cursor 1, cursor 2.  \u2190 \u2192: move the last "
            "cursor (Shift: ten steps).  Esc: remove the cursors.  Ctrl+C: copy the table; right-click a value: "
            "copy it.  Legend: show or hide a trace."),
        parent);
    help->setWordWrap(true);
    return help;
}
