// Labels: caption bitmap, background and mask colours, and drawing at the projected point.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "Zyncanvasview.h"
#include "Zynlabel.h"
#include "Zyntex.h"
#include "graphics/Bitmap.h"
#include "graphics/Canvas.h"
#include "support/SceneLoad.h"
#include "support/ViewFixture.h"

using namespace zyn;
using namespace vcl;
using zyntest::kBlack;
using zyntest::kGreen;
using zyntest::Near;
using zyntest::Rgba;

namespace {

// Measures text the way the label's size is expected to be taken: on a fresh bitmap canvas that
// uses the label's font.
TSize TextSize(TZynLabel& label, const std::string& text) {
    TBitmap bitmap;
    bitmap.Canvas()->SetFont(label.Font());
    return {bitmap.Canvas()->TextWidth(text), bitmap.Canvas()->TextHeight(text)};
}

TEST(Label, NewLabelShowsItsClassNameMeasuredInItsFont) {
    TComponent owner(nullptr);
    auto* label = new TZynLabel(&owner);
    EXPECT_EQ(label->Caption(), "TZynLabel");
    EXPECT_EQ(label->Transparency, tmAlpha);
    EXPECT_EQ(label->Color()->Alpha(), 0.0f);
    ASSERT_NE(label->CaptionTexture(), nullptr);
    // The caption texture belongs to the label itself.
    EXPECT_EQ(label->CaptionTexture()->Owner(), label);
    const TSize size = TextSize(*label, "TZynLabel");
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(label->Width(), size.cx);
    EXPECT_EQ(label->Height(), size.cy);

    label->SetSize(0, 100);
    // SetSize makes the built bitmap out of date; the width set by SetCaption afterwards still
    // comes from measuring the new caption.
    EXPECT_FALSE(label->Ready);
    label->SetCaption("a longer caption");
    EXPECT_EQ(label->Width(), TextSize(*label, "a longer caption").cx);
}

TEST(Label, BitmapSideIsTheNextPowerOfTwoAtLeastTwo) {
    // Side for extent: the next power of two at or above the extent, at least 2 and at most 4096,
    // so 1, 0 and -7 give 2 and 100000 gives 4096.
    const std::pair<int32_t, int32_t> cases[] = {{33, 64}, {13, 16}, {2, 2},    {5, 8},
                                                 {1, 2},   {0, 2},   {-7, 2},   {64, 64},
                                                 {4096, 4096}, {100000, 4096}};
    for (auto [extent, side] : cases) EXPECT_EQ(TZynLabel::BitmapSide(extent), side) << extent;
}

// The background keeps the label's colour but one channel, moved by one without a borrow, and
// it is never the font colour (the mask would make the whole bitmap opaque).
TEST(Label, BackgroundDiffersFromLabelAndFontColourInOneChannelByOne) {
    // White can't be raised, so the lowest byte drops to FE.
    EXPECT_EQ(TZynLabel::BackgroundColor(0xFFFFFF, 0), 0xFFFFFE);
    EXPECT_EQ(TZynLabel::BackgroundColor(0x000000, 0xFFFFFF), 0x000001);
    EXPECT_EQ(TZynLabel::BackgroundColor(0x010000, 0), 0x010001);
    // Lowering 5 would give 4, the font colour, so the byte is raised to 6.
    EXPECT_EQ(TZynLabel::BackgroundColor(0x000005, 0x000004), 0x000006);
    const int32_t colours[] = {0x000000, 0x000001, 0x0000FF, 0x00FF00, 0x00FF01, 0x0100FF,
                               0xFFFFFF, 0xFFFFFE, 0x123456, 0x80FF7F};
    for (int32_t label : colours)
        for (int32_t font : colours)
            for (int32_t f : {font, label + 1, label - 1, label + 0x100, label - 0x100}) {
                // Masking keeps the font colour to 24 bits when label - 1 or label - 0x100 goes
                // below zero.
                const int32_t fontColour = f & 0xFFFFFF;
                const int32_t b = TZynLabel::BackgroundColor(label, fontColour);
                EXPECT_NE(b, label);
                EXPECT_NE(b, fontColour) << std::hex << label << " " << fontColour;
                int changed = 0;
                for (int shift : {0, 8, 16}) {
                    const int d = ((b >> shift) & 0xFF) - ((label >> shift) & 0xFF);
                    EXPECT_LE(std::abs(d), 1);
                    changed += d != 0;
                }
                EXPECT_EQ(changed, 1);
            }
}

// Text pixels carry the font's alpha, every other pixel the label colour's.
TEST(Label, InitDrawsTheCaptionWithAnExactColourMask) {
    TComponent owner(nullptr);
    auto* label = new TZynLabel(&owner);
    label->Font()->SetHeight(-20);
    label->Font()->SetColor(0x00FF00);
    label->Color()->SetColor(0x00FF01);  // one above the font colour
    label->SetCaption("Wq");
    label->Init();
    ASSERT_TRUE(label->Ready);
    const TBitmap& bitmap = *label->CaptionTexture()->Bitmap();
    // The bitmap sides are the power-of-two sides of the measured caption.
    EXPECT_EQ(bitmap.Width(), TZynLabel::BitmapSide(label->Width()));
    EXPECT_EQ(bitmap.Height(), TZynLabel::BitmapSide(label->Height()));
    const std::vector<uint8_t>& pixels = label->CaptionTexture()->PixelBuffer();
    // Four bytes per pixel, with alpha last.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(bitmap.Width()) * bitmap.Height() * 4);
    int text = 0, background = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const bool green = pixels[i] == 0 && pixels[i + 1] == 255 && pixels[i + 2] == 0;
        // Pixels other than text get the label colour's alpha, which is 0 by default, and text
        // pixels get 255.
        EXPECT_EQ(pixels[i + 3], green ? 255 : 0);
        (green ? text : background) += 1;
    }
    EXPECT_GT(text, 10);
    EXPECT_GT(background, text);

    // Caption, font, colour and size changes outdate the bitmap.
    const std::function<void()> changes[] = {[&] { label->SetCaption("Wx"); },
                                             [&] { label->Font()->SetColor(0x0000FF); },
                                             [&] { label->Color()->SetAlpha(0.5f); },
                                             [&] { label->SetSize(1, 40); }};
    // Each change starts from a fresh Init, so it alone is what clears Ready.
    for (const auto& change : changes) {
        label->Init();
        ASSERT_TRUE(label->Ready);
        change();
        EXPECT_FALSE(label->Ready);
    }
}

TEST(Label, VeryLongAndEmptyCaptionsStayBounded) {
    TComponent owner(nullptr);
    auto* label = new TZynLabel(&owner);
    label->SetCaption(std::string(100000, 'W'));
    // 100000 wide letters are clamped to kMaxSide instead of growing the width without bound.
    EXPECT_LE(label->Width(), TZynLabel::kMaxSide);
    label->Init();
    EXPECT_LE(label->CaptionTexture()->Bitmap()->Width(), TZynLabel::kMaxSide);
    label->Font()->SetName("No Such Face At All");  // measured in a default face
    label->SetCaption("abc");
    EXPECT_GT(label->Width(), 0);
    label->SetCaption("");
    label->Init();
    // An empty caption still gives a bitmap of at least the minimum side 2.
    EXPECT_GE(label->CaptionTexture()->Bitmap()->Width(), 2);
    label->SetSize(0, 1 << 30);
    EXPECT_LE(label->CaptionTexture()->Bitmap()->Width(), TZynLabel::kMaxSide);
}

// The label's own values come first; reading takes the named defaults, and a missing
// transparency reads as tmNone.
TEST(Label, SceneValuesComeBeforeTheObjectsAndReadWithTheirDefaults) {
    TComponent owner(nullptr);
    auto* label = new TZynLabel(&owner);
    label->SetCaption("x");
    label->ShiftX = 3;
    zyntest::RecordingExchange out;
    // Writes the label as an element named "Object" under the exchange's root.
    label->WriteComp(&out, "Object");
    auto& e = *out.Root().Children.at(0);
    ASSERT_GE(e.Attributes.size(), 7u);
    const char* first[] = {"Caption", "Font", "Height", "Width", "ShiftX", "ShiftY", "Transparency"};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(e.Attributes[i].first, first[i]);

    auto* back = new TZynLabel(&owner);
    // ShiftY is written as 0 and overwrites this 9 when the scene is read.
    back->ShiftY = 9;
    zyntest::RecordingExchange in;
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Caption(), "x");
    EXPECT_EQ(back->ShiftX, 3);
    EXPECT_EQ(back->ShiftY, 0);
    EXPECT_EQ(back->Transparency, tmAlpha);

    std::erase_if(e.Attributes, [](const auto& a) { return a.first == "Transparency"; });
    zyntest::LoadScene(&in, e, back);
    EXPECT_EQ(back->Transparency, tmNone);
}

class LabelView : public zyntest::ViewFixture {};

// The caption is drawn in the font colour with its quad at the projected point plus the shift;
// its background is transparent, and the canvas state is the one the label found.
TEST_F(LabelView, TextAtTheProjectedPointInTheFontColourOnATransparentBackground) {
    auto* label = new TZynLabel(form);
    label->Font()->SetHeight(-24);
    label->Font()->SetColor(0x00FF00);
    label->Color()->SetColor(0x00FF01);
    label->SetCaption("HW");
    label->ShiftX = 5;
    TZynMathVector at{};
    TZynTransparencyMode after = tmNone;
    // The origin is projected to window coordinates first. The canvas transparency is then set to
    // tmAddColor so that the render can be checked for restoring it.
    view->OnRender = [&](TZynView* v) {
        at = v->WinFrom3D({0, 0, 0});
        v->Canvas()->Transparency = tmAddColor;
        label->Render(v);
        after = v->Canvas()->Transparency;
    };
    Paint();
    EXPECT_EQ(after, tmAddColor);
    // The quad starts at the projected x plus ShiftX 5; y is not shifted because ShiftY is 0.
    const int x0 = static_cast<int>(std::lround(at.x)) + 5, y0 = static_cast<int>(std::lround(at.y));
    int green = 0;
    for (int y = y0; y < y0 + label->Height(); ++y)
        for (int x = x0 - 5; x < x0 + label->Width(); ++x) {
            const Rgba c = PixelAt(x, y);
            if (x < x0) {
                EXPECT_TRUE(Near(c, kBlack, 8)) << x << "," << y << " " << c;
                continue;
            }
            const bool isGreen = Near(c, kGreen, 8);
            // Inside the quad, every pixel is either font green or black: the 0x00FF01 background
            // is never drawn.
            EXPECT_TRUE(isGreen || Near(c, kBlack, 8)) << x << "," << y << " " << c;
            green += isGreen;
        }
    EXPECT_GT(green, 20);
    // Text pixels fill less than half of the quad.
    EXPECT_LT(green, label->Width() * label->Height() / 2);
}

} // namespace
