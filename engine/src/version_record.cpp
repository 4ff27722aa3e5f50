// The crypt engine's version record (see version_note.h); the numbers come from the build.
#include "version_note.h"

TERVUN_VERSION_NOTE(TERVUN_VERSION_MAJOR, TERVUN_VERSION_MINOR, TERVUN_VERSION_RELEASE,
                    TERVUN_VERSION_BUILD, TERVUN_VERSION_TEXT, "TERVUN Crypt Engine",
                    "TERVUN Crypt Engine", "tervun.so", "tervun.so");
