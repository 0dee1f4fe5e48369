#include "app/read_back_tips.h"

#include <string>

#include <QLineEdit>
#include <QPalette>

#include "circuit/settings.h"
#include "qt/qt_convert.h"

namespace {

void ShowReadBack(QLineEdit* edit, TEditBox box, const QPalette& normal, const QPalette& tinted)
{
    bool misread = false;
    // The box's text as the analysis reads it (Latin-1, as ReadInputs gets it).
    const std::string tip = EditBoxTip(box, edit->text().toLatin1().toStdString(), misread);
    edit->setToolTip(FromLatin1(tip));
    edit->setPalette(misread ? tinted : normal);
}

}  // namespace

void InstallReadBackTips(const std::array<QLineEdit*, EditBoxCount>& edits)
{
    for (int i = 0; i < EditBoxCount; ++i) {
        QLineEdit* edit = edits[i];
        const auto box = static_cast<TEditBox>(i);
        // Palettes that set nothing but what they change, so that the box
        // keeps following the window's own palette.
        const QPalette normal;
        QPalette tinted;
        tinted.setColor(QPalette::Base, MisreadTint);
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit, box, normal, tinted] { ShowReadBack(edit, box, normal, tinted); });
        ShowReadBack(edit, box, normal, tinted);
    }
}
