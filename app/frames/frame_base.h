// The base of the six function frames in the main window's frame panel.
#pragma once

#include "logic/lang_texts.h"

#include <QFrame>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <string>

class QAbstractButton;
class QLabel;
class QObject;
class QWidget;

class TFrame : public QFrame {
    Q_OBJECT
    // Whether the frame lays itself out on its own resize events. A frame's own form binds it;
    // the main window's form removes the binding for the frames it lays out alone.
    Q_PROPERTY(bool onResizeBound READ onResizeBound WRITE setOnResizeBound)

public:
    explicit TFrame(QWidget *Parent = nullptr);

    // Lays out the frame's controls for its current size.
    virtual void FrameResize(QObject *Sender) = 0;

    bool onResizeBound() const { return OnResizeBound; }
    void setOnResizeBound(bool Bound) { OnResizeBound = Bound; }

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    bool OnResizeBound = true;
};

// Rounds to the nearest integer, halves to the even neighbour, as the layouts compute.
int Round(double Value);

// File names on Linux are bytes; a name that is not UTF-8 reaches the frames as text with
// U+FFFD in place of what could not be read, and that text names another file or none at all.
// True for such a path: the frames refuse it before anything is called.
bool HasUndecodableName(const QString &Path);
// The message that refuses Paths, one per line, with the program's fixed wording.
std::u16string UndecodableNamesMessage(const QStringList &Paths);

// A control that shows only a picture says what it does in its hint, and assistive technology
// names it the same.
void NamePicture(QWidget *Widget, const QString &Text);
// A text of the program's own (lang_texts::ProgramTextW) as the accessible name of Widget.
void NameControl(QWidget *Widget, lang_texts::TextId Id);
// Names Widget after the button beside it that says what it holds: the caption without its
// mnemonic's mark.
void NameAfter(QWidget *Widget, const QAbstractButton *Button);

// Where one text of the language module goes: a caption, a hint, a dialog's title, or only the
// kept copy of a Kept8 text.
class TextTarget {
public:
    TextTarget(lang_texts::TextId Id, QLabel *Label);
    TextTarget(lang_texts::TextId Id, QAbstractButton *Button);
    TextTarget(lang_texts::TextId Id, QString &Title);
    // The hint of a picture, and its accessible name.
    static TextTarget Hint(lang_texts::TextId Id, QWidget *Widget);
    static TextTarget Kept(lang_texts::TextId Id);

    lang_texts::TextId Id;
    // Takes the text; empty for a kept copy.
    std::function<void(const QString &)> Put;

private:
    TextTarget(lang_texts::TextId Id, std::function<void(const QString &)> Put);
};

// Asks the loaded module for the text of each target in the order given, each call over before
// the next, and puts it in place unchanged, an empty one included.
void ApplyLangTexts(std::initializer_list<TextTarget> Targets);
