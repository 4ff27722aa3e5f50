#include "test_support.h"

#include "http_server.h"
#include "lang_texts.h"
#include "platform/file_query.h"
#include "platform/timing.h"
#include "tervun_dll.h"
#include "update_check.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// No test program asks the update server the program was built for: the main window's update
// check meets a port that refuses, unless a test serves a list of its own.
struct NoUpdateServer {
    ClosedLoopbackPort Port;
    NoUpdateServer() { update_check::SetUpdateServer(Port.url()); }
};
const NoUpdateServer RefusingUpdateServer;

} // namespace

TempAppDir::TempAppDir() : Previous(platform::CurrentDirectory()) {
    if (!Dir.isValid() || ::chdir(Dir.path().toStdString().c_str()) != 0)
        throw std::runtime_error("cannot enter a temporary folder");
}

TempAppDir::~TempAppDir() {
    if (::chdir(Previous.c_str()) != 0) {
        [[maybe_unused]] const int Root = ::chdir("/");
    }
}

std::string TempAppDir::path() const {
    return Dir.path().toStdString() + "/";
}

void TempAppDir::installEngine(std::string_view Name) const {
    const QString Target = QString::fromStdString(path() + tervun_dll::EngineFileName());
    QFile::remove(Target);
    if (!QFile::copy(QString::fromStdString(FixturePath(Name)), Target))
        throw std::runtime_error("cannot copy the fixture engine");
}

void TempAppDir::writeFile(std::string_view Name, std::string_view Contents) const {
    std::ofstream Out(path() + std::string(Name), std::ios::binary);
    Out << Contents;
    if (!Out)
        throw std::runtime_error("cannot write a test file");
}

void TempAppDir::makeFolder(std::string_view Name) const {
    if (!QDir().mkpath(QString::fromStdString(path() + std::string(Name))))
        throw std::runtime_error("cannot make a test folder");
}

std::string FixturePath(std::string_view Name) {
    return std::string(TERVUN_FIXTURE_DIR) + "/" + std::string(Name) + ".so";
}

bool IsModuleLoaded(const std::string &Path) {
    void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Handle == nullptr)
        return false;
    dlclose(Handle);
    return true;
}

FixtureSeen *FixtureObservationsOf(const std::string &Path) {
    void *Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (Handle == nullptr)
        return nullptr;
    auto Observe = reinterpret_cast<TFixtureObservations>(dlsym(Handle, "FixtureObservations"));
    // The module stays loaded through the binding's own reference.
    dlclose(Handle);
    return Observe == nullptr ? nullptr : Observe();
}

MessageBoxRecorder::MessageBoxRecorder() {
    Previous = platform::SetMessageBoxHandler([this](const platform::MessageBoxCall &Call) {
        Calls.push_back(Call);
        if (OnBox)
            OnBox(Call);
        if (!Answers.empty()) {
            const int Answer = Answers.front();
            Answers.pop_front();
            return Answer;
        }
        return (Call.Style & 0x0Fu) == platform::MB_YESNO ? DefaultYesNo : platform::IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    platform::SetMessageBoxHandler(std::move(Previous));
}

ShellRecorder::ShellRecorder() {
    Previous = platform::SetShellHandler([this](const platform::ShellCall &Call) {
        Calls.push_back(Call);
        if (OnCall)
            OnCall(Call);
        return Result;
    });
}

ShellRecorder::~ShellRecorder() {
    platform::SetShellHandler(std::move(Previous));
}

SleepRecorder::SleepRecorder() {
    Previous = platform::SetSleepHandler([this](uint32_t Milliseconds) {
        Sleeps.push_back(Milliseconds);
        if (OnSleep)
            OnSleep(Milliseconds);
    });
}

SleepRecorder::~SleepRecorder() {
    platform::SetSleepHandler(std::move(Previous));
}

MainWindow::MainWindow(bool Show) : Window(std::make_unique<THauptfenster>()) {
    if (Show) {
        Window->show();
        if (!QTest::qWaitForWindowExposed(Window.get()))
            throw std::runtime_error("the main window was not shown");
    }
}

MainWindow::~MainWindow() {
    Window.reset();
    tervun_dll::UnloadTRVDll();
    tervun_dll::TRVDllState = 0;
    lang_texts::ClearLangMessages();
}

} // namespace testsupport
