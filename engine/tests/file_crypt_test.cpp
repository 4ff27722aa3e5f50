/*
 * Runs encrypt_file and decrypt_file end to end on real files in a temporary folder. It covers
 * round trips, output size arithmetic, refusals of wrong secrets and of damaged, foreign or
 * unusable files, aborts, signals, write failures and messages that depend on the locale. The
 * FileCrypt fixture keeps the passphrases and matrix as members, and secrets() turns them into a
 * Secrets value on each call, so a test changes them by assigning the members before it calls a
 * helper. The helpers encrypt at the cheapest KDF cost, while decryption is given no cost and must
 * read it from the file. Most tests end by comparing the folder's entries with an exact set, which
 * catches leftover temporaries and partial targets.
 */
#include "file_crypt.h"
#include "standard_matrix.h"
#include "support/locale.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tervun_engine {
namespace {

using testing::random_bytes;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every test that does not pass a chunk size writes with this default, so the size and offset
// arithmetic below uses it too.
constexpr std::size_t kChunk = kDefaultChunkBytes;
// Bytes that each chunk record gains for its authenticator (16 for this libsodium AEAD), so a
// record is kChunk + kAbytes long.
constexpr std::size_t kAbytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
const KdfParams kFastKdf{1, 8}; // the smallest Argon2 cost: keeps the suite fast

// Views the string's own storage with no copy, so the span is valid only while that string lives
// and is not reassigned.
std::span<const uint8_t> bytes_of(const std::string &text) {
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

// Records the progress it is shown; stops the operation once it reaches stop_at.
struct Recorder : Observer {
    // Every percent passed to keep_going, in call order, so tests can check that the sequence is
    // sorted and where it stopped.
    std::vector<int> seen;
    // With the default 101, percent < stop_at holds for every value from 0 to 100, so the
    // operation is never stopped. With 50 the first report of 50 or more returns false, and with 0
    // the very first report of 0 does.
    int stop_at = 101;
    bool keep_going(int percent) override {
        seen.push_back(percent);
        return percent < stop_at;
    }
};

class FileCrypt : public ::testing::Test {
protected:
    // Each test gets its own folder, and dir.entries() lists its top-level names for the leftover
    // checks.
    TempDir dir;
    std::string passphrase1 = "Korrekt Pferd";
    std::string passphrase2 = "Batterie";
    // A copy of the standard matrix that a test may alter, for example by flipping one bit,
    // without touching kStandardMatrix itself.
    std::array<uint8_t, kMatrixBytes> matrix = kStandardMatrix;

    // Built anew on each call from spans over the two passphrase members, so any change a test
    // makes to them takes effect on the next encrypt or decrypt.
    Secrets secrets() const { return {bytes_of(passphrase1), bytes_of(passphrase2), matrix}; }

    // kdf_override replaces the strength-based Argon2 cost with kFastKdf. Tests that need a real,
    // slow derivation call encrypt_file directly with options.strength instead.
    Outcome encrypt(const std::string &source, const std::string &target, Observer &observer,
                    uint32_t chunk = kChunk) {
        EncryptOptions options;
        options.kdf_override = &kFastKdf;
        options.chunk_bytes = chunk;
        return encrypt_file(source, target, secrets(), options, observer);
    }
    // Convenience overload for tests that do not look at the progress: it passes a Recorder that
    // never stops.
    Outcome encrypt(const std::string &source, const std::string &target) {
        Recorder r;
        return encrypt(source, target, r);
    }
    // Unlike encrypt, no KDF parameters are passed here, so decryption depends entirely on what
    // the file's header records.
    Outcome decrypt(const std::string &source, const std::string &target) {
        Recorder r;
        return decrypt_file(source, target, secrets(), r);
    }

    // Source "plain" with size bytes, encrypted to "sealed.trv".
    std::string make_sealed(std::size_t size) {
        write_file(dir.path("plain"), random_bytes(size));
        EXPECT_EQ(encrypt(dir.path("plain"), dir.path("sealed.trv")).status, Status::ok);
        return read_file(dir.path("sealed.trv"));
    }
};

TEST_F(FileCrypt, RoundTripsAtChunkBoundaries) {
    struct Case {
        std::size_t size;
        uint32_t chunk;
    };
    // Sizes around one chunk check the rounding in the record count. Zero checks that an empty
    // file still gets one record.
    const Case cases[] = {
        {0, kChunk},
        {1, kChunk},
        {kChunk - 1, kChunk},
        {kChunk, kChunk},
        {kChunk + 1, kChunk},
        {5 * kChunk + 12345, kChunk},
        // Many more chunks than there are workers and chunks in flight.
        {700 * 1024 + 3, kChunkBytesMin},
        {64 * 1024, kChunkBytesMin},
    };
    // The same names are reused on every pass, so each case overwrites the previous files and the
    // final entries check also proves that no other name appeared.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes in chunks of " << c.chunk);
        const std::string plain = random_bytes(c.size, static_cast<uint32_t>(c.size));
        write_file(dir.path("in"), plain);
        Recorder progress;
        ASSERT_EQ(encrypt(dir.path("in"), dir.path("in.trv"), progress, c.chunk).status,
                  Status::ok);
        // Rounds up, except that an empty file still has one record. For size kChunk + 1 this
        // gives (2 * kChunk) / kChunk = 2 records, so the expected size is kHeaderBytes + kChunk +
        // 1 + 2 * kAbytes. For size 0 it is kHeaderBytes + kAbytes.
        const std::size_t chunks = c.size == 0 ? 1 : (c.size + c.chunk - 1) / c.chunk;
        EXPECT_EQ(std::filesystem::file_size(dir.path("in.trv")),
                  kHeaderBytes + c.size + chunks * kAbytes);
        // Progress must be reported at least once, never go backwards and end at exactly 100,
        // including for the empty file.
        ASSERT_FALSE(progress.seen.empty());
        EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
        EXPECT_EQ(progress.seen.back(), 100);

        Outcome back = decrypt(dir.path("in.trv"), dir.path("out"));
        ASSERT_EQ(back.status, Status::ok) << back.message;
        // A successful Outcome carries no message, so callers can treat any text as a problem to
        // show.
        EXPECT_TRUE(back.message.empty());
        EXPECT_EQ(read_file(dir.path("out")), plain);
        // Encryption must leave its source as it was, and the entries check that follows proves
        // that no temporary survived.
        EXPECT_EQ(read_file(dir.path("in")), plain);
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"in", "in.trv", "out"}));
    }
}

// Both encryptions use the same plaintext and the same secrets, so different output means every
// sealed file carries values of its own. A fixed key with a fixed nonce would give identical bytes
// and fail here.
TEST_F(FileCrypt, SameInputGivesDifferentFilesEachTime) {
    const std::string first = make_sealed(1000);
    ASSERT_EQ(encrypt(dir.path("plain"), dir.path("again.trv")).status, Status::ok);
    EXPECT_NE(read_file(dir.path("again.trv")), first);
}

TEST_F(FileCrypt, OnePassphraseIsEnough) {
    // Cleared before make_sealed and left cleared for decrypt, so the same single passphrase is
    // used both ways.
    passphrase2.clear();
    make_sealed(10);
    ASSERT_EQ(decrypt(dir.path("sealed.trv"), dir.path("out")).status, Status::ok);
    EXPECT_EQ(read_file(dir.path("out")), read_file(dir.path("plain")));
}

TEST_F(FileCrypt, WrongSecretsAreRefused) {
    make_sealed(3000);
    struct Case {
        const char *what;
        std::string p1, p2;
        int matrix_byte; // index of a matrix byte to change, -1 none
    };
    // "split moved" keeps the concatenation of both passphrases identical and moves only the
    // boundary, and "swapped" exchanges them. Both must fail, so the key depends on each
    // passphrase separately and on their order, not on the joined text.
    const Case cases[] = {
        {"first passphrase", "Korrekt pferd", "Batterie", -1},
        {"second passphrase", "Korrekt Pferd", "Batteri", -1},
        {"split moved", "Korrekt PferdB", "atterie", -1},
        {"swapped", "Batterie", "Korrekt Pferd", -1},
        {"matrix", "Korrekt Pferd", "Batterie", 1023},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        passphrase1 = c.p1;
        passphrase2 = c.p2;
        // Reset on every pass so that a matrix altered in one case cannot leak into the next.
        matrix = kStandardMatrix;
        if (c.matrix_byte >= 0)
            matrix[static_cast<std::size_t>(c.matrix_byte)] ^= 1;
        Outcome o = decrypt(dir.path("sealed.trv"), dir.path("out"));
        // A wrong secret must be reported as wrong_key, not as damage, and decrypt must leave no
        // "out" file behind, as the entries check below confirms.
        EXPECT_EQ(o.status, Status::wrong_key);
        EXPECT_NE(o.message.find("Passphrasen oder Matrix"), std::string::npos) << o.message;
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"plain", "sealed.trv"}));
    }
}

// Every kind of damage: a clear failure, the existing target untouched, nothing left behind.
TEST_F(FileCrypt, DamagedFilesAreRefusedAndTheTargetSurvives) {
    struct Case {
        const char *what;
        std::size_t plain_size;
        std::function<void(std::string &)> damage;
        Status expected;
    };
    // Records start right after the fixed-size header. Each full record is one chunk plus its
    // authenticator, so record n starts at first_record + n * record.
    const std::size_t first_record = kHeaderBytes;
    const std::size_t record = kChunk + kAbytes;
    // XOR with 0x40 always changes the byte, so each flip case truly alters the file at that
    // offset.
    auto flip = [](std::size_t at) { return [at](std::string &f) { f[at] ^= 0x40; }; };
    // Exchanges two whole records by offset. This is only meaningful when both are full-length,
    // which is why the swap cases seal exactly 3 * kChunk bytes.
    auto swap = [=](std::size_t a, std::size_t b) {
        return [=](std::string &f) {
            const std::string first = f.substr(first_record + a * record, record);
            f.replace(first_record + a * record, record,
                      f.substr(first_record + b * record, record));
            f.replace(first_record + b * record, record, first);
        };
    };
    // The header cases split into two kinds. Fields checked by their value (format version,
    // reserved field, KDF limits, chunk size, zeros after the nonce prefix) give header_damaged or
    // unsupported_format. Changes to the salt, nonce prefix or header MAC can only show up as a
    // failed MAC check, which cannot tell damage from a wrong secret, so they give wrong_key.
    const Case cases[] = {
        {"magic", 100, flip(0), Status::not_our_file},
        {"format version", 100, flip(8), Status::unsupported_format},
        {"reserved field", 100, flip(14), Status::header_damaged},
        {"memory cost far too high", 100, [](std::string &f) { f[23] = '\x7f'; },
         Status::header_damaged},
        {"more passes than any strength step", 100, [](std::string &f) { f[16] = 5; },
         Status::header_damaged},
        // Would cost seconds and 1 GiB of memory before the MAC could fail.
        {"10 passes over 1 GiB", 100,
         [](std::string &f) { f.replace(16, 8, std::string("\x0a\0\0\0\0\0\x10\0", 8)); },
         Status::header_damaged},
        {"chunk size", 100, flip(27), Status::header_damaged},
        {"salt", 100, flip(40), Status::wrong_key},
        {"nonce prefix", 100, flip(60), Status::wrong_key},
        {"zeros after the nonce prefix", 100, flip(66), Status::header_damaged},
        {"header mac", 100, flip(90), Status::wrong_key},
        {"first chunk", 2 * kChunk + 7, flip(first_record + 5), Status::data_damaged},
        {"last chunk", 2 * kChunk + 7, flip(first_record + 2 * record + 3), Status::data_damaged},
        {"only chunk", 100, flip(first_record), Status::data_damaged},
        {"cut by one byte", 2 * kChunk + 7, [](std::string &f) { f.pop_back(); },
         Status::data_damaged},
        {"cut at a chunk boundary", 2 * kChunk + 7,
         [=](std::string &f) { f.resize(first_record + record); }, Status::data_damaged},
        {"only the header left", 100, [=](std::string &f) { f.resize(first_record); },
         Status::data_damaged},
        {"cut inside the header", 100, [](std::string &f) { f.resize(50); },
         Status::header_damaged},
        {"one byte appended", 100, [](std::string &f) { f += 'x'; }, Status::data_damaged},
        {"bytes after a full last chunk", 2 * kChunk,
         [](std::string &f) { f += std::string(40, '\0'); }, Status::data_damaged},
        {"last chunk dropped", 3 * kChunk,
         [=](std::string &f) { f.resize(first_record + 2 * record); }, Status::data_damaged},
        {"first two chunks swapped", 3 * kChunk, swap(0, 1), Status::data_damaged},
        {"last chunk swapped with the one before", 3 * kChunk, swap(1, 2), Status::data_damaged},
        {"a chunk repeated in place of the next", 3 * kChunk,
         [=](std::string &f) { f.replace(first_record + record, record, f, first_record, record); },
         Status::data_damaged},
    };
    // One sealed file per plaintext size, because each sealing costs a key derivation. Every case
    // then damages its own copy.
    std::map<std::size_t, std::string> sealed_by_size;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto found = sealed_by_size.find(c.plain_size);
        if (found == sealed_by_size.end())
            found = sealed_by_size.emplace(c.plain_size, make_sealed(c.plain_size)).first;
        std::string sealed = found->second;
        c.damage(sealed);
        write_file(dir.path("sealed.trv"), sealed);
        // A target that already exists, so the case can check that a failed decryption never
        // replaces or truncates it.
        write_file(dir.path("old"), "what was there before");
        Outcome o = decrypt(dir.path("sealed.trv"), dir.path("old"));
        EXPECT_EQ(o.status, c.expected) << o.message;
        // Compares the enum's underlying value, so this line depends on the order in which Status
        // lists its values.
        EXPECT_GT(static_cast<int>(o.status), 1);
        EXPECT_FALSE(o.message.empty());
        EXPECT_EQ(read_file(dir.path("old")), "what was there before");
        // Decryption must not alter its source, even a damaged one.
        EXPECT_EQ(read_file(dir.path("sealed.trv")), sealed);
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"old", "plain", "sealed.trv"}));
    }
}

TEST_F(FileCrypt, OtherFilesAreNotOurs) {
    // Empty input and inputs shorter than any header must be classed as foreign, as must longer
    // text or random bytes, and in each case no target may be created.
    for (const std::string &content :
         {std::string(), std::string("TERV"), std::string("Hallo Welt\n"), random_bytes(500)}) {
        write_file(dir.path("other"), content);
        Outcome o = decrypt(dir.path("other"), dir.path("out"));
        EXPECT_EQ(o.status, Status::not_our_file) << o.message;
        EXPECT_NE(o.message.find("keine mit Tervun verschlüsselte Datei"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
    }
}

// Far more chunks than are in flight at once, so that the progress passes half-way before the
// last chunk is read.
TEST_F(FileCrypt, AbortHalfWayLeavesNoTargetAndNoTemporary) {
    // 64 records at the smallest chunk size, so there are many more chunks than are in flight and
    // the progress passes 50 well before the end.
    write_file(dir.path("plain"), random_bytes(64 * kChunkBytesMin));
    Recorder quiet;
    ASSERT_EQ(encrypt(dir.path("plain"), dir.path("sealed.trv"), quiet, kChunkBytesMin).status,
              Status::ok);
    write_file(dir.path("old"), "keep me");
    // The same folder state serves both directions: "plain" and "sealed.trv" are inputs, and "old"
    // is the target that must survive.
    for (bool encrypting : {true, false}) {
        SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
        Recorder stopper;
        stopper.stop_at = 50;
        Outcome o = encrypting
                        ? encrypt(dir.path("plain"), dir.path("old"), stopper, kChunkBytesMin)
                        : decrypt_file(dir.path("sealed.trv"), dir.path("old"), secrets(), stopper);
        EXPECT_EQ(o.status, Status::aborted);
        EXPECT_TRUE(o.message.empty());
        // Stopped at the first report of 50 or more, and before 100, so the abort happened
        // mid-stream with output already under way.
        EXPECT_GE(stopper.seen.back(), 50);
        EXPECT_LT(stopper.seen.back(), 100);
        EXPECT_EQ(read_file(dir.path("old")), "keep me");
        EXPECT_EQ(dir.entries(), (std::set<std::string>{"old", "plain", "sealed.trv"}));
    }
}

// Killed by any signal in the middle of a file: no partial file under any name, the target intact.
TEST_F(FileCrypt, KilledMidFileLeavesNoTraceAndTheTargetIntact) {
    // Sixteen default-size chunks, so that a quarter of the progress leaves part of the output
    // written when the signal arrives.
    make_sealed(16 * kChunk);
    write_file(dir.path("old"), "keep me");
    const std::set<std::string> before = dir.entries();
    // Each signal is tried in both directions, in a child process of its own, so the test process
    // itself survives the kill.
    for (int sig : {SIGKILL, SIGTERM, SIGHUP}) {
        for (bool encrypting : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (encrypting ? ", encrypt" : ", decrypt"));
            // The child writes one byte to this pipe when it reaches the point to be killed, and
            // the parent blocks reading it.
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(ready[0]);
                // Restores the default action and unblocks every signal, so a handler or mask
                // inherited from the test runner cannot stop sig from killing the child.
                std::signal(sig, SIG_DFL);
                sigset_t all;
                sigfillset(&all);
                sigprocmask(SIG_UNBLOCK, &all, nullptr);
                // Stops a quarter of the way through, with part of the output written.
                struct Halfway : Observer {
                    int fd = -1;
                    bool keep_going(int percent) override {
                        // From 25 percent on, the child reports and then sleeps in pause()
                        // forever, so it stays mid-file until the parent's signal ends it. If the
                        // write fails it just carries on.
                        if (percent >= 25) {
                            const char c = 1;
                            if (::write(fd, &c, 1) == 1)
                                for (;;)
                                    pause();
                        }
                        return true;
                    }
                } halfway;
                halfway.fd = ready[1];
                if (encrypting)
                    encrypt(dir.path("plain"), dir.path("old"), halfway);
                else
                    decrypt_file(dir.path("sealed.trv"), dir.path("old"), secrets(), halfway);
                // _exit skips atexit handlers and stdio flushing, so a child that finishes early
                // does not run the test framework's shutdown a second time.
                _exit(0);
            }
            ::close(ready[1]);
            char c = 0;
            const bool reached = ::read(ready[0], &c, 1) == 1;
            ::close(ready[0]);
            ::kill(child, reached ? sig : SIGKILL);
            int status = 0;
            // The child is reaped before any ASSERT can return early, so no zombie is left behind.
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(reached) << "the child ended before it was half-way";
            // The child must have died of exactly this signal, not of another cause or by exiting,
            // so the file checks apply to a real kill mid-write.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
            EXPECT_EQ(read_file(dir.path("old")), "keep me");
            // Compares with the folder as it was before the loop, so any temporary the killed
            // child created under any name shows up as an extra entry.
            EXPECT_EQ(dir.entries(), before);
        }
    }
}

// The source loses its end while it is read: a clear failure, never a shorter file as success.
TEST_F(FileCrypt, ASourceCutWhileReadIsRefused) {
    write_file(dir.path("plain"), random_bytes(64 * kChunkBytesMin));
    write_file(dir.path("old"), "keep me");
    struct Cutter : Observer {
        std::string path;
        // Runs at every progress report. From the first report on, the source holds only two small
        // chunks, fewer bytes than the operation will want to read.
        bool keep_going(int) override {
            std::filesystem::resize_file(path, 2 * kChunkBytesMin);
            return true;
        }
    } cutter;
    cutter.path = dir.path("plain");
    Outcome o = encrypt(dir.path("plain"), dir.path("old"), cutter, kChunkBytesMin);
    EXPECT_EQ(o.status, Status::source_error);
    // The refusal must be a source_error that says the source was shortened, never a successful
    // but shorter sealed file.
    EXPECT_NE(o.message.find("verkürzt"), std::string::npos) << o.message;
    EXPECT_EQ(read_file(dir.path("old")), "keep me");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"old", "plain"}));
}

// Argon2 takes its time; meanwhile nothing of the output exists yet.
TEST_F(FileCrypt, NothingIsCreatedBeforeTheKeyIsDerived) {
    write_file(dir.path("plain"), "abc");
    EncryptOptions options;
    // No kdf_override, so the real cost for strength 1 applies and the derivation lasts long
    // enough to produce reports of 0 while it runs.
    options.strength = 1; // long enough to be asked during the derivation
    Recorder r;
    ASSERT_EQ(encrypt_file(dir.path("plain"), dir.path("s.trv"), secrets(), options, r).status,
              Status::ok);
    const std::set<std::string> before = dir.entries();
    struct Watcher : Observer {
        const TempDir *dir = nullptr;
        std::vector<std::set<std::string>> seen; // the folder at each call during the derivation
        bool keep_going(int percent) override {
            // Reports of 0 are taken as falling within the key derivation, and at each one the
            // folder must still match its earlier listing.
            if (percent == 0)
                seen.push_back(dir->entries());
            return true;
        }
    };
    for (bool encrypting : {true, false}) {
        SCOPED_TRACE(encrypting ? "encrypt" : "decrypt");
        Watcher watcher;
        watcher.dir = &dir;
        Outcome o =
            encrypting
                ? encrypt_file(dir.path("plain"), dir.path("new"), secrets(), options, watcher)
                : decrypt_file(dir.path("s.trv"), dir.path("new"), secrets(), watcher);
        ASSERT_EQ(o.status, Status::ok) << o.message;
        ASSERT_FALSE(watcher.seen.empty());
        for (const auto &entries : watcher.seen)
            EXPECT_EQ(entries, before);
        // Removed so that the decrypt pass finds the same folder listing as the encrypt pass did.
        std::filesystem::remove(dir.path("new"));
    }
}

TEST_F(FileCrypt, WrittenFilesAreForTheOwnerOnlyWhateverTheUmask) {
    // With umask 0 nothing masks permission bits, so 0600 on the results can only come from the
    // code choosing it.
    const mode_t saved = umask(0);
    write_file(dir.path("plain"), "data");
    write_file(dir.path("old"), "old");
    ::chmod(dir.path("old").c_str(), 0666);
    const Outcome e = encrypt(dir.path("plain"), dir.path("new.trv"));
    const Outcome d = decrypt(dir.path("new.trv"), dir.path("old"));
    // Restored before any ASSERT can return, so a failure here cannot leave umask 0 for later
    // tests.
    umask(saved);
    ASSERT_EQ(e.status, Status::ok) << e.message;
    ASSERT_EQ(d.status, Status::ok) << d.message;
    for (const char *name : {"new.trv", "old"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.path(name).c_str(), &st), 0);
        // 07777 keeps the setuid, setgid and sticky bits in the comparison as well as the nine
        // permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(read_file(dir.path("old")), "data");
}

TEST_F(FileCrypt, AbortWhileTheKeyIsDerived) {
    write_file(dir.path("plain"), "abc");
    Recorder stopper;
    // The first report is 0, and 0 < 0 is false, so the operation is stopped at the very first
    // report, during the derivation.
    stopper.stop_at = 0;
    EncryptOptions options;
    options.strength = 1; // long enough to be asked during the derivation
    Outcome o = encrypt_file(dir.path("plain"), dir.path("out"), secrets(), options, stopper);
    EXPECT_EQ(o.status, Status::aborted);
    EXPECT_EQ(stopper.seen.front(), 0);
    // Stopping during the derivation must leave no output, not even an empty or temporary file.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"plain"}));
}

// The source must be recognised as the target whether the path goes through "..", through ".", a
// symbolic link or a hard link, so the check must compare the files themselves rather than the
// path strings.
TEST_F(FileCrypt, SourceAsTargetIsRefusedUnderEverySpelling) {
    std::filesystem::create_directory(dir.path("sub"));
    make_sealed(2000);
    std::filesystem::create_symlink(dir.path("plain"), dir.path("link"));
    std::filesystem::create_hard_link(dir.path("plain"), dir.path("hard"));
    const std::string original = read_file(dir.path("plain"));
    const std::string sealed = read_file(dir.path("sealed.trv"));
    for (const std::string &target : {dir.path("plain"), dir.path("sub/../plain"),
                                      dir.path("./plain"), dir.path("link"), dir.path("hard")}) {
        SCOPED_TRACE(target);
        Outcome o = encrypt(dir.path("plain"), target);
        EXPECT_EQ(o.status, Status::same_file);
        EXPECT_NE(o.message.find("dieselbe Datei"), std::string::npos);
        EXPECT_EQ(read_file(dir.path("plain")), original);
    }
    // The same holds for decryption: sealed.trv reached through sub/.. must not be overwritten by
    // its own plaintext.
    Outcome o = decrypt(dir.path("sealed.trv"), dir.path("sub/../sealed.trv"));
    EXPECT_EQ(o.status, Status::same_file);
    EXPECT_EQ(read_file(dir.path("sealed.trv")), sealed);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"hard", "link", "plain", "sealed.trv", "sub"}));
    // Where letter case tells names apart, another spelling is another file.
    write_file(dir.path("PLAIN"), "other");
    // Assumes the temporary folder's filesystem tells letter case apart, so PLAIN is another file
    // and gets replaced.
    EXPECT_EQ(encrypt(dir.path("plain"), dir.path("PLAIN")).status, Status::ok);
    EXPECT_EQ(read_file(dir.path("plain")), original);
}

// The refusals a user meets read in the language of the default locale, and only in it.
TEST_F(FileCrypt, RefusalsSpeakTheLanguageOfTheLocale) {
    make_sealed(10);
    write_file(dir.path("other"), "not ours");
    // Clears both passphrases for the duration of run, so a case can test refusals that need no
    // passphrase at all.
    const auto without_passphrases = [this](const std::function<Outcome()> &run) {
        const std::string kept = passphrase1;
        passphrase1.clear();
        passphrase2.clear();
        Outcome o = run();
        passphrase1 = kept;
        return o;
    };
    struct Case {
        const char *what;
        std::function<Outcome()> run;
        const char *german;
        const char *english;
    };
    const std::vector<Case> cases = {
        {"missing source", [&] { return encrypt(dir.path("none"), dir.path("x.trv")); },
         "Die Quelldatei „", "The source file “"},
        {"same file", [&] { return encrypt(dir.path("plain"), dir.path("plain")); },
         "dieselbe Datei", "are the same file"},
        {"target folder missing",
         [&] { return encrypt(dir.path("plain"), dir.path("nowhere/x.trv")); }, "existiert nicht",
         "does not exist"},
        {"not ours", [&] { return decrypt(dir.path("other"), dir.path("y")); },
         "keine mit Tervun verschlüsselte Datei", "is not a file encrypted by Tervun"},
        {"no passphrase to encrypt",
         [&] {
             return without_passphrases(
                 [&] { return encrypt(dir.path("plain"), dir.path("x.trv")); });
         },
         "Zum Verschlüsseln ist eine Passphrase nötig", "Encrypting needs a passphrase"},
        {"no passphrase to decrypt",
         [&] {
             return without_passphrases(
                 [&] { return decrypt(dir.path("sealed.trv"), dir.path("y")); });
         },
         "mit der die Datei verschlüsselt wurde", "the file was encrypted with"},
        {"wrong passphrase",
         [&] {
             const std::string kept = passphrase1;
             passphrase1 = "falsch";
             Outcome o = decrypt(dir.path("sealed.trv"), dir.path("y"));
             passphrase1 = kept;
             return o;
         },
         "Passphrasen oder Matrix sind falsch", "the passphrases or the matrix are wrong"},
    };
    // Each case runs once under a German and once under an English locale, and only the text that
    // matches that locale may appear.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            testing::ScopedLocale german(QLocale::German);
            const Outcome o = c.run();
            EXPECT_NE(o.message.find(c.german), std::string::npos) << o.message;
        }
        testing::ScopedLocale english(QLocale::English);
        const Outcome o = c.run();
        EXPECT_NE(o.message.find(c.english), std::string::npos) << o.message;
        // The English message must contain none of these German words or characters, so no German
        // part can survive in an otherwise English text.
        for (const char *german_word : {"Datei ", " ist ", "„", "ä", "ö", "ü", "Bitte"})
            EXPECT_EQ(o.message.find(german_word), std::string::npos) << o.message;
    }
    // None of the cases may create its output, including the passphrase-less encryption to x.trv
    // and the refused decryptions to y.
    EXPECT_FALSE(std::filesystem::exists(dir.path("y")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.trv")));
}

TEST_F(FileCrypt, EmptyPassphrasesAreRefused) {
    make_sealed(10);
    passphrase1.clear();
    passphrase2.clear();
    Outcome e = encrypt(dir.path("plain"), dir.path("new.trv"));
    EXPECT_EQ(e.status, Status::no_passphrase);
    // The encrypt refusal must mention "Einstellungen", and both directions must refuse before any
    // output is created.
    EXPECT_NE(e.message.find("Einstellungen"), std::string::npos);
    Outcome d = decrypt(dir.path("sealed.trv"), dir.path("out"));
    EXPECT_EQ(d.status, Status::no_passphrase);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"plain", "sealed.trv"}));
}

TEST_F(FileCrypt, UnusableSourcesAreRefused) {
    std::filesystem::create_directory(dir.path("folder"));
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    // Empty path, a missing file, a folder and a FIFO must each be refused as a source_error
    // before "out" comes into being.
    for (const std::string &source :
         {std::string(), dir.path("missing"), dir.path("folder"), dir.path("fifo")}) {
        SCOPED_TRACE(source);
        Outcome o = encrypt(source, dir.path("out"));
        EXPECT_EQ(o.status, Status::source_error);
        EXPECT_FALSE(o.message.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
    }
}

TEST_F(FileCrypt, UnusableTargetsAreRefused) {
    write_file(dir.path("plain"), "data");
    std::filesystem::create_directory(dir.path("folder"));
    write_file(dir.path("file"), "x");
    // Empty path, a path below a regular file, a missing folder, an existing folder with and
    // without a trailing slash, and a device file must each be refused as a target_error.
    for (const std::string &target :
         {std::string(), dir.path("file/out"), dir.path("missing/out"), dir.path("folder"),
          dir.path("folder/"), std::string("/dev/null")}) {
        SCOPED_TRACE(target);
        Outcome o = encrypt(dir.path("plain"), target);
        EXPECT_EQ(o.status, Status::target_error) << o.message;
        EXPECT_FALSE(o.message.empty());
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"file", "folder", "plain"}));
    EXPECT_EQ(read_file(dir.path("file")), "x");
}

TEST_F(FileCrypt, MissingPermissionsAreRefused) {
    // root ignores the permission bits set below, so the refusals could not occur.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which reads and writes regardless of permissions";
    write_file(dir.path("plain"), "data");
    std::filesystem::create_directory(dir.path("locked"));
    // Read and execute without write: the folder can be listed and entered, but nothing can be
    // created in it.
    std::filesystem::permissions(dir.path("locked"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    Outcome o = encrypt(dir.path("plain"), dir.path("locked/out"));
    EXPECT_EQ(o.status, Status::target_error);
    EXPECT_NE(o.message.find("Keine Berechtigung"), std::string::npos) << o.message;

    write_file(dir.path("secret"), "data");
    // With no permissions at all the owner cannot open the source, which must give a source_error
    // that names the missing permission.
    std::filesystem::permissions(dir.path("secret"), std::filesystem::perms::none);
    o = encrypt(dir.path("secret"), dir.path("out"));
    EXPECT_EQ(o.status, Status::source_error);
    EXPECT_NE(o.message.find("kann nicht gelesen werden (Keine Berechtigung)"), std::string::npos)
        << o.message;
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"locked", "plain", "secret"}));
}

// A write that fails part-way (here: the file size limit) leaves the old target as it was.
TEST_F(FileCrypt, WriteFailureLeavesNothingBehind) {
    write_file(dir.path("plain"), random_bytes(4 * kChunk));
    write_file(dir.path("old"), "old contents");
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process, and that error is what has to be reported.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Two chunks is less than the sealed output of four chunks, so the write fails part-way
    // through the new file.
    small.rlim_cur = 2 * kChunk;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Outcome o = encrypt(dir.path("plain"), dir.path("old"));
    // Restored before any EXPECT so that later tests run without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(o.status, Status::write_error);
    EXPECT_NE(o.message.find("(Die Datei ist zu groß)"), std::string::npos) << o.message;
    EXPECT_EQ(read_file(dir.path("old")), "old contents");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"old", "plain"}));
}

// A real full disk: a small tmpfs in a mount namespace of this test process's own.
TEST_F(FileCrypt, FullDiskLeavesNothingBehind) {
    const std::string small = dir.path("small");
    std::filesystem::create_directory(small);
    // The step and its errno: a missing capability (EPERM) is not a root that is no mount
    // point (EINVAL, as in a chroot).
    const char *step = nullptr;
    // Unshares the mount namespace so the tmpfs is visible only to this process.
    if (unshare(CLONE_NEWNS) != 0)
        step = "unshare";
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        step = "making / private";
    else if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        step = "mount";
    // Missing rights or a root that is no mount point skip the test rather than fail it, and the
    // message names the step that failed and its errno.
    if (step != nullptr)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << step << ": " << std::strerror(errno)
                     << ")";
    write_file(dir.path("plain"), random_bytes(3 * kChunk));
    write_file(small + "/old.trv", "old contents");
    Outcome o = encrypt(dir.path("plain"), small + "/old.trv");
    EXPECT_EQ(o.status, Status::disk_full);
    EXPECT_NE(o.message.find("nicht genug Platz"), std::string::npos) << o.message;
    EXPECT_EQ(read_file(small + "/old.trv"), "old contents");
    std::set<std::string> left;
    for (auto &entry : std::filesystem::directory_iterator(small))
        left.insert(entry.path().filename().string());
    // Only the old target may remain on the tmpfs, so whatever was written before the disk filled
    // up must be gone again.
    EXPECT_EQ(left, (std::set<std::string>{"old.trv"}));
    // Detaches lazily, so the unmount succeeds even while something in it is still in use.
    umount2(small.c_str(), MNT_DETACH);
}

TEST_F(FileCrypt, SuccessReplacesAnExistingTarget) {
    make_sealed(5000);
    write_file(dir.path("out"), "stale");
    // An existing target is replaced by the decrypted content, not appended to or left as it was.
    ASSERT_EQ(decrypt(dir.path("sealed.trv"), dir.path("out")).status, Status::ok);
    EXPECT_EQ(read_file(dir.path("out")), read_file(dir.path("plain")));
}

// Decryption runs at the fixture's defaults, yet it must succeed, which it can only do if it uses
// the strength and KDF parameters recorded in the header.
TEST_F(FileCrypt, ParametersAreTakenFromTheFile) {
    // Written at strength 1, read back while the caller's default is another strength.
    write_file(dir.path("plain"), "x");
    EncryptOptions options;
    options.strength = 1;
    Recorder r;
    ASSERT_EQ(encrypt_file(dir.path("plain"), dir.path("s.trv"), secrets(), options, r).status,
              Status::ok);
    const std::string sealed = read_file(dir.path("s.trv"));
    FileHeader header;
    ASSERT_EQ(parse_header(bytes_of(sealed), header), HeaderCheck::ok);
    EXPECT_EQ(header.kdf, kdf_params_for_strength(1));
    EXPECT_EQ(header.strength, 1);
    ASSERT_EQ(decrypt(dir.path("s.trv"), dir.path("out")).status, Status::ok);
    EXPECT_EQ(read_file(dir.path("out")), "x");
}

// Files of every earlier version of the format, and of this one, stay readable; damage to them
// is still found. The fixtures hold 2600 bytes in chunks of 1 KiB.
TEST_F(FileCrypt, ReadsFilesOfEveryFormatVersion) {
    passphrase1 = "Goldene Regel";
    passphrase2 = "zweite Zeile";
    const std::string plain = read_file(TERVUN_ENGINE_TEST_DATA "/three_chunks.txt");
    struct Fixture {
        const char *file;
        std::size_t record; // a chunk with its authenticator
    };
    // Format 1 records are one byte longer than format 2 records, so each fixture brings its own
    // record length for the damage offsets.
    for (const Fixture &fixture : {Fixture{"format1_three_chunks.trv", kChunkBytesMin + 17},
                                   Fixture{"format2_three_chunks.trv", kChunkBytesMin + 16}}) {
        SCOPED_TRACE(fixture.file);
        const std::string sealed =
            read_file(std::string(TERVUN_ENGINE_TEST_DATA "/") + fixture.file);
        write_file(dir.path("sealed.trv"), sealed);
        Outcome o = decrypt(dir.path("sealed.trv"), dir.path("plain.txt"));
        ASSERT_EQ(o.status, Status::ok) << o.message;
        EXPECT_EQ(read_file(dir.path("plain.txt")), plain);

        const std::size_t r = fixture.record;
        const std::size_t h = kHeaderBytes;
        struct Damage {
            const char *what;
            std::function<void(std::string &)> apply;
        };
        // Offsets assume three records after a header of kHeaderBytes: "chunks swapped" exchanges
        // the first two, and h + 2 * r drops the third.
        const Damage damages[] = {
            {"chunks swapped",
             [=](std::string &f) {
                 const std::string first = f.substr(h, r);
                 f.replace(h, r, f.substr(h + r, r));
                 f.replace(h + r, r, first);
             }},
            {"last chunk dropped", [=](std::string &f) { f.resize(h + 2 * r); }},
            {"cut by one byte", [](std::string &f) { f.pop_back(); }},
            {"one byte appended", [](std::string &f) { f += 'x'; }},
            {"byte changed", [=](std::string &f) { f[h + r + 10] ^= 1; }},
        };
        for (const Damage &d : damages) {
            SCOPED_TRACE(d.what);
            std::string damaged = sealed;
            d.apply(damaged);
            write_file(dir.path("sealed.trv"), damaged);
            // A target that exists before each damaged decryption, so the check below proves a
            // refusal never touches it.
            write_file(dir.path("plain.txt"), "old");
            EXPECT_EQ(decrypt(dir.path("sealed.trv"), dir.path("plain.txt")).status,
                      Status::data_damaged);
            EXPECT_EQ(read_file(dir.path("plain.txt")), "old");
        }
        // Removed so that the final entries check sees only sealed.trv.
        std::filesystem::remove(dir.path("plain.txt"));
    }
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"sealed.trv"}));
}

// Format 1 marks its end in the stream: bytes after a full last chunk are named as such.
TEST_F(FileCrypt, BytesAfterTheEndOfAFormatOneFile) {
    passphrase1 = "Goldene Regel";
    passphrase2 = "zweite Zeile";
    // Two full chunks at the smallest size, so the format 1 end marker falls on a record boundary
    // with nothing after it.
    std::string sealed = read_file(TERVUN_ENGINE_TEST_DATA "/format1_two_full_chunks.trv");
    write_file(dir.path("sealed.trv"), sealed);
    ASSERT_EQ(decrypt(dir.path("sealed.trv"), dir.path("out")).status, Status::ok);
    EXPECT_EQ(read_file(dir.path("out")),
              read_file(TERVUN_ENGINE_TEST_DATA "/three_chunks.txt").substr(0, 2 * kChunkBytesMin));
    // Ten trailing bytes after the marked end must be refused with a message that says that
    // further bytes follow.
    write_file(dir.path("sealed.trv"), sealed + "0123456789");
    Outcome o = decrypt(dir.path("sealed.trv"), dir.path("out"));
    EXPECT_EQ(o.status, Status::data_damaged);
    EXPECT_NE(o.message.find("folgen weitere Bytes"), std::string::npos) << o.message;
    // The refused decryption leaves the output of the earlier successful one unchanged.
    EXPECT_EQ(read_file(dir.path("out")),
              read_file(TERVUN_ENGINE_TEST_DATA "/three_chunks.txt").substr(0, 2 * kChunkBytesMin));
}

} // namespace
} // namespace tervun_engine
