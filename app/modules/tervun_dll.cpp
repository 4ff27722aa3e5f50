/*
 * Binds the encryption engine module and moves settings between two forms. The program's record
 * owns its texts and wipes its secrets. The engine's plain structure only points into that record.
 * RefreshEngineData and RefreshEngineSettings fill the structure from the record, and
 * CopyBackEngineSettings copies its settings back into the record. SetEngineDefaults takes the
 * matrix and name from the engine only when it is Ready.
 */
#include "modules/tervun_dll.h"

#include "logic/app_dir.h"
#include "logic/secure_wipe.h"
#include "platform/file_names.h"

#include <cstring>

namespace tervun_dll {

platform::DynamicLibrary TRVDllHandle;
uint8_t TRVDllState = module_state::NotLoaded;

TTervunEncode TervunEncode = nullptr;
TTervunDecode TervunDecode = nullptr;
TTervunGetProgress TervunGetProgress = nullptr;
TTervunAbort TervunAbort = nullptr;
TTervunGetMatrix TervunGetMatrix = nullptr;
TTervunLastErrorMSG TervunLastErrorMSG = nullptr;
TTervunGetVersion TervunGetVersion = nullptr;
TTervunPrefDialog TervunPrefDialog = nullptr;

namespace {

// Static zero texts give an empty field an address that does not depend on any string's buffer.
const char EmptyText8[1] = {0};
const char16_t EmptyText16[1] = {0};

const char *Address(const std::string &Text) {
    return Text.empty() ? EmptyText8 : Text.c_str();
}
const char16_t *Address(const std::u16string &Text) {
    return Text.empty() ? EmptyText16 : Text.c_str();
}

// A null text from the engine structure becomes an empty text and is not read.
std::u16string CopyText(const char16_t *Text) {
    return Text == nullptr ? std::u16string() : Text;
}

// The dialog may have left the address of Secret's own text, which Replace allows.
void ReplaceSecret(std::string &Secret, const char *Text) {
    secure_wipe::Replace(Secret, Text != nullptr ? std::string_view(Text) : std::string_view());
}

// Data's text fields point into Record's strings, so they stay valid only while Record lives and
// those strings are not changed.
void CopySettings(TTervunData &Data, const TTervunDataPAS &Record) {
    Data.Passphrase1 = Address(Record.Passphrase1);
    Data.Passphrase2 = Address(Record.Passphrase2);
    Data.MatrixName = Address(Record.MatrixName);
    Data.CipherRounds = Record.CipherRounds;
    Data.MatrixSize = Record.MatrixSize;
    Data.UseMMX = Record.UseMMX;
    Data.EngineParam2 = Record.EngineParam2;
    // Copies sizeof Data.Matrix bytes, so Record.Matrix must hold at least that many.
    std::memcpy(Data.Matrix, Record.Matrix.data(), sizeof Data.Matrix);
}

// Unit finalisation: the engine is freed when the program ends.
struct Finalization {
    ~Finalization() { UnloadTRVDll(); }
} TheFinalization;

} // namespace

std::string EngineFileName() {
    return "tervun" + std::string(platform::LibrarySuffix);
}

const std::array<TEntryPoint, 8> TRVEntryPoints = {
    EntryPoint<TervunEncode>("TervunEncode"),
    EntryPoint<TervunDecode>("TervunDecode"),
    EntryPoint<TervunGetProgress>("TervunGetProgress"),
    EntryPoint<TervunAbort>("TervunAbort"),
    EntryPoint<TervunGetMatrix>("TervunGetMatrix"),
    EntryPoint<TervunLastErrorMSG>("TervunLastErrorMSG"),
    EntryPoint<TervunGetVersion>("TervunGetVersion"),
    EntryPoint<TervunPrefDialog>("TervunPrefDialog"),
};

uint8_t LoadTRVDll(const char *FileName) {
    UnloadTRVDll();
    // A given FileName is used as the path as it stands; only the default is looked up in the
    // program's folder by its full path.
    const std::string Path =
        FileName != nullptr ? std::string(FileName) : ModuleFile(EngineFileName());
    TRVDllState = BindModule(TRVDllHandle, Path, TRVEntryPoints);
    return TRVDllState;
}

void UnloadTRVDll() {
    // The state is reset only when a module was actually closed.
    if (UnbindModule(TRVDllHandle, TRVEntryPoints))
        TRVDllState = module_state::NotLoaded;
}

TTervunDataPAS &TTervunDataPAS::operator=(const TTervunDataPAS &Other) {
    // Without the self check, the wipe would erase the very secrets about to be copied. The old
    // secrets are wiped before the base copy overwrites them.
    if (this != &Other) {
        WipeSecrets();
        TTervunDataFields::operator=(Other);
    }
    return *this;
}

TTervunDataPAS::~TTervunDataPAS() {
    WipeSecrets();
}

void TTervunDataPAS::WipeSecrets() {
    secure_wipe::Wipe(Passphrase1);
    secure_wipe::Wipe(Passphrase2);
    secure_wipe::Wipe(Matrix);
}

void RefreshEngineData(TTervunData &Data, const TTervunDataPAS &Record) {
    // Unlike RefreshEngineSettings, this also sets both file names and EngineParam1.
    Data.SourceFile = Address(Record.SourceFile);
    Data.TargetFile = Address(Record.TargetFile);
    Data.EngineParam1 = Record.EngineParam1;
    CopySettings(Data, Record);
}

void RefreshEngineSettings(TTervunData &Data, const TTervunDataPAS &Record) {
    CopySettings(Data, Record);
}

void CopyBackEngineSettings(TTervunDataPAS &Record, const TTervunData &Data) {
    // The passphrases go through secure_wipe::Replace instead of plain assignment, because the
    // source may be the record's own text.
    ReplaceSecret(Record.Passphrase1, Data.Passphrase1);
    ReplaceSecret(Record.Passphrase2, Data.Passphrase2);
    Record.MatrixName = CopyText(Data.MatrixName);
    Record.CipherRounds = Data.CipherRounds;
    Record.MatrixSize = Data.MatrixSize;
    Record.UseMMX = Data.UseMMX;
    Record.EngineParam2 = Data.EngineParam2;
    std::memcpy(Record.Matrix.data(), Data.Matrix, Record.Matrix.size());
}

void SetEngineDefaults(TTervunDataPAS &Record) {
    // Without a ready engine, Record.Matrix keeps whatever it held and MatrixName becomes empty.
    if (TRVDllState == module_state::Ready)
        TervunGetMatrix(Record.Matrix.data());
    Record.EngineParam1 = 0;
    Record.UseMMX = 0;
    Record.CipherRounds = 1;
    Record.MatrixSize = 128;
    Record.EngineParam2 = 5;
    Record.TargetFile.clear();
    Record.SourceFile.clear();
    secure_wipe::Wipe(Record.Passphrase1);
    secure_wipe::Wipe(Record.Passphrase2);
    Record.MatrixName = TRVDllState == module_state::Ready ? u"Standard Matrix" : u"";
}

} // namespace tervun_dll
