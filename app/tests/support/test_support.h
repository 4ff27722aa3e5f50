// Shared ground for the program's tests: a temporary AppDir as the working directory, the
// message-box, file-dialog, shell and pause seams that record and answer, the fixture engines,
// and the main window built as the program builds it.
#pragma once

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/timing.h"
#include "tests/fixtures/engine_fixture.h"
#include "tests/fixtures/lang_fixture.h"
#include "tests/support/hook_scope.h"
#include "window/hauptfenster.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder, made the working directory for the object's lifetime (the previous one is
// restored after). The program's AppDir is this folder once the main window is created. It
// also stands for the program's own folder (ModuleDir), as a start from the program's folder
// has it, until a ProgramFolder made later says otherwise.
class TempAppDir {
public:
    TempAppDir();
    ~TempAppDir();
    TempAppDir(const TempAppDir &) = delete;
    TempAppDir &operator=(const TempAppDir &) = delete;

    // The folder followed by "/", as AppDir will read.
    std::string path() const;
    // Copies the fixture engine Name (see FixturePath) into the folder as the crypt engine.
    void installEngine(std::string_view Name) const;
    // Copies the module file at Source into the folder as Name (its mode kept); returns the
    // copy's full path.
    std::string installModule(const std::string &Source, std::string_view Name) const;
    // Writes a file of the folder (Name relative to it).
    void writeFile(std::string_view Name, std::string_view Contents) const;
    void makeFolder(std::string_view Name) const;

private:
    QTemporaryDir Dir;
    std::string Previous;
    std::string PreviousModuleDir;
};

// A fresh folder that stands for the running program's own folder (ModuleDir) for the object's
// lifetime, while the working directory is another one; the previous ModuleDir is restored
// after.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    // The folder followed by "/", as ModuleDir reads.
    std::string path() const;
    // Copies the module file at Source into the folder as Name; returns the copy's full path.
    std::string installModule(const std::string &Source, std::string_view Name) const;

private:
    QTemporaryDir Dir;
    std::string Previous;
};

// The name of the marker that the fixture "planted" writes beside itself (its path followed by
// ".ran") as soon as it is loaded, before any export is asked for.
std::string PlantedMarker(const std::string &ModulePath);

// A file under a name given as raw bytes, which need not be UTF-8. Removed at the end of its
// scope: a folder's clean-up through Qt cannot remove a name that is not UTF-8.
class RawNamedFile {
public:
    RawNamedFile(QByteArray Path, std::string_view Contents);
    ~RawNamedFile();
    RawNamedFile(const RawNamedFile &) = delete;
    RawNamedFile &operator=(const RawNamedFile &) = delete;

    // The contents now; empty when the file is gone.
    std::string contents() const;
    bool exists() const;

private:
    QByteArray Path;
};

// Full path of a fixture module: "engine_complete" (6.4.17, all eight exports), "engine_640",
// "engine_650", "engine_740", "engine_silent" (writes no version), "engine_no_abort" (no
// TervunAbort), "not_a_library" (a text file); the language modules "lang_recording" (all
// three exports, the text of an id made from it), "lang_no_ida" (no TRVLangIDA),
// "lang_null_empty" (null or empty texts), "lang_no_name" (an empty id 100) and "planted" (a
// complete language module that leaves a marker when it is loaded, see PlantedMarker).
std::string FixturePath(std::string_view Name);

// The real language modules as built, for "german" and "english".
std::string LanguageModulePath(std::string_view Language);

// The text of Id as the language module file at Path gives it, read past the program's binding.
QString ModuleText(const std::string &Path, int32_t Id);
// The real module of the system's language: the German one on a German system, else English,
// as the built-in texts choose.
std::string SystemLanguageModulePath();

// True while the module at Path is loaded in the process.
bool IsModuleLoaded(const std::string &Path);
// Makes the folder Path refuse new names for real while the object lives: immutable as root, no
// write bit otherwise.
class FrozenFolder {
public:
    explicit FrozenFolder(std::string Path);
    ~FrozenFolder();
    FrozenFolder(const FrozenFolder &) = delete;
    FrozenFolder &operator=(const FrozenFolder &) = delete;

    // False where the folder could not be frozen.
    bool frozen() const { return Frozen; }

private:
    bool SetImmutable(bool On) const;
    std::string Path;
    bool Frozen = false;
};

// The observations of a loaded fixture engine or language module (null when it is not loaded).
FixtureSeen *FixtureObservationsOf(const std::string &Path);
LangFixtureSeen *LangFixtureObservationsOf(const std::string &Path);

// Records every message box and answers it: first from the queued answers, then IDOK for an
// OK box and DefaultYesNo for a yes/no box. Restores the real boxes when destroyed.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();

    void queueAnswer(int Answer) { Answers.push_back(Answer); }
    // Runs at each box, before it is answered (e.g. to look at the window meanwhile).
    std::function<void(const platform::MessageBoxCall &)> OnBox;

    std::vector<platform::MessageBoxCall> Calls;
    int DefaultYesNo = platform::IDNO;

private:
    std::deque<int> Answers;
    HookScope<&platform::SetMessageBoxHandler> Hook;
};

// Answers every file dialog without showing one: each takes the next queued answer and notes
// what it was set to. A dialog with no answer queued is one the test did not expect: it throws
// std::logic_error. Restores the real dialogs when destroyed.
class FileDialogAnswers {
public:
    FileDialogAnswers();

    // The file chosen in the next dialog; an empty text cancels it.
    void answer(const QString &File);
    // The files chosen in the next dialog (OpenFiles); none cancels it.
    void answer(const QStringList &Files);

    struct Call {
        platform::FileDialog::Mode Mode;
        QString Title;
        QStringList Filter;
        QString InitialDir;
        QString FileName; // what the dialog opened on
        QWidget *Owner;
    };
    // Runs at each dialog, before it is answered; it may throw in place of the dialog.
    std::function<void(const Call &)> OnDialog;
    std::vector<Call> Seen;

private:
    std::deque<QStringList> Answers;
    HookScope<&platform::FileDialog::SetRunner> Hook;
};

// Records web pages and programs that would be opened, opens nothing, and answers Result.
class ShellRecorder {
public:
    ShellRecorder();

    std::function<void(const platform::ShellCall &)> OnCall;
    std::vector<platform::ShellCall> Calls;
    bool Result = true;

private:
    HookScope<&platform::SetShellHandler> Hook;
};

// Records pauses instead of waiting; OnSleep runs at each.
class SleepRecorder {
public:
    SleepRecorder();

    std::function<void(uint32_t)> OnSleep;
    std::vector<uint32_t> Sleeps;

private:
    HookScope<&platform::SetSleepHandler> Hook;
};

// The main window as the program starts it: created (FormCreate), then shown (FormShow) and
// exposed when Show is set. Build it inside a TempAppDir. At its end the engine and the
// language module are unloaded, as at program exit, and the kept language texts are emptied.
class MainWindow {
public:
    // Neutral: a settings file that changes nothing is put into AppDir when there is none, so
    // that the start does not move the window; it applies the default language module where
    // ModuleDir has it, and where not, the box that reports it missing is answered unrecorded.
    // AsFound: AppDir is used as the test left it.
    enum class Settings { Neutral, AsFound };

    explicit MainWindow(bool Show = true, Settings Start = Settings::Neutral);
    ~MainWindow();
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    THauptfenster *operator->() const { return Window.get(); }
    THauptfenster &operator*() const { return *Window; }
    THauptfenster *get() const { return Window.get(); }

private:
    std::unique_ptr<THauptfenster> Window;
};

} // namespace testsupport
