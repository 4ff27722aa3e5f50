#include "engine_language.h"

#include <QLocale>

namespace tervun_engine {

bool speaks_german() {
    return QLocale().language() == QLocale::German;
}

} // namespace tervun_engine
