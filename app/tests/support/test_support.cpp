/*
 * Provides the scoped fixtures the program's tests build on. TempAppDir and ProgramFolder make a
 * temporary folder the module folder, TempAppDir also the current folder, and restore the earlier
 * ones when destroyed. Other helpers write files under raw byte names, read texts and fixture
 * counters out of modules through dlopen, and make a folder read-only. The recorders install hooks
 * that log each call and answer from queues, and MainWindow builds the main window and afterwards
 * unloads modules and resets shared state for the next test.
 */
#include "tests/support/test_support.h"

#include "logic/lang_texts.h"
#include "logic/update_check.h"
#include "modules/lng_dll.h"
#include "modules/tervun_dll.h"
#include "platform/file_query.h"
#include "platform/timing.h"
#include "tests/support/http_server.h"
#include "window/lang_load.h"
#include "window/settings_ini.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace testsupport {

namespace {

// No test program asks the update server the program was built for: the main window's update
// check meets a port that refuses, unless a test serves a list of its own.
struct NoUpdateServer {
    // Being static, this object keeps the port bound for the whole test program, so the address
    // stays refusing; the setter's returned hook is dropped.
    ClosedLoopbackPort Port;
    NoUpdateServer() { update_check::SetUpdateServer(Port.url()); }
};
const NoUpdateServer RefusingUpdateServer;

// Copies the module file at Source to Target (its mode kept), replacing what lies there.
void CopyModule(const std::string &Source, const std::string &Target) {
    // QFile::copy fails when the target exists, so any old file is removed first.
    QFile::remove(QString::fromStdString(Target));
    if (!QFile::copy(QString::fromStdString(Source), QString::fromStdString(Target)))
        throw std::runtime_error("cannot copy a module: " + Source);
}

} // namespace

// The current folder and module folder are saved before anything changes. If entering the
// temporary folder fails, the constructor throws before the module folder is touched, so nothing
// needs undoing.
TempAppDir::TempAppDir() : Previous(platform::CurrentDirectory()), PreviousModuleDir(ModuleDir()) {
    if (!Dir.isValid() || ::chdir(Dir.path().toStdString().c_str()) != 0)
        throw std::runtime_error("cannot enter a temporary folder");
    SetModuleDir(path());
}

TempAppDir::~TempAppDir() {
    SetModuleDir(PreviousModuleDir);
    // If the saved folder cannot be entered, the process goes to the root rather than staying in
    // the temporary folder.
    if (::chdir(Previous.c_str()) != 0) {
        [[maybe_unused]] const int Root = ::chdir("/");
    }
}

ProgramFolder::ProgramFolder() : Previous(ModuleDir()) {
    if (!Dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    SetModuleDir(path());
}

ProgramFolder::~ProgramFolder() {
    SetModuleDir(Previous);
}

std::string ProgramFolder::path() const {
    return Dir.path().toStdString() + "/";
}

std::string ProgramFolder::installModule(const std::string &Source, std::string_view Name) const {
    const std::string Target = path() + std::string(Name);
    CopyModule(Source, Target);
    return Target;
}

// For example, /tmp/a/x.so gives /tmp/a/x.so.ran.
std::string PlantedMarker(const std::string &ModulePath) {
    return ModulePath + ".ran";
}

// The path stays bytes and goes to the POSIX calls unchanged, so names that are not valid text can
// be used. A short write counts as failure, and the descriptor is closed before throwing.
RawNamedFile::RawNamedFile(QByteArray Path, std::string_view Contents) : Path(std::move(Path)) {
    const int Fd = ::open(this->Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool Written =
        Fd >= 0 && ::write(Fd, Contents.data(), Contents.size()) == ssize_t(Contents.size());
    if (Fd >= 0)
        ::close(Fd);
    if (!Written)
        throw std::runtime_error("cannot write a file under a raw name");
}

RawNamedFile::~RawNamedFile() {
    ::unlink(Path.constData());
}

// A missing file gives an empty string, the same as an empty file; a read error ends the loop with
// what was read so far.
std::string RawNamedFile::contents() const {
    std::string Result;
    const int Fd = ::open(Path.constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return Result;
    char Buffer[4096];
    ssize_t Got;
    while ((Got = ::read(Fd, Buffer, sizeof Buffer)) > 0)
        Result.append(Buffer, size_t(Got));
    ::close(Fd);
    return Result;
}

bool RawNamedFile::exists() const {
    struct stat Info {};
    // lstat, so a symbolic link counts as existing even when its target is missing.
    return ::lstat(Path.constData(), &Info) == 0;
}

std::string TempAppDir::path() const {
    return Dir.path().toStdString() + "/";
}

void TempAppDir::installEngine(std::string_view Name) const {
    installModule(FixturePath(Name), tervun_dll::EngineFileName());
}

std::string TempAppDir::installModule(const std::string &Source, std::string_view Name) const {
    const std::string Target = path() + std::string(Name);
    CopyModule(Source, Target);
    return Target;
}

void TempAppDir::writeFile(std::string_view Name, std::string_view Contents) const {
    // Binary mode writes the bytes unchanged; a failed open also shows in the stream state.
    std::ofstream Out(path() + std::string(Name), std::ios::binary);
    Out << Contents;
    if (!Out)
        throw std::runtime_error("cannot write a test file");
}

void TempAppDir::makeFolder(std::string_view Name) const {
    // mkpath makes missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromStdString(path() + std::string(Name))))
        throw std::runtime_error("cannot make a test folder");
}

std::string FixturePath(std::string_view Name) {
    return std::string(TERVUN_FIXTURE_DIR) + "/" + std::string(Name) + ".so";
}

std::string LanguageModulePath(std::string_view Language) {
    if (Language == "german")
        return TERVUN_LNG_GERMAN;
    if (Language == "english")
        return TERVUN_LNG_ENGLISH;
    throw std::runtime_error("no such language module: " + std::string(Language));
}

QString ModuleText(const std::string &Path, int32_t Id) {
    // Opens its own handle, calls the module's TRVLangIDW export and copies the UTF-16 text into a
    // QString before dlclose. A missing export or a null text gives a null QString.
    void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Handle == nullptr)
        throw std::runtime_error("cannot open " + Path);
    auto TextW = reinterpret_cast<const char16_t *(*)(int32_t)>(dlsym(Handle, "TRVLangIDW"));
    const char16_t *Text = TextW != nullptr ? TextW(Id) : nullptr;
    QString Result = Text != nullptr ? QString::fromUtf16(Text) : QString();
    dlclose(Handle);
    return Result;
}

std::string SystemLanguageModulePath() {
    // A German system locale picks the German module, any other the English one.
    return LanguageModulePath(QLocale::system().language() == QLocale::German ? "german"
                                                                              : "english");
}

bool IsModuleLoaded(const std::string &Path) {
    // RTLD_NOLOAD only finds a module already loaded and never loads one; dlclose drops the extra
    // reference that lookup took.
    void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Handle == nullptr)
        return false;
    dlclose(Handle);
    return true;
}

namespace {

// The export Name of the module at Path, while a binding holds it loaded.
void *ExportOfLoaded(const std::string &Path, const char *Name) {
    void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Handle == nullptr)
        return nullptr;
    void *Export = dlsym(Handle, Name);
    // The module stays loaded through the binding's own reference.
    dlclose(Handle);
    return Export;
}

} // namespace

// Null when the module is not loaded or lacks the export; otherwise whatever the export returns.
FixtureSeen *FixtureObservationsOf(const std::string &Path) {
    auto Observe =
        reinterpret_cast<TFixtureObservations>(ExportOfLoaded(Path, "FixtureObservations"));
    return Observe == nullptr ? nullptr : Observe();
}

LangFixtureSeen *LangFixtureObservationsOf(const std::string &Path) {
    auto Observe =
        reinterpret_cast<TLangFixtureObservations>(ExportOfLoaded(Path, "LangFixtureObservations"));
    return Observe == nullptr ? nullptr : Observe();
}

FrozenFolder::FrozenFolder(std::string Path) : Path(std::move(Path)) {
    // Root is not held back by permission bits, so for root the folder is marked immutable; anyone
    // else loses write permission through mode 0555. Frozen tells whether that worked.
    Frozen = ::geteuid() == 0 ? SetImmutable(true) : ::chmod(this->Path.c_str(), 0555) == 0;
}

FrozenFolder::~FrozenFolder() {
    // The mode goes back to 0700, not to what it was before.
    if (::geteuid() == 0)
        SetImmutable(false);
    else
        ::chmod(Path.c_str(), 0700);
}

bool FrozenFolder::SetImmutable(bool On) const {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY);
    if (Fd < 0)
        return false;
    int Flags = 0;
    // The flags are read and only the immutable bit changed, so other flags survive; if reading
    // fails, setting is skipped and false returned.
    bool Done = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    Flags = On ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
    Done = Done && ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    ::close(Fd);
    return Done;
}

// Each box is logged and shown to OnBox, then answered from the queue in order. With the queue
// empty, a box whose low four style bits equal MB_YESNO gets DefaultYesNo and any other box IDOK.
MessageBoxRecorder::MessageBoxRecorder()
    : Hook([this](const platform::MessageBoxCall &Call) {
          Calls.push_back(Call);
          if (OnBox)
              OnBox(Call);
          if (!Answers.empty()) {
              const int Answer = Answers.front();
              Answers.pop_front();
              return Answer;
          }
          return (Call.Style & 0x0Fu) == platform::MB_YESNO ? DefaultYesNo : platform::IDOK;
      }) {}

// Each dialog is logged and shown to OnDialog before it takes the next queued answer; with none
// left it throws. An empty list cancels and returns false; an OpenFiles dialog gets the whole
// list, any other mode only its first name.
FileDialogAnswers::FileDialogAnswers()
    : Hook([this](platform::FileDialog &Dialog, QWidget *Owner) {
          Seen.push_back({Dialog.mode(), Dialog.Title, Dialog.Filter, Dialog.InitialDir,
                          Dialog.FileName, Owner});
          if (OnDialog)
              OnDialog(Seen.back());
          if (Answers.empty())
              throw std::logic_error("a file dialog that the test did not expect");
          const QStringList Answer = std::move(Answers.front());
          Answers.pop_front();
          if (Answer.isEmpty())
              return false;
          if (Dialog.mode() == platform::FileDialog::Mode::OpenFiles)
              Dialog.Files = Answer;
          else
              Dialog.FileName = Answer.constFirst();
          return true;
      }) {}

void FileDialogAnswers::answer(const QString &File) {
    // An empty name queues an empty list, so that dialog is cancelled.
    Answers.push_back(File.isEmpty() ? QStringList() : QStringList{File});
}

void FileDialogAnswers::answer(const QStringList &Files) {
    Answers.push_back(Files);
}

ShellRecorder::ShellRecorder()
    : Hook([this](const platform::ShellCall &Call) {
          Calls.push_back(Call);
          if (OnCall)
              OnCall(Call);
          return Result;
      }) {}

SleepRecorder::SleepRecorder()
    : Hook([this](uint32_t Milliseconds) {
          Sleeps.push_back(Milliseconds);
          if (OnSleep)
              OnSleep(Milliseconds);
      }) {}

namespace {

// A neutral start asks for the default module, as the file has no language line. Where ModuleDir
// lacks it, the one box that reports it is answered here; any other box goes to the handler
// before, and without one it is a box the test did not expect.
class DefaultModuleBox {
public:
    DefaultModuleBox()
        : Hook([this](const platform::MessageBoxCall &Call) {
              if (Call.Text == lang_texts::ProgramTextW(lang_texts::LanguageFileMissing))
                  return platform::IDOK;
              // An empty earlier hook means no handler was installed before this one.
              if (!Hook.previous())
                  throw std::logic_error("a message box that the test did not expect");
              return Hook.previous()(Call);
          }) {}

private:
    HookScope<&platform::SetMessageBoxHandler> Hook;
};

// Builds the window, which reads the settings file.
std::unique_ptr<THauptfenster> StartWindow(MainWindow::Settings Start) {
    // AsFound builds the window on whatever settings file the folder holds, with no box answered.
    if (Start == MainWindow::Settings::AsFound)
        return std::make_unique<THauptfenster>();
    // A file holding only a comment line gives no entries, so every setting takes its default; an
    // existing file is kept.
    if (!QFile::exists(QStringLiteral("tervun.ini"))) {
        std::ofstream Out("tervun.ini", std::ios::binary);
        Out << "//\r\n";
    }
    // The hook stays installed until the window's constructor has returned.
    const DefaultModuleBox Answered;
    return std::make_unique<THauptfenster>();
}

} // namespace

MainWindow::MainWindow(bool Show, Settings Start) : Window(StartWindow(Start)) {
    if (Show) {
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()))
            throw std::runtime_error("the main window was not shown");
    }
}

MainWindow::~MainWindow() {
    // The window goes first; then the engine and language modules are unloaded with their state
    // numbers set back to 0, the language texts cleared, the locale and Qt language returned to
    // the system's, and the settings record reset.
    Window.reset();
    tervun_dll::UnloadTRVDll();
    tervun_dll::TRVDllState = 0;
    lng_dll::UnloadLngDll();
    lng_dll::LngDllState = 0;
    lang_texts::ClearLangMessages();
    // A module's language tag set these; the next window starts from the system's again.
    QLocale::setDefault(QLocale::system());
    lang_texts::UseQtLanguage(QLocale::system());
    settings_ini::INIData = {};
}

} // namespace testsupport
