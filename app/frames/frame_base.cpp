#include "frame_base.h"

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
    QString Text = QStringLiteral(
        "Der Name dieser Datei(en) ist kein gültiger UTF-8-Text. Unter dem angezeigten Namen "
        "liegt eine andere oder keine Datei, daher wird nichts damit getan. Bitte benennen Sie "
        "die Datei(en) um:");
    for (const QString &Path : Paths)
        Text += QStringLiteral("\r\n") + Path;
    return Text.toStdU16String();
}
