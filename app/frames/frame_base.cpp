#include "frames/frame_base.h"

#include "logic/lang_texts.h"

TFrame::TFrame(QWidget *Parent) : QFrame(Parent) {}

void TFrame::resizeEvent(QResizeEvent *Event) {
    QFrame::resizeEvent(Event);
    if (OnResizeBound)
        FrameResize(this);
}

#include <cmath>

int Round(double Value) {
    return static_cast<int>(std::nearbyint(Value));
}

bool HasUndecodableName(const QString &Path) {
    return Path.contains(QChar::ReplacementCharacter);
}

std::u16string UndecodableNamesMessage(const QStringList &Paths) {
    QString Text =
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::UndecodableNames));
    for (const QString &Path : Paths)
        Text += QStringLiteral("\r\n") + Path;
    return Text.toStdU16String();
}
