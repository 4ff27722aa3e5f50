// The engine's language: German or English, as the default locale of the process asks (the
// program sets it from its language module; a standalone tool has the system's). Its sentences
// come whole from one catalogue per language (translations/tervun_engine_<language>.ts), with
// %1, %2, … where a call fills in a path, a reason or a number.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tervun_engine {

// True when the default locale is German; every other language gets English.
bool speaks_german();

enum class Sentence {
    // Why a file operation failed, filled into the sentences below as their %2.
    reason_missing,
    reason_access_denied,
    reason_write_protected,
    reason_disk_full,
    reason_quota,
    reason_file_too_large,
    reason_io,
    reason_not_a_folder,
    reason_name_too_long,
    reason_symlink_loop,
    reason_is_a_folder,
    reason_memory,
    reason_system_error,
    // The file crypt's messages.
    source_not_found,
    source_not_regular,
    source_read_failed,
    source_unreadable,
    source_shortened,
    target_name_invalid,
    target_folder_missing,
    target_is_folder,
    target_not_regular,
    same_file,
    target_disk_full,
    target_write_failed,
    target_folder_unwritable,
    crypto_not_started,
    no_source,
    no_target,
    key_derivation_memory,
    encrypt_needs_passphrase,
    invalid_parameters,
    decrypt_needs_passphrase,
    not_our_file,
    unsupported_format,
    header_damaged,
    wrong_key,
    data_cut,
    data_after_end,
    data_damaged,
    // The entry points' own.
    already_running,
    invalid_call,
    source_name_characters,
    target_name_characters,
    // Matrix files.
    matrix_unreadable,
    matrix_wrong_size,
    // The settings dialog.
    dialog_title,
    show_passphrases,
    standard_matrix,
    load_matrix_button,
    use_mmx,
    cipher_rounds,
    matrix_size,
    key_derivation_strength,
    cancel,
    fingerprint,
    strength_info,
    load_matrix_title,
    count // not a sentence: how many there are
};
inline constexpr int kSentenceCount = static_cast<int>(Sentence::count);

// The sentence in the language of the moment, %1 … %9 filled from `args` in one pass (a path
// that holds "%2" stays as it is).
std::string say(Sentence id, std::initializer_list<std::string_view> args = {});

// The catalogues' context and the source text (German) of each sentence.
extern const char *const kSentenceContext;
const char *sentence_source(Sentence id);

} // namespace tervun_engine
