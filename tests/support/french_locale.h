#pragma once

#include <clocale>
#include <string>

namespace lumbra::test {

/// Switches the C library to the users' locale (decimal comma) for one scope, as
/// the application object does on a French desktop, and back at the end.
/// available() is false when the machine lacks the locale: skip the test then.
class FrenchCLocale {
public:
    FrenchCLocale()
    {
        const char *current = std::setlocale(LC_ALL, nullptr);
        previous_ = current ? current : "C";
        available_ = std::setlocale(LC_ALL, "fr_CA.UTF-8") != nullptr;
    }
    ~FrenchCLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    FrenchCLocale(const FrenchCLocale &) = delete;
    FrenchCLocale &operator=(const FrenchCLocale &) = delete;

    bool available() const { return available_; }

private:
    std::string previous_;
    bool available_ = false;
};

}  // namespace lumbra::test

/// Inside a test: switch to fr_CA.UTF-8 until the end of the scope, or skip.
#define LUMBRA_IN_FRENCH_LOCALE()                                                      \
    ::lumbra::test::FrenchCLocale frenchLocale_;                                      \
    if (!frenchLocale_.available())                                                   \
    GTEST_SKIP() << "locale fr_CA.UTF-8 absent (scripts/setup-deps.sh generates it)"
