// The program's version record (see version_note.h); the numbers come from the build. Linked
// into the program only, so that the test programs carry none.
#include "version_note.h"

TERVUN_VERSION_NOTE(TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR, TERVUN_VERSION_RELEASE,
                    TERVUN_VERSION_BUILD, TERVUN_VERSION_TEXT, "TERVUN Kestrum", "TERVUN Kestrum",
                    "TERVUN Kestrum", "Tervun");
