/*
 * Registers GermanLocale with gtest, so every test starts in German.
 */
#include "locale.h"

namespace {
[[maybe_unused]] ::testing::Environment *const german =
    ::testing::AddGlobalTestEnvironment(new tervun_engine::testing::GermanLocale);
}
