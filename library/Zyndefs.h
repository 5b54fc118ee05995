// Product information: the library's version, build, name, copyright line and web address.
#pragma once

#include <cstdint>
#include <string>

#include "classes/Object.h"

namespace zyn {
using namespace vcl;

// Windows primary language identifiers of the languages the product tells apart.
constexpr int32_t LANG_NEUTRAL = 0x00;
constexpr int32_t LANG_GERMAN = 0x07;

// The primary language id of a POSIX locale name ("de_DE.UTF-8" -> LANG_GERMAN); LANG_NEUTRAL
// for "C", "POSIX", empty and unknown names.
int32_t PrimaryLanguageOfLocale(const std::string& Locale);
// The user's locale name from the environment (LC_ALL, then LC_MESSAGES, then LANG).
std::string UserLocaleName();

class TProductInfo : public TObject {
public:
    // Takes the user's locale language as it is when the object is created.
    TProductInfo();
    explicit TProductInfo(int32_t Language) : FLanguage(Language) {}

    int32_t GetVersion() const;  // major in the high word, minor in the low word
    int32_t GetBuild() const;
    std::string GetVersionString() const;
    std::string GetName() const;
    std::string GetCopyright() const;
    int32_t GetLanguage() const { return FLanguage; }
    std::string GetInternetaddress() const;

private:
    int32_t FLanguage;
};

// Created at library start-up, freed at shutdown.
extern TProductInfo* ProductInfo;

void ZyndefsInitialization();
void ZyndefsFinalization();

} // namespace zyn
