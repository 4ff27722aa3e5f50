// The eight entry points through the built module, with the program's record and event loop.
#include "engine_module.h"
#include "standard_matrix.h"
#include "support/locale.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <thread>

namespace tervun_engine {
namespace {

using testing::EngineModule;
using testing::random_bytes;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class EngineApi : public ::testing::Test {
protected:
    EngineModule engine;
    TempDir dir;
    std::u16string source, target;
    std::string passphrase1 = "geheim", passphrase2 = "";
    TTervunData data{};

    // The record as the file frame fills it for encode and decode.
    TTervunData &record(const std::string &from, const std::string &to, int32_t strength = 1) {
        source = std::filesystem::path(from).u16string();
        target = std::filesystem::path(to).u16string();
        data = TTervunData{};
        data.SourceFile = source.c_str();
        data.TargetFile = target.c_str();
        data.Passphrase1 = passphrase1.c_str();
        data.Passphrase2 = passphrase2.c_str();
        data.MatrixName = kStandardMatrixName;
        data.CipherRounds = 1;
        data.MatrixSize = 128;
        data.EngineParam2 = strength;
        engine.matrix(data.Matrix);
        return data;
    }
    std::u16string error_text() const { return engine.last_error(); }
    // The tests' build of the module takes a chunk size, so that a few MiB make many chunks.
    static constexpr uint32_t kSmallChunk = 64 * 1024;
    using SetChunk = void (*)(uint32_t);
    SetChunk set_chunk() const {
        return reinterpret_cast<SetChunk>(dlsym(engine.handle, "TervunTestSetChunkBytes"));
    }
    void small_chunks() {
        ASSERT_NE(set_chunk(), nullptr);
        set_chunk()(kSmallChunk);
    }
    void TearDown() override {
        if (set_chunk())
            set_chunk()(0);
    }
};

TEST_F(EngineApi, VersionAndMatrix) {
    uint32_t version[3] = {};
    engine.version(version);
    EXPECT_EQ(version[0], uint32_t(TERVUN_VERSION_MAJOR));
    EXPECT_EQ(version[1], uint32_t(TERVUN_VERSION_MINOR));
    EXPECT_EQ(version[2], uint32_t(TERVUN_VERSION_RELEASE));

    uint8_t matrix[kMatrixBytes + 1];
    std::memset(matrix, 0xAA, sizeof matrix);
    engine.matrix(matrix);
    EXPECT_EQ(0, std::memcmp(matrix, kStandardMatrix.data(), kMatrixBytes));
    EXPECT_EQ(matrix[kMatrixBytes], 0xAA);
}

TEST_F(EngineApi, RoundTripWithUtf16Paths) {
    const std::string plain = random_bytes(3 * 1024 * 1024 + 5);
    const std::string in = dir.path("Prüfung ä €.txt");
    write_file(in, plain);
    ASSERT_EQ(engine.encode(nullptr, &record(in, dir.path("Prüfung.trv"))), TERVUN_RESULT_OK)
        << "encode";
    EXPECT_TRUE(error_text().empty());
    EXPECT_EQ(engine.progress(), 100);
    ASSERT_EQ(engine.decode(nullptr, &record(dir.path("Prüfung.trv"), dir.path("zurück.txt"))),
              TERVUN_RESULT_OK);
    EXPECT_EQ(engine.progress(), 100);
    EXPECT_EQ(read_file(dir.path("zurück.txt")), plain);
}

// The one run at the default strength: what a user gets without touching the settings.
TEST_F(EngineApi, DefaultStrengthRoundTrip) {
    write_file(dir.path("a"), "Inhalt");
    ASSERT_EQ(engine.encode(nullptr, &record(dir.path("a"), dir.path("a.trv"), 5)),
              TERVUN_RESULT_OK);
    const std::string sealed = read_file(dir.path("a.trv"));
    EXPECT_EQ(sealed[16], 3);                                    // Argon2 passes
    EXPECT_EQ(sealed.substr(20, 4), std::string("\0\0\4\0", 4)); // 256 MiB in KiB
    // Decryption takes the cost from the file, whatever the record says now.
    ASSERT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"), 1)),
              TERVUN_RESULT_OK);
    EXPECT_EQ(read_file(dir.path("b")), "Inhalt");
}

TEST_F(EngineApi, FailureTextIsGermanAndStaysUntilTheNextOperation) {
    write_file(dir.path("a"), "Inhalt");
    ASSERT_EQ(engine.encode(nullptr, &record(dir.path("a"), dir.path("a.trv"))), TERVUN_RESULT_OK);
    passphrase1 = "falsch";
    EXPECT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"))),
              TERVUN_RESULT_WRONG_KEY);
    const char16_t *text = engine.last_error();
    const std::u16string copy = text;
    EXPECT_NE(copy.find(u"Passphrasen oder Matrix sind falsch"), std::u16string::npos);
    EXPECT_NE(copy.find(u"lässt sich nicht entschlüsseln"), std::u16string::npos);
    // Calls the frame makes while the message box is open do not touch the text.
    engine.progress();
    uint8_t m[kMatrixBytes];
    engine.matrix(m);
    EXPECT_EQ(engine.last_error(), text);
    EXPECT_EQ(std::u16string(text), copy);
    EXPECT_FALSE(std::filesystem::exists(dir.path("b")));

    passphrase1 = "geheim";
    ASSERT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"))), TERVUN_RESULT_OK);
    EXPECT_TRUE(error_text().empty());
}

// The last-error text follows the default locale the program set before the call.
TEST_F(EngineApi, FailureTextFollowsTheDefaultLocale) {
    write_file(dir.path("a"), "Inhalt");
    ASSERT_EQ(engine.encode(nullptr, &record(dir.path("a"), dir.path("a.trv"))), TERVUN_RESULT_OK);
    passphrase1 = "falsch";
    {
        testing::ScopedLocale english(QLocale::English);
        EXPECT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"))),
                  TERVUN_RESULT_WRONG_KEY);
        EXPECT_NE(
            error_text().find(u"cannot be decrypted: the passphrases or the matrix are wrong"),
            std::u16string::npos);
        EXPECT_EQ(engine.encode(nullptr, nullptr), TERVUN_RESULT_INVALID_CALL);
        EXPECT_NE(error_text().find(u"Invalid call"), std::u16string::npos);
    }
    EXPECT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"))),
              TERVUN_RESULT_WRONG_KEY);
    EXPECT_NE(error_text().find(u"lässt sich nicht entschlüsseln"), std::u16string::npos);
}

TEST_F(EngineApi, BadRecordsAreRefusedWithAText) {
    write_file(dir.path("a"), "Inhalt");
    EXPECT_EQ(engine.encode(nullptr, nullptr), TERVUN_RESULT_INVALID_CALL);
    EXPECT_FALSE(error_text().empty());

    TTervunData &r = record(dir.path("a"), dir.path("b"));
    r.SourceFile = nullptr;
    EXPECT_EQ(engine.decode(nullptr, &r), TERVUN_RESULT_INVALID_CALL);

    const std::u16string lone = std::u16string(u"/tmp/") + char16_t(0xD800);
    TTervunData &s = record(dir.path("a"), dir.path("b"));
    s.TargetFile = lone.c_str();
    EXPECT_EQ(engine.encode(nullptr, &s), TERVUN_RESULT_TARGET_ERROR);
    EXPECT_NE(error_text().find(u"ungültige Zeichen"), std::u16string::npos);

    passphrase1.clear();
    EXPECT_EQ(engine.encode(nullptr, &record(dir.path("a"), dir.path("b"))),
              TERVUN_RESULT_NO_PASSPHRASE);
    EXPECT_NE(error_text().find(u"in den Einstellungen"), std::u16string::npos);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"a"}));
}

// As in the program: a timer polls the progress and presses abort from the events that the
// engine serves during its call.
TEST_F(EngineApi, AbortFromTheEventLoopStopsAtTheNextChunk) {
    // Many more chunks than are in flight at once: the progress passes 30 % before the last one
    // is read.
    small_chunks();
    write_file(dir.path("big"), random_bytes(64 * kSmallChunk));
    write_file(dir.path("big.trv"), "older file");
    std::vector<int32_t> polled;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        polled.push_back(engine.progress());
        if (polled.back() >= 30)
            engine.abort();
    });
    timer.start();
    EXPECT_EQ(engine.encode(nullptr, &record(dir.path("big"), dir.path("big.trv"))),
              TERVUN_RESULT_ABORTED);
    timer.stop();
    ASSERT_FALSE(polled.empty());
    EXPECT_TRUE(std::is_sorted(polled.begin(), polled.end()));
    EXPECT_GE(polled.back(), 30);
    EXPECT_LT(polled.back(), 100);
    EXPECT_EQ(read_file(dir.path("big.trv")), "older file");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"big", "big.trv"}));
    EXPECT_TRUE(error_text().empty());
}

// A call from another thread while one runs is refused with a text of its own; the running call
// keeps its result and its text. The other thread is started and joined from the events that
// the running call serves, so it meets that call whatever the scheduler does.
TEST_F(EngineApi, ASecondCallWhileOneRunsIsRefused) {
    write_file(dir.path("a"), random_bytes(64 * 1024));
    const std::u16string from = std::filesystem::path(dir.path("missing")).u16string();
    const std::u16string to = std::filesystem::path(dir.path("out")).u16string();
    bool served = false;
    int32_t refused = -1;
    std::u16string refused_text;
    std::u16string running_text = u"not read";
    QTimer::singleShot(0, [&] {
        served = true;
        std::thread([&] {
            TTervunData d{};
            d.SourceFile = from.c_str();
            d.TargetFile = to.c_str();
            d.Passphrase1 = "x";
            d.Passphrase2 = "";
            refused = engine.decode(nullptr, &d);
            refused_text = engine.last_error();
        }).join();
        running_text = engine.last_error();
    });
    const int32_t result = engine.encode(nullptr, &record(dir.path("a"), dir.path("a.trv")));
    ASSERT_TRUE(served) << "the running call served no events";
    EXPECT_EQ(refused, TERVUN_RESULT_INVALID_CALL);
    EXPECT_EQ(refused_text, u"Es läuft bereits eine Ver- oder Entschlüsselung.");
    EXPECT_TRUE(running_text.empty()) << std::string(running_text.begin(), running_text.end());
    EXPECT_EQ(result, TERVUN_RESULT_OK);
    EXPECT_TRUE(error_text().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
    EXPECT_EQ(engine.decode(nullptr, &record(dir.path("a.trv"), dir.path("b"))), TERVUN_RESULT_OK);
}

TEST_F(EngineApi, AbortOutsideACallHasNoEffect) {
    write_file(dir.path("a"), "Inhalt");
    engine.abort();
    EXPECT_EQ(engine.encode(nullptr, &record(dir.path("a"), dir.path("a.trv"))), TERVUN_RESULT_OK);
}

TEST_F(EngineApi, SettingsDialogNeedsAWidgetApplication) {
    TTervunData d{};
    d.EngineParam2 = 5;
    const TTervunData before = d;
    EXPECT_EQ(engine.pref_dialog(nullptr, &d), 0);
    EXPECT_EQ(0, std::memcmp(&d, &before, sizeof d));
    EXPECT_EQ(engine.pref_dialog(nullptr, nullptr), 0);
}

} // namespace
} // namespace tervun_engine

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
