#pragma once

#include "services/l10n.h"

#include <gtest/gtest.h>

namespace zv::testing {

// The app's language for one scope; the one before comes back at its end.
class LanguageScope {
public:
    explicit LanguageScope(Language language)
        : previous_(L10n::instance().language()) {
        L10n::instance().setLanguage(language);
    }
    ~LanguageScope() { L10n::instance().setLanguage(previous_); }
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;

private:
    Language previous_;
};

// What `read` gives in the language.
template <typename Read>
auto inLanguage(Language language, Read read) {
    const LanguageScope scope(language);
    return read();
}

// Every test starts in the same language, whatever the one before it chose.
class LanguageAtTestStart : public ::testing::EmptyTestEventListener {
public:
    explicit LanguageAtTestStart(Language language)
        : language_(language) {}
    void OnTestStart(const ::testing::TestInfo &) override {
        L10n::instance().setLanguage(language_);
    }

private:
    Language language_;
};

} // namespace zv::testing
