// The eight entry points of tervun.so: thin wrappers over the widget-free file crypt and the
// settings dialog. They run on the caller's thread (the file crypt has worker threads of its
// own); only TervunGetProgress and TervunAbort arrive during a running encode or decode, from the
// events served while it works.
#include "engine_language.h"
#include "file_crypt.h"
#include "pref_dialog.h"
#include "settings_values.h"
#include "standard_matrix.h"
#include "text_convert.h"

#include <tervun_data.h>

#include <QApplication>

#include <atomic>
#include <cstring>
#include <type_traits>

#define TERVUN_EXPORT __attribute__((visibility("default")))

extern "C" {
TERVUN_EXPORT int32_t TervunEncode(TRVWindowHandle window, TTervunData *data);
TERVUN_EXPORT int32_t TervunDecode(TRVWindowHandle window, TTervunData *data);
TERVUN_EXPORT int32_t TervunGetProgress(void);
TERVUN_EXPORT int32_t TervunAbort(void);
TERVUN_EXPORT int32_t TervunGetMatrix(uint8_t *matrix1024);
TERVUN_EXPORT const char16_t *TervunLastErrorMSG(void);
TERVUN_EXPORT int32_t TervunGetVersion(uint32_t *version3);
TERVUN_EXPORT int32_t TervunPrefDialog(TRVWindowHandle window, TTervunData *data);
}

static_assert(std::is_same_v<decltype(&TervunEncode), TTervunEncode>);
static_assert(std::is_same_v<decltype(&TervunDecode), TTervunDecode>);
static_assert(std::is_same_v<decltype(&TervunGetProgress), TTervunGetProgress>);
static_assert(std::is_same_v<decltype(&TervunAbort), TTervunAbort>);
static_assert(std::is_same_v<decltype(&TervunGetMatrix), TTervunGetMatrix>);
static_assert(std::is_same_v<decltype(&TervunLastErrorMSG), TTervunLastErrorMSG>);
static_assert(std::is_same_v<decltype(&TervunGetVersion), TTervunGetVersion>);
static_assert(std::is_same_v<decltype(&TervunPrefDialog), TTervunPrefDialog>);

namespace {

#ifdef TERVUN_TEST_HOOKS
uint32_t test_chunk_bytes = 0; // 0: the default of EncryptOptions
#endif

using namespace tervun_engine;

constexpr uint32_t kVersion[3] = {TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR,
                                  TERVUN_VERSION_RELEASE};

struct EngineState {
    std::atomic<int32_t> progress{0};
    std::atomic<bool> abort_requested{false};
    std::atomic<bool> busy{false};
    // Written only by the call that holds `busy`.
    std::u16string last_error;
    SettingsTextStore settings_texts;
};

EngineState &state() {
    static EngineState s;
    return s;
}

// A call refused because another one runs keeps its text on its own thread, away from the
// running call's text.
thread_local bool refused_last = false;
thread_local std::u16string refused_text;

// One operation or dialog at a time, whichever thread asks.
class BusyGuard {
public:
    BusyGuard() : held_(!state().busy.exchange(true, std::memory_order_acquire)) {}
    ~BusyGuard() {
        if (held_)
            state().busy.store(false, std::memory_order_release);
    }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;
    bool held() const { return held_; }

private:
    bool held_;
};

// Serves the host's event loop after every chunk, so its timer and abort button act.
class EventServingObserver : public Observer {
public:
    bool keep_going(int percent) override {
        state().progress = percent;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        return !state().abort_requested;
    }
};

std::span<const uint8_t> passphrase(const char *text) {
    if (!text)
        return {};
    return {reinterpret_cast<const uint8_t *>(text), std::strlen(text)};
}

int32_t finish(const Outcome &outcome) {
    EngineState &s = state();
    s.last_error = utf8_to_utf16(outcome.message);
    refused_last = false;
    if (outcome.status == Status::ok)
        s.progress = 100;
    return static_cast<int32_t>(outcome.status);
}

int32_t run_file_operation(bool encrypt, TTervunData *data) {
    EngineState &s = state();
    const BusyGuard guard;
    if (!guard.held()) {
        // The running call keeps its progress and its text.
        refused_last = true;
        refused_text = utf8_to_utf16(say(Sentence::already_running));
        return static_cast<int32_t>(Status::invalid_call);
    }
    refused_last = false;
    s.progress = 0;
    s.abort_requested = false;
    s.last_error.clear();

    if (!data || !data->SourceFile || !data->TargetFile)
        return finish({Status::invalid_call, say(Sentence::invalid_call)});
    const auto source = utf16_to_utf8(u16_view(data->SourceFile));
    if (!source)
        return finish({Status::source_error, say(Sentence::source_name_characters)});
    const auto target = utf16_to_utf8(u16_view(data->TargetFile));
    if (!target)
        return finish({Status::target_error, say(Sentence::target_name_characters)});

    const Secrets secrets{passphrase(data->Passphrase1), passphrase(data->Passphrase2),
                          std::span<const uint8_t, kMatrixBytes>(data->Matrix, kMatrixBytes)};
    EventServingObserver observer;
    if (encrypt) {
        EncryptOptions options;
        options.strength = data->EngineParam2;
#ifdef TERVUN_TEST_HOOKS
        if (test_chunk_bytes != 0)
            options.chunk_bytes = test_chunk_bytes;
#endif
        return finish(encrypt_file(*source, *target, secrets, options, observer));
    }
    return finish(decrypt_file(*source, *target, secrets, observer));
}

} // namespace

#ifdef TERVUN_TEST_HOOKS
extern "C" __attribute__((visibility("default"))) void TervunTestSetChunkBytes(uint32_t bytes) {
    test_chunk_bytes = bytes;
}

// The words the messages give for a system error number, in the language of the moment, so
// that the program's tests can hold them to the program's own; valid until the next call.
extern "C" __attribute__((visibility("default"))) const char16_t *
TervunTestSystemErrorReason(int32_t error) {
    static std::u16string reason;
    reason = utf8_to_utf16(system_error_reason(error));
    return reason.c_str();
}
#endif

int32_t TervunEncode(TRVWindowHandle, TTervunData *data) {
    return run_file_operation(true, data);
}

int32_t TervunDecode(TRVWindowHandle, TTervunData *data) {
    return run_file_operation(false, data);
}

int32_t TervunGetProgress(void) {
    return state().progress;
}

int32_t TervunAbort(void) {
    if (state().busy)
        state().abort_requested = true;
    return 0;
}

int32_t TervunGetMatrix(uint8_t *matrix1024) {
    if (matrix1024)
        std::memcpy(matrix1024, kStandardMatrix.data(), kMatrixBytes);
    return 0;
}

const char16_t *TervunLastErrorMSG(void) {
    return refused_last ? refused_text.c_str() : state().last_error.c_str();
}

int32_t TervunGetVersion(uint32_t *version3) {
    if (version3)
        std::memcpy(version3, kVersion, sizeof kVersion);
    return 0;
}

// 1 when OK wrote the settings fields, 0 when nothing changed.
int32_t TervunPrefDialog(TRVWindowHandle window, TTervunData *data) {
    if (!data || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    const BusyGuard guard;
    if (!guard.held())
        return 0;
    return run_pref_dialog(static_cast<QWidget *>(window), *data, state().settings_texts) ? 1 : 0;
}
