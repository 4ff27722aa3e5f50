// A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C (SIGINT) while the engine writes: the program
// aborts the operation, which removes its temporary file, and exits. Checked where that file
// has a name: on FAT and exFAT.
#include "modules/tervun_dll.h"
#include "platform/termination.h"
#include "removable_fs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tervun_testing::MountedImage;
using tervun_testing::RemovableFs;

std::set<std::string> entries(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool writing_temp_file(const std::string &folder) {
    std::error_code ec;
    for (const std::string &name : entries(folder))
        if (name.starts_with(".") && name.ends_with(".tmp") &&
            fs::file_size(folder + "/" + name, ec) > 0)
            return true;
    return false;
}

// Waits up to 10 s for the child to end, then kills it. False: it had to be killed.
bool ends_in_time(pid_t child, int &status) {
    pid_t ended = 0;
    for (int k = 0; k < 1000 && ended == 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = ::waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return ended != 0;
}

// The program's part: the event loop, the engine in it, and the signal handling. Exits 0
// when the engine call was aborted and the loop then ended. Once the engine has written part
// of the temporary file it writes a byte to `ready`, and serves events until the signal has
// arrived: the engine is then still in its call, whenever the signal comes.
[[noreturn]] void run_program(const std::string &from, const std::string &to, int ready) {
    int argc = 1;
    char name[] = "Tervun";
    char *argv[] = {name, nullptr};
    QApplication application(argc, argv);
    if (tervun_dll::LoadTRVDll(TERVUN_ENGINE_MODULE) != 3)
        ::_exit(3);
    platform::EndOperationsOnTermination([] { tervun_dll::TervunAbort(); });
    const std::u16string source = fs::path(from).u16string(), target = fs::path(to).u16string();
    TTervunData data{};
    data.SourceFile = source.c_str();
    data.TargetFile = target.c_str();
    data.Passphrase1 = "Kennwort";
    data.Passphrase2 = "";
    data.MatrixName = u"Standard Matrix";
    data.CipherRounds = 1;
    data.MatrixSize = 128;
    data.EngineParam2 = 1;
    tervun_dll::TervunGetMatrix(data.Matrix);
    // The engine serves the event loop after every chunk: the watch runs inside its call.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!writing_temp_file(fs::path(to).parent_path().string()))
            return;
        watch.stop();
        const char c = 1;
        if (::write(ready, &c, 1) != 1)
            ::_exit(4);
        while (!platform::TerminationRequested())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    int32_t result = -1;
    QTimer::singleShot(0, [&] {
        watch.start(0);
        result = tervun_dll::TervunEncode(nullptr, &data);
    });
    QApplication::exec();
    ::_exit(result == TERVUN_RESULT_ABORTED ? 0 : 10 + result);
}

class Termination : public ::testing::TestWithParam<RemovableFs> {};

TEST_P(Termination, EndsTheRunningOperationAndLeavesNothing) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        MountedImage image(GetParam());
        if (!image.mounted())
            GTEST_SKIP() << image.skip_reason();
        const std::string folder = image.path();
        {
            std::ofstream out(folder + "/Film.mkv", std::ios::binary);
            const std::string block(1024 * 1024, 'f');
            for (int k = 0; k < 16; ++k)
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            run_program(folder + "/Film.mkv", folder + "/Film.mkv.trv", ready[1]);
        }
        ::close(ready[1]);
        char c = 0;
        const bool seen = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        ::kill(child, seen ? signal : SIGKILL);
        int status = 0;
        const bool ended = ends_in_time(child, status);
        ASSERT_TRUE(seen) << "the engine was never seen writing";
        ASSERT_TRUE(ended) << "the signal did not end the program";
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no engine, 10: finished before the signal";
        EXPECT_EQ(entries(folder), std::set<std::string>{"Film.mkv"});
    }
}

// Runs `body` in a child with the application and the signal handling in place; the child must
// exit 0 within 10 s, else it is killed and `what` reported.
template <typename Body> void expect_child_ends(const char *what, Body body) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int argc = 1;
        char name[] = "Tervun";
        char *argv[] = {name, nullptr};
        QApplication application(argc, argv);
        platform::EndOperationsOnTermination({});
        ::_exit(body());
    }
    int status = 0;
    if (!ends_in_time(child, status))
        FAIL() << what;
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A window whose closing asks something (the settings file's error box, say).
class AskingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *) override {
        QEventLoop box;
        box.exec();
    }
};

// A signal in the main loop closes the window, and a box its closing shows does not wait.
TEST(TerminationInTheMainLoop, ABoxAtCloseDoesNotHoldTheEnd) {
    expect_child_ends("the box at close held the end", [] {
        AskingWindow window;
        window.show();
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QApplication::exec();
        return 0;
    });
}

// A signal while the program still starts (a box's loop or served events before the main loop):
// the box's loop ends, loops started after it return at once, and the main loop never starts.
TEST(TerminationAtStart, EndsTheStartAndTheMainLoopNeverRuns) {
    expect_child_ends("the start went on after the signal", [] {
        QEventLoop box;
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        box.exec();
        QEventLoop next;
        next.exec();
        // 20: the signal was not noted.
        return platform::TerminationRequested() ? 0 : 20;
    });
}

INSTANTIATE_TEST_SUITE_P(, Termination, ::testing::Values(RemovableFs::fat, RemovableFs::exfat),
                         [](const auto &info) { return tervun_testing::fs_name(info.param); });

} // namespace
