/*
 * Defines the program's fixed UTF-8 texts; the version lines and the window caption build in
 * TERVUN_VERSION_SHORT by joining adjacent string literals.
 */
#include "logic/constants.h"

namespace constants {

const std::string_view _caption = "TERVUN Kestrum";
const std::string_view _version = "TERVUN Kestrum Version: " TERVUN_VERSION_SHORT " x86_64\r\n"
                                  "Kompiliert am: 04.02.2018\r\n"
                                  "Copyright \u00a9 2018 die Entwickler von TERVUN Kestrum.\r\n"
                                  "Alle Rechte vorbehalten.";
const std::string_view _version_end = "";
const std::string_view _0998 =
    "Die Sprachdatei wurde nicht gefunden. Bitte installieren Sie das Programm neu.";

// Adjacent literals are joined at compile time, so these views point at static storage and are
// never built at run time.
const std::string_view WindowCaption = "TERVUN Kestrum " TERVUN_VERSION_SHORT;
const std::string_view ProgramVersion = TERVUN_VERSION_SHORT;

} // namespace constants
