// The engine speaks the language of the process's default locale. Its tests read German texts
// unless a case sets another language for its own span.
#pragma once

#include <QLocale>

#include <gtest/gtest.h>

namespace tervun_engine::testing {

class ScopedLocale {
public:
    explicit ScopedLocale(QLocale::Language language) { QLocale::setDefault(QLocale(language)); }
    ~ScopedLocale() { QLocale::setDefault(before_); }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

private:
    QLocale before_;
};

// German for the whole run, whatever the machine's locale.
class GermanLocale : public ::testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German)); }
};

} // namespace tervun_engine::testing
