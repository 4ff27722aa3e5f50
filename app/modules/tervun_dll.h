// The crypt engine binding and the engine record. No widgets: the window handle handed to
// the engine is opaque here.
#pragma once

#include "modules/entry_point.h"
#include "modules/module_state.h"
#include "platform/dynamic_library.h"
#include "tervun_data.h"

#include <array>
#include <cstdint>
#include <string>

namespace tervun_dll {

// The engine's file name in the program's folder (ModuleDir).
std::string EngineFileName();

// The loaded engine; closed while none is loaded.
extern platform::DynamicLibrary TRVDllHandle;
// 0 not loaded, 1 the loader refused the file, 2 an entry point is missing or the version
// was rejected, 3 ready. Only state 3 lets anything call the engine.
extern uint8_t TRVDllState;

// The engine's exports; null while not resolved. Callers test TRVDllState, never these.
extern TTervunEncode TervunEncode;
extern TTervunDecode TervunDecode;
extern TTervunGetProgress TervunGetProgress;
extern TTervunAbort TervunAbort;
extern TTervunGetMatrix TervunGetMatrix;
extern TTervunLastErrorMSG TervunLastErrorMSG;
extern TTervunGetVersion TervunGetVersion;
extern TTervunPrefDialog TervunPrefDialog;

// Frees any engine loaded before, then loads the module at the full path FileName (null: the
// engine file in the program's folder) and resolves all eight entry points. Returns the new
// TRVDllState.
uint8_t LoadTRVDll(const char *FileName);
// The eight exports with their slots, in the order LoadTRVDll resolves them.
extern const std::array<TEntryPoint, 8> TRVEntryPoints;
// Frees the loaded engine, if any: state 0 and all entry points null. Nothing happens (the
// state stays) when none is loaded.
void UnloadTRVDll();

// The fields of the engine record as a crypt frame keeps it; owns its texts. Starts zeroed.
struct TTervunDataFields {
    std::u16string SourceFile;
    std::u16string TargetFile;
    std::string Passphrase1;
    std::string Passphrase2;
    std::u16string MatrixName;
    int32_t CipherRounds = 0;
    int32_t MatrixSize = 0;
    int32_t EngineParam1 = 0;
    int32_t UseMMX = 0;
    int32_t EngineParam2 = 0;
    std::array<uint8_t, TRV_MATRIX_BYTES_MAX> Matrix{};

    bool operator==(const TTervunDataFields &) const = default;
};

// The engine record. The passphrases and the key matrix do not outlive it in memory: an
// assignment wipes what it replaces, and so does the end of the record.
struct TTervunDataPAS : TTervunDataFields {
    TTervunDataPAS() = default;
    TTervunDataPAS(const TTervunDataPAS &) = default;
    TTervunDataPAS &operator=(const TTervunDataPAS &Other);
    ~TTervunDataPAS();
    void WipeSecrets();
};

// Before encode and decode: every field of Data from Record. Empty texts become the address
// of a shared empty string, never null; the reserved bytes are left alone. Data points into
// Record's texts and is valid while they stay unchanged.
void RefreshEngineData(TTervunData &Data, const TTervunDataPAS &Record);
// Before the settings dialog (and each message cipher call): only Passphrase1, Passphrase2,
// MatrixName, CipherRounds, MatrixSize, UseMMX, EngineParam2 and Matrix. SourceFile,
// TargetFile and EngineParam1 keep what the last full refresh left.
void RefreshEngineSettings(TTervunData &Data, const TTervunDataPAS &Record);
// After the settings dialog: the same eight fields from Data into Record, texts copied up to
// their first zero (a null address gives an empty text).
void CopyBackEngineSettings(TTervunDataPAS &Record, const TTervunData &Data);
// The defaults of a record when the main window is first shown: in state 3 the engine fills
// Matrix and MatrixName is "Standard Matrix"; otherwise Matrix is left as it was and
// MatrixName is empty.
void SetEngineDefaults(TTervunDataPAS &Record);

} // namespace tervun_dll
