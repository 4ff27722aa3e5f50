/*
 * Holds the language texts: loaded module texts in three maps (UTF-16 kept texts, 8-bit kept
 * texts, program texts), with the built-in German and English tables as fallback. Lookups try the
 * loaded map first and fall back to the built-in text, except LangMessageA, which has no fallback.
 * ClearLangMessages empties all three maps. FileErrorText turns errno codes into short causes, and
 * FormatLangText substitutes an argument into a pattern.
 */
#include "logic/lang_texts.h"

#include "logic/text_convert.h"
#include "platform/file_store.h"

#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>

namespace lang_texts {

namespace {

// KindOf decides which store accepts an id; a setter given an id of the other kind drops the text.
bool IsKept16(int32_t Id) {
    return KindOf(Id) == TextKind::Kept16;
}
bool IsKept8(int32_t Id) {
    return KindOf(Id) == TextKind::Kept8;
}

// Function-local statics are built on first use, so they exist even when called during another
// unit's static initialisation.
std::map<int32_t, std::u16string> &Texts16() {
    static std::map<int32_t, std::u16string> Texts;
    return Texts;
}

std::map<int32_t, std::string> &Texts8() {
    static std::map<int32_t, std::string> Texts;
    return Texts;
}

struct LangText {
    int32_t Id;
    const char16_t *TextW;
    const char *TextA;
};

// The texts of the German and the English module, from the same files; sorted by id.
namespace german {
#include "german_texts.h"
}
namespace english {
#include "english_texts.h"
}

// Binary search, so the table must be sorted by Id. With ids 1, 3 and 7, looking up 4 lands on 7,
// which does not match, so the result is empty.
template <std::size_t N> std::u16string_view Find(const LangText (&Table)[N], int32_t Id) {
    const auto Found =
        std::lower_bound(std::begin(Table), std::end(Table), Id,
                         [](const LangText &Text, int32_t Wanted) { return Text.Id < Wanted; });
    return Found != std::end(Table) && Found->Id == Id ? Found->TextW : u"";
}

// The window's texts are built in German, as its forms are. A box's text is built in the
// language DefaultLocaleIsGerman picks, so that no box is blank or in a language the user may
// not read where no module can be loaded.
std::u16string_view BuiltIn(int32_t Id) {
    // A box text is a kept UTF-16 text or any id from SettingsNotWritten to PassphraseNeeded,
    // which must form one unbroken range.
    const bool Box = IsKept16(Id) || (Id >= SettingsNotWritten && Id <= PassphraseNeeded);
    return !Box || DefaultLocaleIsGerman() ? Find(german::LangTexts, Id)
                                           : Find(english::LangTexts, Id);
}

struct CauseText {
    int Code;
    std::u16string_view German;
    std::u16string_view English;
};

// The causes met in reading or replacing the program's own small files: every one that opening,
// reading, writing, syncing, closing and renaming a file can give on Linux.
constexpr CauseText CauseTexts[] = {
    {platform::NotARegularFile,
     u"Keine gewöhnliche Datei (ein Ordner, ein Gerät oder eine andere Sonderdatei)",
     u"Not a regular file (a folder, a device or another special file)"},
    {EACCES, u"Keine Berechtigung", u"Permission denied"},
    // Refused by a file attribute (immutable, append-only): to the user the same as EACCES.
    {EPERM, u"Keine Berechtigung", u"Permission denied"},
    {EROFS, u"Das Dateisystem ist schreibgeschützt", u"Read-only file system"},
    {ENOSPC, u"Kein Speicherplatz mehr auf dem Datenträger", u"No space left on the drive"},
    {EDQUOT, u"Das Speicherkontingent ist erschöpft", u"Disk quota exceeded"},
    {EFBIG, u"Die Datei ist zu groß", u"File too large"},
    {ENOENT, u"Die Datei oder der Ordner ist nicht vorhanden", u"No such file or folder"},
    {ENOTDIR, u"Ein Teil des Pfades ist kein Ordner", u"A part of the path is not a folder"},
    {EISDIR, u"Das ist ein Ordner", u"This is a folder"},
    {ELOOP, u"Zu viele Ebenen symbolischer Verknüpfungen", u"Too many levels of symbolic links"},
    {ENAMETOOLONG, u"Der Dateiname ist zu lang", u"File name too long"},
    {EIO, u"Ein-/Ausgabefehler", u"Input/output error"},
    {EBUSY, u"Die Datei oder das Gerät ist belegt", u"The file or device is busy"},
    {ETXTBSY, u"Die Datei oder das Gerät ist belegt", u"The file or device is busy"},
    {EMFILE, u"Zu viele offene Dateien", u"Too many open files"},
    {ENFILE, u"Zu viele offene Dateien", u"Too many open files"},
    {ENOMEM, u"Nicht genügend Arbeitsspeicher", u"Not enough memory"},
    // A socket, or a device without its driver or hardware.
    {ENXIO, u"Kein solches Gerät oder keine solche Adresse", u"No such device or address"},
    {ENODEV, u"Kein solches Gerät", u"No such device"},
    {EOPNOTSUPP, u"Das Dateisystem unterstützt diesen Vorgang nicht",
     u"The file system does not support this operation"},
    {EINTR, u"Der Vorgang wurde durch ein Signal unterbrochen",
     u"The operation was interrupted by a signal"},
    {EAGAIN, u"Die Datei ist vorübergehend nicht verfügbar; bitte versuchen Sie es erneut",
     u"The file is temporarily unavailable; please try again"},
    {ESTALE, u"Die Datei auf dem Netzlaufwerk ist nicht mehr gültig",
     u"The file on the network drive is no longer valid"},
    {EOVERFLOW, u"Die Datei ist zu groß für diesen Zugriff",
     u"The file is too large for this access"},
    {EEXIST, u"Die Datei ist bereits vorhanden", u"The file already exists"},
    {EINVAL, u"Das Dateisystem lehnt diesen Zugriff ab", u"The file system refuses this access"},
    {EFAULT, u"Ungültige Speicheradresse", u"Bad memory address"},
    {EBADF, u"Die Datei ist nicht mehr geöffnet", u"The file is no longer open"},
    {EXDEV, u"Die Datei liegt auf einem anderen Dateisystem",
     u"The file lies on another file system"},
    {EMLINK, u"Zu viele Verknüpfungen", u"Too many links"},
    {ENOTEMPTY, u"Der Ordner ist nicht leer", u"The folder is not empty"},
    {EPIPE, u"Die Gegenseite hat die Verbindung geschlossen",
     u"The other side closed the connection"},
    {EDESTADDRREQ, u"Kein Ziel für diesen Zugriff angegeben",
     u"No destination given for this access"},
    // A FUSE file system whose program has ended.
    {ENOTCONN, u"Die Verbindung zum Dateisystem besteht nicht mehr",
     u"The connection to the file system is gone"},
    // An encrypted folder whose key is not loaded.
    {ENOKEY, u"Der Schlüssel des verschlüsselten Ordners ist nicht geladen",
     u"The key of the encrypted folder is not loaded"},
    // What file systems report for damaged data.
    {EUCLEAN, u"Das Dateisystem ist beschädigt", u"The file system is damaged"},
    {EBADMSG, u"Die Daten auf dem Datenträger sind beschädigt",
     u"The data on the drive is damaged"},
};

// Program texts by TextId; an id that is missing here falls back to the built-in table.
std::map<TextId, std::u16string> &ProgramTexts() {
    static std::map<TextId, std::u16string> Texts;
    return Texts;
}

// %s gives Arg and %% gives %; any other %, and a trailing one, is copied as is. "%s von 100%%"
// with "5" becomes "5 von 100%", and every %s gets the same Arg.
template <typename Char>
std::basic_string<Char> Format(std::basic_string_view<Char> Pattern,
                               std::basic_string_view<Char> Arg) {
    std::basic_string<Char> Result;
    Result.reserve(Pattern.size() + Arg.size());
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == Char('%') && i + 1 < Pattern.size()) {
            if (Pattern[i + 1] == Char('s')) {
                Result.append(Arg);
                ++i;
                continue;
            }
            if (Pattern[i + 1] == Char('%')) {
                Result.push_back(Char('%'));
                ++i;
                continue;
            }
        }
        Result.push_back(Pattern[i]);
    }
    return Result;
}

} // namespace

// Any id that is not a kept UTF-16 text gives an empty string. A loaded text wins, even an empty
// one, over the built-in text.
std::u16string LangMessage(int32_t Id) {
    if (!IsKept16(Id))
        return {};
    const auto Found = Texts16().find(Id);
    return Found == Texts16().end() ? std::u16string(BuiltIn(Id)) : Found->second;
}

// There is no built-in fallback here: until a module sets the id, the result is empty.
std::string LangMessageA(int32_t Id) {
    const auto Found = Texts8().find(Id);
    return Found == Texts8().end() ? std::string() : Found->second;
}

// Setting an id again overwrites its text.
void SetLangMessage(int32_t Id, std::u16string Text) {
    if (IsKept16(Id))
        Texts16()[Id] = std::move(Text);
}

void SetLangMessageA(int32_t Id, std::string Text) {
    if (IsKept8(Id))
        Texts8()[Id] = std::move(Text);
}

// After this, lookups fall back to the built-ins, and LangMessageA returns empty strings.
void ClearLangMessages() {
    Texts16().clear();
    Texts8().clear();
    ProgramTexts().clear();
}

std::u16string BuiltInProgramText(TextId Id) {
    // Without a module the system's locale stays.
    return Id == LanguageTag ? std::u16string() : std::u16string(BuiltIn(Id));
}

std::u16string ProgramTextW(TextId Id) {
    const auto Found = ProgramTexts().find(Id);
    return Found == ProgramTexts().end() ? BuiltInProgramText(Id) : Found->second;
}

std::string ProgramText(TextId Id) {
    return text_convert::ToUtf8(ProgramTextW(Id));
}

// Text must be null-terminated and is copied into the map; nullptr removes the entry, so the
// built-in text shows again.
void SetProgramText(TextId Id, const char16_t *Text) {
    if (Text != nullptr)
        ProgramTexts()[Id] = Text;
    else
        ProgramTexts().erase(Id);
}

// Asks the application's default QLocale, which follows the system locale unless the program has
// set another default.
bool DefaultLocaleIsGerman() {
    return QLocale().language() == QLocale::German;
}

// Returns the first matching cause; an unlisted code gives, for example, "System error 123" on a
// non-German locale.
std::u16string FileErrorText(int Code) {
    const bool German = DefaultLocaleIsGerman();
    for (const CauseText &Cause : CauseTexts)
        if (Cause.Code == Code)
            return std::u16string(German ? Cause.German : Cause.English);
    return (German ? u"Systemfehler " : u"System error ") +
           text_convert::ToUtf16(std::to_string(Code));
}

// Both overloads share the one template, so UTF-16 and 8-bit patterns follow the same % rules.
std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg) {
    return Format(Pattern, Arg);
}

std::string FormatLangText(std::string_view Pattern, std::string_view Arg) {
    return Format(Pattern, Arg);
}

} // namespace lang_texts
