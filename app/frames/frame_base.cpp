/*
 * Frame helpers shared by all frames. A resize hook lays a frame out while its binding is on, and
 * Round supports layout arithmetic. Other helpers flag and list paths holding undecodable names
 * and give controls accessible names. TextTarget pairs a text id with a setter for a label,
 * button, title, hint or nothing; ApplyLangTexts walks a list of targets, setting each language
 * text or keeping the id when no setter is given.
 */
#include "frames/frame_base.h"

#include "logic/lang_texts.h"
#include "modules/lang_module_texts.h"

#include <QAbstractButton>
#include <QLabel>

#include <utility>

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
    // Any U+FFFD counts, including one that was really part of the name.
    return Path.contains(QChar::ReplacementCharacter);
}

std::u16string UndecodableNamesMessage(const QStringList &Paths) {
    // The program's text comes first, then each path on its own line after a CRLF.
    QString Text =
        QString::fromStdU16String(lang_texts::ProgramTextW(lang_texts::UndecodableNames));
    for (const QString &Path : Paths)
        Text += QStringLiteral("\r\n") + Path;
    return Text.toStdU16String();
}

TextTarget::TextTarget(lang_texts::TextId Id, std::function<void(const QString &)> Put)
    : Id(Id), Put(std::move(Put)) {}

// The label, the button and the Title reference are captured as given, so they must outlive every
// use of the target.
TextTarget::TextTarget(lang_texts::TextId Id, QLabel *Label)
    : TextTarget(Id, [Label](const QString &Text) { Label->setText(Text); }) {}

TextTarget::TextTarget(lang_texts::TextId Id, QAbstractButton *Button)
    : TextTarget(Id, [Button](const QString &Text) { Button->setText(Text); }) {}

TextTarget::TextTarget(lang_texts::TextId Id, QString &Title)
    : TextTarget(Id, [&Title](const QString &Text) { Title = Text; }) {}

void NamePicture(QWidget *Widget, const QString &Text) {
    Widget->setToolTip(Text);
    Widget->setAccessibleName(Text);
}

void NameControl(QWidget *Widget, lang_texts::TextId Id) {
    Widget->setAccessibleName(QString::fromStdU16String(lang_texts::ProgramTextW(Id)));
}

void NameAfter(QWidget *Widget, const QAbstractButton *Button) {
    QString Name = Button->text();
    // A single "&" marks the mnemonic; "&&" shows as one.
    for (qsizetype At = Name.indexOf(u'&'); At >= 0; At = Name.indexOf(u'&', At + 1))
        Name.remove(At, 1);
    Widget->setAccessibleName(Name);
}

TextTarget TextTarget::Hint(lang_texts::TextId Id, QWidget *Widget) {
    return TextTarget(Id, [Widget](const QString &Text) { NamePicture(Widget, Text); });
}

// An empty setter makes ApplyLangTexts call KeepLangText for this id instead of setting any text.
TextTarget TextTarget::Kept(lang_texts::TextId Id) {
    return TextTarget(Id, std::function<void(const QString &)>());
}

void ApplyLangTexts(std::initializer_list<TextTarget> Targets) {
    for (const TextTarget &Target : Targets) {
        if (Target.Put)
            Target.Put(QString::fromStdString(lang_texts::GetLangText(Target.Id)));
        else
            lang_texts::KeepLangText(Target.Id);
    }
}
