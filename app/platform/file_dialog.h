// File dialogs, modal to their owner: the set-up a frame gives them, and one seam through which
// tests answer them in place of the user.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string_view>

class QWidget;

namespace platform {

// A filter of description and pattern pairs separated by "|" ("Alle|*.*|Tervun (.trv)|*.trv"),
// as Qt's file dialog takes it: one "Description (patterns)" entry per pair. "*.*" matches
// every file, as it does in the filters' original form.
QStringList NameFilters(std::string_view Filter);

class FileDialog {
public:
    // Open: one file to read, Save: one file to write (an existing one is taken without a
    // question), OpenFiles: one or more files, each of which must exist.
    enum class Mode { Open, Save, OpenFiles };

    explicit FileDialog(Mode DialogMode) : DialogMode(DialogMode) {}

    Mode mode() const { return DialogMode; }

    QString Title;
    QStringList Filter; // Qt's form, see NameFilters
    QString InitialDir;
    QString DefaultExt; // with its leading dot, e.g. ".trv"; empty: none
    // Open and Save: opened on when set; the chosen file after a confirmed Execute.
    QString FileName;
    // OpenFiles: the chosen full paths, in the dialog's order, after a confirmed Execute.
    QStringList Files;

    // Shows the dialog modal to Owner. True when the user confirmed a choice (then in FileName
    // or Files); false when cancelled, leaving both as they were.
    bool Execute(QWidget *Owner);

    // Runs every Execute instead of a real dialog; an empty runner restores the real dialogs.
    // Returns the runner installed before.
    using Runner = std::function<bool(FileDialog &Dialog, QWidget *Owner)>;
    static Runner SetRunner(Runner NewRunner);

private:
    Mode DialogMode;
};

} // namespace platform
