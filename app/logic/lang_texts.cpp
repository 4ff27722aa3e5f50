#include "lang_texts.h"

#include "lng_dll.h"
#include "platform/file_store.h"
#include "text_convert.h"

#include <QLocale>

#include <cerrno>
#include <map>

namespace lang_texts {

namespace {

bool IsKept16(int32_t Id) {
    return KindOf(Id) == TextKind::Kept16;
}
bool IsKept8(int32_t Id) {
    return KindOf(Id) == TextKind::Kept8;
}

std::map<int32_t, std::u16string> &Texts16() {
    static std::map<int32_t, std::u16string> Texts;
    return Texts;
}

std::map<int32_t, std::string> &Texts8() {
    static std::map<int32_t, std::string> Texts;
    return Texts;
}

// What the window showed before modules had these ids; a module without them keeps it.
const std::map<TextId, std::u16string_view> &BuiltInTexts() {
    static const std::map<TextId, std::u16string_view> Texts = {
        {UpdateLogoCaption, u"Auf Updates prüfen"},
        {SettingsNotWritten, u"Die Einstellungsdatei konnte nicht geschrieben werden:"},
        {SettingsNotRead, u"Die Einstellungsdatei konnte nicht gelesen werden:"},
        {SameSourceAndTarget, u"Quelldatei und Zieldatei sind dieselbe Datei. Sie würde beim "
                              u"Schreiben zerstört; bitte wählen Sie eine andere Zieldatei."},
        {UndecodableNames,
         u"Der Name dieser Datei(en) ist kein gültiger UTF-8-Text. Unter dem angezeigten Namen "
         u"liegt eine andere oder keine Datei, daher wird nichts damit getan. Bitte benennen Sie "
         u"die Datei(en) um:"},
        {UndefinedError, u"undefinierter Fehler"},
        {LanguageFileMissing,
         u"Die Sprachdatei wurde nicht gefunden. Bitte installieren Sie das Programm neu."},
        {OpenFilter,
         u"Alle|*.*|Anwendung (.exe)|*.exe|Bibliothek (.dll)|*.dll|Tervun (.trv)|*.trv"},
        {SaveFilter, u"Alle|*.*|Tervun (.trv)|*.trv"},
        {EraseFilter, u"Alle|*.*"},
        {CompiledOn, u"Kompiliert am: 04.02.2018"},
        {MakersNotice, u"Copyright \u00a9 2018 die Entwickler von TERVUN Kestrum.\n"
                       u"Alle Rechte vorbehalten."},
        {UsageTerms, uR"(Nutzungsbedingungen für TERVUN Kestrum

1. Geltungsbereich
Diese Bedingungen gelten für die Nutzung des Programms TERVUN Kestrum einschließlich der Bibliothek trvcore, der Crypt Engine und der Sprachdateien (zusammen "die Software").

2. Nutzungsrecht
Sie dürfen die Software auf beliebig vielen eigenen Rechnern installieren und für private wie berufliche Zwecke unentgeltlich nutzen.

3. Weitergabe
Die Software darf nur vollständig, unverändert und zusammen mit diesen Nutzungsbedingungen weitergegeben werden. Ein Entgelt für die Weitergabe selbst darf nicht verlangt werden.

4. Verantwortung für Schlüssel und Daten
Verschlüsselte Dateien und Nachrichten lassen sich nur mit denselben Passphrasen und derselben Matrix wieder entschlüsseln. Bewahren Sie Passphrasen sorgfältig auf; verlorene Passphrasen können nicht wiederhergestellt werden. Sicher gelöschte Dateien sind endgültig verloren. Legen Sie vor dem Verschlüsseln und Löschen Sicherungskopien wichtiger Daten an.

5. Gewährleistung
Die Software wird so bereitgestellt, wie sie ist, ohne Zusicherung bestimmter Eigenschaften und ohne Gewähr für ihre Eignung zu einem bestimmten Zweck.

6. Haftung
Für Schäden, die aus der Nutzung oder der Unmöglichkeit der Nutzung der Software entstehen, insbesondere für Datenverlust, wird nur bei Vorsatz und grober Fahrlässigkeit gehaftet, soweit gesetzlich zulässig.

7. Gesetzliche Bestimmungen
Beachten Sie die in Ihrem Land geltenden Vorschriften über die Nutzung und die Ausfuhr von Verschlüsselungssoftware.

8. Schlussbestimmungen
Sollte eine dieser Bestimmungen unwirksam sein, bleibt die Wirksamkeit der übrigen Bestimmungen unberührt.)"},
    };
    return Texts;
}

struct CauseText {
    int Code;
    std::u16string_view German;
    std::u16string_view English;
};

// The causes met in reading or replacing the program's own small files.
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
};

std::map<TextId, std::u16string> &ProgramTexts() {
    static std::map<TextId, std::u16string> Texts;
    return Texts;
}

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

std::u16string GetLangTextW(int32_t Id) {
    if (lng_dll::LngDllState != module_state::Ready)
        return {};
    const char16_t *Text = lng_dll::TRVLangIDW(Id);
    return Text == nullptr ? std::u16string() : std::u16string(Text);
}

std::string GetLangText(int32_t Id) {
    return text_convert::ToUtf8(GetLangTextW(Id));
}

std::u16string LangMessage(int32_t Id) {
    const auto Found = Texts16().find(Id);
    return Found == Texts16().end() ? std::u16string() : Found->second;
}

std::string LangMessageA(int32_t Id) {
    const auto Found = Texts8().find(Id);
    return Found == Texts8().end() ? std::string() : Found->second;
}

void SetLangMessage(int32_t Id, std::u16string Text) {
    if (IsKept16(Id))
        Texts16()[Id] = std::move(Text);
}

void SetLangMessageA(int32_t Id, std::string Text) {
    if (IsKept8(Id))
        Texts8()[Id] = std::move(Text);
}

void KeepLangText(TextId Id) {
    if (IsKept8(Id))
        SetLangMessageA(Id, GetLangText(Id));
    else
        SetLangMessage(Id, GetLangTextW(Id));
}

void ClearLangMessages() {
    Texts16().clear();
    Texts8().clear();
    ProgramTexts().clear();
}

std::u16string BuiltInProgramText(TextId Id) {
    const auto Found = BuiltInTexts().find(Id);
    return Found == BuiltInTexts().end() ? std::u16string() : std::u16string(Found->second);
}

std::u16string ProgramTextW(TextId Id) {
    const auto Found = ProgramTexts().find(Id);
    return Found == ProgramTexts().end() ? BuiltInProgramText(Id) : Found->second;
}

std::string ProgramText(TextId Id) {
    return text_convert::ToUtf8(ProgramTextW(Id));
}

void KeepProgramTexts() {
    if (lng_dll::LngDllState != module_state::Ready)
        return;
    for (TextId Id : ProgramTextIds) {
        const char16_t *Text = lng_dll::TRVLangIDW(Id);
        if (Text != nullptr)
            ProgramTexts()[Id] = Text;
        else
            ProgramTexts().erase(Id);
    }
}

bool DefaultLocaleIsGerman() {
    return QLocale().language() == QLocale::German;
}

std::u16string FileErrorText(int Code) {
    const bool German = DefaultLocaleIsGerman();
    for (const CauseText &Cause : CauseTexts)
        if (Cause.Code == Code)
            return std::u16string(German ? Cause.German : Cause.English);
    return (German ? u"Systemfehler " : u"System error ") +
           text_convert::ToUtf16(std::to_string(Code));
}

std::u16string FormatLangText(std::u16string_view Pattern, std::u16string_view Arg) {
    return Format(Pattern, Arg);
}

std::string FormatLangText(std::string_view Pattern, std::string_view Arg) {
    return Format(Pattern, Arg);
}

} // namespace lang_texts
