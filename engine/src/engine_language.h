// The engine's language: German or English, as the default locale of the process asks (the
// program sets it from its language module; a standalone tool has the system's).
#pragma once

namespace tervun_engine {

// True when the default locale is German; every other language gets English.
bool speaks_german();

// German or English, chosen anew on each call.
inline const char *say(const char *german, const char *english) {
    return speaks_german() ? german : english;
}

} // namespace tervun_engine
