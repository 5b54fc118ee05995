#include "Zyndefs.h"

#include <cctype>
#include <cstdlib>

namespace zyn {

namespace {

constexpr int32_t kMajor = 3;
constexpr int32_t kMinor = 2;
constexpr int32_t kBuild = 180;
constexpr const char* kMaker = "Marvik";
constexpr const char* kProduct = "Zynar ";
constexpr const char* kSiteGeneral = "https://www.marvik.example/";
constexpr const char* kSiteGerman = "https://www.marvik.example/de/";

struct TLanguageCode {
    const char* code;
    int32_t id;
};

// ISO 639-1 codes and their Windows primary language ids.
constexpr TLanguageCode kLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c},
    {"he", 0x0d}, {"hu", 0x0e}, {"is", 0x0f}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12},
    {"nl", 0x13}, {"no", 0x14}, {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a}, {"sk", 0x1b}, {"sq", 0x1c}, {"sv", 0x1d},
    {"th", 0x1e}, {"tr", 0x1f}, {"id", 0x21}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27},
};

} // namespace

TProductInfo* ProductInfo = nullptr;

// Examples: "de_DE.UTF-8" gives "de", then 0x07. "C" gives "c", which is not in the table, so the
// result is LANG_NEUTRAL, and so is an empty name. "nb", "nn" and "no" all map to 0x14, and the
// first matching table entry wins.
int32_t PrimaryLanguageOfLocale(const std::string& Locale) {
    // The language is the leading letters, before "_", "." or "@".
    std::string code;
    for (char c : Locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const TLanguageCode& l : kLanguages)
        if (code == l.code) return l.id;
    return LANG_NEUTRAL;
}

std::string UserLocaleName() {
    // A variable that is set but empty counts as unset, and the search falls through to the next
    // one.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return {};
}

TProductInfo::TProductInfo() : FLanguage(PrimaryLanguageOfLocale(UserLocaleName())) {}

// Packs major into the high 16 bits: (3 << 16) | 2 = 196610. GetVersionString unpacks this into
// "Version 3.2, Build 180".
int32_t TProductInfo::GetVersion() const { return (kMajor << 16) | kMinor; }

int32_t TProductInfo::GetBuild() const { return kBuild; }

std::string TProductInfo::GetVersionString() const {
    const int32_t v = GetVersion();
    return "Version " + std::to_string(v >> 16) + "." + std::to_string(v & 0xffff) + ", " +
           "Build " + std::to_string(GetBuild());
}

// The product constant already ends in a space, so the name ends in one too.
std::string TProductInfo::GetName() const { return std::string(kMaker) + " " + kProduct; }

std::string TProductInfo::GetCopyright() const {
    return std::string("Copyright (c) 1998-2026 ") + kMaker + " ";
}

std::string TProductInfo::GetInternetaddress() const {
    // The first six characters of the product constant, lowercased, are appended to the site
    // chosen by language.
    std::string product = std::string(kProduct).substr(0, 6);
    for (char& c : product) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (GetLanguage() == LANG_GERMAN ? kSiteGerman : kSiteGeneral) + product;
}

void ZyndefsInitialization() {
    // A second call keeps the existing object, so the language is fixed at the first call.
    if (!ProductInfo) ProductInfo = new TProductInfo();
}

void ZyndefsFinalization() {
    // Nulling the pointer after delete makes a repeated finalization harmless and lets a later
    // initialization create a new object.
    delete ProductInfo;
    ProductInfo = nullptr;
}

} // namespace zyn
