#include <gtest/gtest.h>

#include "Zyndefs.h"
#include "Zynstartup.h"

using namespace zyn;

TEST(ProductInfo, VersionNameAndCopyright) {
    const TProductInfo info(LANG_NEUTRAL);
    // The version word holds the major number in its high 16 bits and the minor in its low 16, so
    // 0x00030002 reads as 3.2 in the version string below.
    EXPECT_EQ(info.GetVersion(), 0x00030002);
    EXPECT_EQ(info.GetBuild(), 180);
    EXPECT_EQ(info.GetVersionString(), "Version 3.2, Build 180");
    EXPECT_EQ(info.GetName(), "Marvik Zynar ");
    const std::string copyright = info.GetCopyright();
    EXPECT_EQ(copyright.back(), ' ');
    EXPECT_NE(copyright.find("Marvik"), std::string::npos);
}

// The general address comes from 0x09, and the neutral language must fall back to that same
// address, while German gets its own; each must end in "/zynar " with its trailing blank.
TEST(ProductInfo, WebAddressFollowsTheLanguage) {
    const std::string general = TProductInfo(0x09).GetInternetaddress();
    const std::string german = TProductInfo(LANG_GERMAN).GetInternetaddress();
    EXPECT_NE(general, german);
    for (const std::string& a : {general, german}) {
        ASSERT_GE(a.size(), 7u);
        EXPECT_EQ(a.substr(a.size() - 7), "/zynar ") << a;
    }
    EXPECT_EQ(TProductInfo(LANG_NEUTRAL).GetInternetaddress(), general);
}

TEST(ProductInfo, LanguageOfLocaleNames) {
    const struct {
        const char* locale;
        int32_t id;
    } cases[] = {{"de_DE.UTF-8", LANG_GERMAN}, {"de_AT@euro", LANG_GERMAN}, {"de", LANG_GERMAN},
                 {"DE_ch", LANG_GERMAN},       {"en_US.UTF-8", 0x09},       {"fr_FR", 0x0c},
                 {"C", LANG_NEUTRAL},          {"POSIX", LANG_NEUTRAL},     {"", LANG_NEUTRAL},
                 {"xx_YY", LANG_NEUTRAL},      {"C.UTF-8", LANG_NEUTRAL}};
    // Only the language part before '_', '.' or '@' decides the id, in either case ("DE_ch" is
    // German); "C", "POSIX", the empty name and unknown languages all give LANG_NEUTRAL.
    for (const auto& c : cases) EXPECT_EQ(PrimaryLanguageOfLocale(c.locale), c.id) << c.locale;
}

TEST(ProductInfo, GlobalInstanceExistsAfterStartUp) {
    ZynInitialize();
    ASSERT_NE(ProductInfo, nullptr);
    EXPECT_EQ(ProductInfo->GetVersionString(), "Version 3.2, Build 180");
}
