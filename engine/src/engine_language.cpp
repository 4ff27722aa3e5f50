/*
 * Looks up each engine sentence by its enum value, translates its German source text through a
 * private catalogue for German or English, and fills %1 … %9 from the call's arguments. kSources
 * pairs every Sentence with its source text in enum order. A compile-time check holds that order,
 * so sentence_source can index the array directly. The two catalogues load once, on the first say
 * call, but the locale is read again on every call, so a change of the default locale shows in the
 * next sentence. A sentence with no translation in the chosen catalogue comes out in its German
 * source text.
 */
#include "engine_language.h"

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <array>

namespace tervun_engine {

// Must equal the context given to every QT_TRANSLATE_NOOP below, because translate() looks a
// sentence up by context and source text together. Any difference makes every lookup miss, and
// every sentence falls back to German.
const char *const kSentenceContext = "TervunEngine";

namespace {

// One entry of kSources. The id is stored only so that in_order() can prove that each entry's
// position matches its enum value.
struct SentenceSource {
    Sentence id;
    const char *text;
};

// %1 is a path wherever a sentence names a file; %2 one of the reasons at the top, worded as the
// program words the same system errors (its file-error texts).
constexpr std::array<SentenceSource, kSentenceCount> kSources{{
    {Sentence::reason_missing,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Datei oder der Ordner ist nicht vorhanden")},
    {Sentence::reason_access_denied, QT_TRANSLATE_NOOP("TervunEngine", "Keine Berechtigung")},
    {Sentence::reason_write_protected,
     QT_TRANSLATE_NOOP("TervunEngine", "Das Dateisystem ist schreibgeschützt")},
    {Sentence::reason_disk_full,
     QT_TRANSLATE_NOOP("TervunEngine", "Kein Speicherplatz mehr auf dem Datenträger")},
    {Sentence::reason_quota,
     QT_TRANSLATE_NOOP("TervunEngine", "Das Speicherkontingent ist erschöpft")},
    {Sentence::reason_file_too_large, QT_TRANSLATE_NOOP("TervunEngine", "Die Datei ist zu groß")},
    {Sentence::reason_io, QT_TRANSLATE_NOOP("TervunEngine", "Ein-/Ausgabefehler")},
    {Sentence::reason_not_a_folder,
     QT_TRANSLATE_NOOP("TervunEngine", "Ein Teil des Pfades ist kein Ordner")},
    {Sentence::reason_name_too_long,
     QT_TRANSLATE_NOOP("TervunEngine", "Der Dateiname ist zu lang")},
    {Sentence::reason_symlink_loop,
     QT_TRANSLATE_NOOP("TervunEngine", "Zu viele Ebenen symbolischer Verknüpfungen")},
    {Sentence::reason_is_a_folder, QT_TRANSLATE_NOOP("TervunEngine", "Das ist ein Ordner")},
    {Sentence::reason_memory, QT_TRANSLATE_NOOP("TervunEngine", "Nicht genügend Arbeitsspeicher")},
    //: %1 is the system's error number.
    {Sentence::reason_system_error, QT_TRANSLATE_NOOP("TervunEngine", "Systemfehler %1")},

    {Sentence::source_not_found,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Quelldatei „%1“ wurde nicht gefunden.")},
    {Sentence::source_not_regular,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "„%1“ ist keine gewöhnliche Datei und kann nicht gelesen werden.")},
    {Sentence::source_read_failed,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Beim Lesen der Quelldatei „%1“ ist ein Fehler aufgetreten (%2).")},
    {Sentence::source_unreadable,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Quelldatei „%1“ kann nicht gelesen werden (%2).")},
    {Sentence::source_shortened,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Quelldatei „%1“ wurde während des Lesens verkürzt.")},
    {Sentence::target_name_invalid,
     QT_TRANSLATE_NOOP("TervunEngine", "Der Name der Zieldatei „%1“ ist ungültig.")},
    {Sentence::target_folder_missing,
     QT_TRANSLATE_NOOP("TervunEngine", "Der Ordner der Zieldatei „%1“ existiert nicht.")},
    {Sentence::target_is_folder,
     QT_TRANSLATE_NOOP("TervunEngine", "Das Ziel „%1“ ist ein Ordner.")},
    {Sentence::target_not_regular,
     QT_TRANSLATE_NOOP("TervunEngine", "Das Ziel „%1“ ist keine gewöhnliche Datei.")},
    {Sentence::same_file,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Quelldatei und Zieldatei sind dieselbe Datei. Sie würde beim Schreiben "
                       "zerstört; bitte wählen Sie eine andere Zieldatei.")},
    {Sentence::target_disk_full,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Auf dem Datenträger der Zieldatei „%1“ ist nicht genug Platz (%2). Eine "
                       "vorhandene Zieldatei bleibt unverändert.")},
    {Sentence::target_write_failed,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Beim Schreiben der Zieldatei „%1“ ist ein Fehler aufgetreten (%2). Eine "
                       "vorhandene Zieldatei bleibt unverändert.")},
    {Sentence::target_folder_unwritable,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "In den Ordner der Zieldatei „%1“ kann nicht geschrieben werden (%2).")},
    {Sentence::crypto_not_started,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Kryptobibliothek konnte nicht gestartet werden.")},
    {Sentence::no_source, QT_TRANSLATE_NOOP("TervunEngine", "Es ist keine Quelldatei angegeben.")},
    {Sentence::no_target, QT_TRANSLATE_NOOP("TervunEngine", "Es ist keine Zieldatei angegeben.")},
    {Sentence::key_derivation_memory,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Für die Schlüsselableitung ist nicht genug Arbeitsspeicher frei.")},
    {Sentence::encrypt_needs_passphrase,
     QT_TRANSLATE_NOOP("TervunEngine", "Zum Verschlüsseln ist eine Passphrase nötig. Bitte geben "
                                       "Sie in den Einstellungen eine Passphrase ein.")},
    {Sentence::invalid_parameters,
     QT_TRANSLATE_NOOP("TervunEngine", "Ungültige Verschlüsselungsparameter.")},
    {Sentence::decrypt_needs_passphrase,
     QT_TRANSLATE_NOOP("TervunEngine", "Bitte geben Sie in den Einstellungen die Passphrase ein, "
                                       "mit der die Datei verschlüsselt wurde.")},
    {Sentence::not_our_file,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Die Datei „%1“ ist keine mit Tervun verschlüsselte Datei.")},
    {Sentence::unsupported_format,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Datei „%1“ wurde in einem Dateiformat verschlüsselt, "
                                       "das diese Version nicht kennt.")},
    {Sentence::header_damaged,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Der Dateikopf von „%1“ ist beschädigt oder unvollständig.")},
    {Sentence::wrong_key,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Die Datei „%1“ lässt sich nicht entschlüsseln: Passphrasen oder Matrix "
                       "sind falsch, oder der Dateikopf ist beschädigt.")},
    {Sentence::data_cut,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Datei „%1“ ist unvollständig: das Ende der "
                                       "verschlüsselten Daten fehlt.")},
    {Sentence::data_after_end,
     QT_TRANSLATE_NOOP("TervunEngine", "Hinter dem Ende der verschlüsselten Daten in „%1“ folgen "
                                       "weitere Bytes; die Datei wurde verändert.")},
    //: %2 is the number of the damaged block, counted from 1.
    {Sentence::data_damaged,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Datei „%1“ ist beschädigt, unvollständig oder wurde "
                                       "verändert (Block %2).")},

    {Sentence::already_running,
     QT_TRANSLATE_NOOP("TervunEngine", "Es läuft bereits eine Ver- oder Entschlüsselung.")},
    {Sentence::invalid_call,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Ungültiger Aufruf: Der Datensatz oder ein Dateiname fehlt.")},
    {Sentence::source_name_characters,
     QT_TRANSLATE_NOOP("TervunEngine", "Der Name der Quelldatei enthält ungültige Zeichen.")},
    {Sentence::target_name_characters,
     QT_TRANSLATE_NOOP("TervunEngine", "Der Name der Zieldatei enthält ungültige Zeichen.")},

    {Sentence::matrix_unreadable,
     QT_TRANSLATE_NOOP("TervunEngine", "Die Matrixdatei „%1“ kann nicht gelesen werden.")},
    {Sentence::matrix_wrong_size,
     QT_TRANSLATE_NOOP("TervunEngine",
                       "Eine Matrixdatei muss genau 1024 Bytes enthalten; „%1“ passt nicht.")},

    {Sentence::dialog_title, QT_TRANSLATE_NOOP("TervunEngine", "TERVUN Engine - Einstellungen")},
    {Sentence::show_passphrases, QT_TRANSLATE_NOOP("TervunEngine", "Passphrasen anzeigen")},
    {Sentence::standard_matrix, QT_TRANSLATE_NOOP("TervunEngine", "Standardmatrix")},
    {Sentence::load_matrix_button, QT_TRANSLATE_NOOP("TervunEngine", "Matrix laden …")},
    {Sentence::use_mmx, QT_TRANSLATE_NOOP("TervunEngine", "MMX-Wortform verwenden")},
    {Sentence::cipher_rounds, QT_TRANSLATE_NOOP("TervunEngine", "Verschlüsselungsrunden")},
    {Sentence::matrix_size, QT_TRANSLATE_NOOP("TervunEngine", "Matrixgröße")},
    {Sentence::key_derivation_strength,
     QT_TRANSLATE_NOOP("TervunEngine", "Schlüsselableitung (Stärke)")},
    {Sentence::cancel, QT_TRANSLATE_NOOP("TervunEngine", "Abbrechen")},
    //: %1 is the matrix's fingerprint in hexadecimal groups.
    {Sentence::fingerprint, QT_TRANSLATE_NOOP("TervunEngine", "Kennung %1")},
    //: %1 is Argon2's number of passes, %2 its memory in MiB.
    {Sentence::strength_info, QT_TRANSLATE_NOOP("TervunEngine", "Argon2id, %1 Durchgänge, %2 MiB")},
    {Sentence::load_matrix_title, QT_TRANSLATE_NOOP("TervunEngine", "Matrix laden")},
}};

// Compares each of the kSentenceCount ids with its index. A left-out entry does not just shift the
// rest: std::array value-initialises the missing tail, which puts id 0 (reason_missing) at a later
// index, and that fails here too.
constexpr bool in_order() {
    for (int i = 0; i < kSentenceCount; ++i)
        if (kSources[static_cast<std::size_t>(i)].id != static_cast<Sentence>(i))
            return false;
    return true;
}
// Evaluated at compile time, so a reordered, duplicated or missing entry stops the build instead
// of making say() return the wrong sentence.
static_assert(in_order(), "kSources lists every sentence once, in the order of the enum");

// Both catalogues are built into the engine as a resource; a private translator each, so that
// the program's own translators stay as they are.
class Catalogues {
public:
    // Built in, so they load; were one missing, its sentences would come in the source's German.
    Catalogues() {
        // The result of load is dropped. A failed load leaves an empty translator whose
        // translate() returns an empty string, and say() turns that into the German source text.
        static_cast<void>(german_.load(QStringLiteral(":/tervun_engine/i18n/tervun_engine_de.qm")));
        static_cast<void>(
            english_.load(QStringLiteral(":/tervun_engine/i18n/tervun_engine_en.qm")));
    }
    // Every language that is not German maps to the English catalogue.
    const QTranslator &of(bool german) const { return german ? german_ : english_; }

private:
    // Private, so these translators are reached only through of() and never through the program's
    // own translators.
    QTranslator german_;
    QTranslator english_;
};

// %1 … %9 replaced by the arguments, which are never read for placeholders themselves.
std::string fill(const std::string &pattern, std::initializer_list<std::string_view> args) {
    // Reserving the pattern's length covers the common case; longer arguments just make the string
    // grow.
    std::string out;
    out.reserve(pattern.size());
    // A single left-to-right pass. Argument text is appended to out and never scanned again, so a
    // path containing "%2" is copied as it stands.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // n is the placeholder's number, 1 to 9, when c is '%' followed by a digit in that range,
        // and 0 otherwise. "%0", "%a" and a '%' at the very end all give 0.
        const std::size_t n =
            c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9'
                ? static_cast<std::size_t>(pattern[i + 1] - '0')
                : 0;
        // A placeholder beyond the given arguments is kept as text. For "Block %2" with one
        // argument, the '%' is copied here and the '2' on the next turn, so the pattern comes out
        // unchanged.
        if (n == 0 || n > args.size()) {
            out += c;
            continue;
        }
        // Placeholders count from 1, hence n - 1. Example: "%1 (%2)" with args {"a.txt", "5"}
        // gives "a.txt (5)".
        out += *(args.begin() + (n - 1));
        // Skips the digit just consumed, so it is not also copied as text on the next turn.
        ++i;
    }
    return out;
}

} // namespace

// Reads the default locale on each call, so a later QLocale::setDefault takes effect at the next
// sentence.
bool speaks_german() {
    return QLocale().language() == QLocale::German;
}

// Indexes kSources by the enum value, which the static_assert makes valid for every id below
// Sentence::count. The id must be below count.
const char *sentence_source(Sentence id) {
    return kSources[static_cast<std::size_t>(id)].text;
}

// Translates first, then falls back, then fills. Filling after translation lets a translation
// place %1 and %2 where its own word order needs them.
std::string say(Sentence id, std::initializer_list<std::string_view> args) {
    // Built on the first call and shared by all later ones. The language guards a function-local
    // static's initialisation against concurrent first calls.
    static const Catalogues catalogues;
    const char *source = sentence_source(id);
    QString text = catalogues.of(speaks_german()).translate(kSentenceContext, source);
    // Empty when the catalogue has no entry for this source text, or did not load.
    if (text.isEmpty())
        text = QString::fromUtf8(source);
    // toStdString gives UTF-8, and the placeholders are filled in that form; the entry points turn
    // the result into UTF-16.
    return fill(text.toStdString(), args);
}

} // namespace tervun_engine
