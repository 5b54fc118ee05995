// TFont: the size/height relation, change events, Assign and the plain description.
#include <gtest/gtest.h>

#include "graphics/Font.h"
#include "graphics/FontRaster.h"
#include "support/TestFont.h"

using namespace vcl;

TEST(Font, SizeAndHeightFollowPixelsPerInch) {
    struct Case { int32_t size, height; };
    // Height = -Size * 96 / 72 and back, rounded half away from zero, as the class library does.
    for (Case c : {Case{8, -11}, Case{9, -12}, Case{10, -13}, Case{12, -16}, Case{72, -96}, Case{-8, 11}}) {
        TFont f;
        f.SetSize(c.size);
        EXPECT_EQ(f.Height(), c.height) << c.size;
        EXPECT_EQ(f.Size(), c.size) << c.size;
    }
    TFont f;
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    f.SetHeight(-16);
    EXPECT_EQ(f.Size(), 12);
    f.SetPixelsPerInch(72);
    EXPECT_EQ(f.Size(), 16);
    f.SetPixelsPerInch(0);  // ignored
    EXPECT_EQ(f.PixelsPerInch(), 72);
}

TEST(Font, MulDivNeverOverflows) {
    EXPECT_EQ(MulDiv(INT32_MAX, 96, 72), INT32_MAX);
    EXPECT_EQ(MulDiv(INT32_MIN, 96, 72), INT32_MIN);
    EXPECT_EQ(MulDiv(5, 1, 0), -1);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);  // -1.5 rounds away from zero
    TFont f;
    f.SetSize(INT32_MAX);
    EXPECT_EQ(f.Height(), -INT32_MAX);
    f.SetSize(INT32_MIN);
    EXPECT_EQ(f.Height(), INT32_MAX);
    f.SetPixelsPerInch(1);
    f.SetHeight(INT32_MIN);
    EXPECT_EQ(f.Size(), INT32_MAX);
    EXPECT_EQ(f.Description().PixelHeight, INT32_MAX);
}

TEST(Font, ChangedFiresForRealChangesAndEveryAssign) {
    TFont f;
    int changes = 0;
    f.OnChange = [&](TObject* sender) { EXPECT_EQ(sender, &f); ++changes; };
    f.SetName("DejaVu Sans");
    f.SetName("DejaVu Sans");
    f.SetName("");  // ignored
    f.SetHeight(-20);
    f.SetStyle(TFontStyles{fsBold});
    f.SetColor(clRed);
    f.SetCharset(ANSI_CHARSET);
    f.SetPitch(fpFixed);
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(f.Name(), "DejaVu Sans");

    TFont other;
    other.SetPixelsPerInch(72);
    other.SetSize(10);  // height -10 at 72 dpi
    other.SetStyle(TFontStyles{fsItalic, fsUnderline});
    f.Assign(&other);
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(f.Size(), 10) << "a different resolution keeps the point size";
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(f.Style(), (TFontStyles{fsItalic, fsUnderline}));
    EXPECT_EQ(f.Color(), other.Color());
    EXPECT_FALSE(other.OnChange.Assigned());
    f.Assign(&other);
    EXPECT_EQ(changes, 8) << "Assign notifies even when nothing differs";
}

TEST(Font, DescriptionGivesTheCharacterHeightInPixels) {
    TFont f;
    f.SetName("DejaVu Sans");
    f.SetHeight(-20);
    f.SetStyle(TFontStyles{fsBold, fsItalic});
    TFontDescription d = f.Description();
    EXPECT_EQ(d.Name, "DejaVu Sans");
    EXPECT_EQ(d.PixelHeight, 20);
    EXPECT_TRUE(d.Bold);
    EXPECT_TRUE(d.Italic);

    f.SetHeight(24);  // a cell height: the em is smaller
    d = f.Description();
    EXPECT_GT(d.PixelHeight, 12);
    EXPECT_LT(d.PixelHeight, 24);

    f.SetHeight(0);
    EXPECT_GT(f.Description().PixelHeight, 0);
}

// A face name that is a font file's path names that file, with the style the file has; other
// names stay names for fontconfig unless they are classic faces of form files.
TEST(FontFaces, AFilePathNamesThatFile) {
    using namespace vcl::fontraster;
    std::string path;
    int index = -1;
    ASSERT_TRUE(FindFontFile(zyntest::TestFace(16), path, index));
    EXPECT_EQ(path, zyntest::kTestFaceFile);
    EXPECT_EQ(index, 0);
    EXPECT_GT(MeasureText(zyntest::TestFace(16), "abc").width, 0);

    const TFontDescription missing{"/nonexistent/face.ttf", 16, false, false};
    EXPECT_FALSE(FindFontFile(missing, path, index));
    EXPECT_EQ(MeasureText(missing, "abc").width, 0);

    // The bold file is bold already: asking for bold adds no synthetic emboldening.
    TFontDescription bold = zyntest::TestFace(20, true);
    const int32_t asked = MeasureText(bold, "WWWW").width;
    bold.Bold = false;
    EXPECT_EQ(asked, MeasureText(bold, "WWWW").width);

    EXPECT_EQ(FamilyFor("DejaVu Serif"), "DejaVu Serif");
}
