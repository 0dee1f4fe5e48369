// The viewer's controls around its chart: the bar above it (Follow, Dark
// background, Reset view, the export size and the two exports) and the
// help beside the readouts, which lists every key and gesture.
#pragma once

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

struct TViewerBar {
    QCheckBox* Follow = nullptr;  // ticked at first
    QCheckBox* Dark = nullptr;    // ticked at first
    QPushButton* Reset = nullptr;
    QSpinBox* ExportWidth = nullptr;   // 1200 px at first
    QSpinBox* ExportHeight = nullptr;  // 800 px at first
    QPushButton* ExportView = nullptr;
    QPushButton* ExportCsv = nullptr;
};

// The bar's controls in parent, laid out in layout.
TViewerBar CreateViewerBar(QWidget* parent, QBoxLayout* layout);

// The help's label in parent.
QLabel* CreateViewerHelp(QWidget* parent);
