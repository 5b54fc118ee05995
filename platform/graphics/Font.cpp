/*
 * Keeps the font attributes: each setter stores a differing value and runs Changed. Size is never
 * stored but derived from Height and PixelsPerInch through MulDiv in both directions. Assign
 * copies another font and converts Height when the two PixelsPerInch differ. Description turns
 * Height into the pixel em height that the rasteriser takes.
 */
#include "graphics/Font.h"

#include <algorithm>
#include <limits>

#include "classes/TypInfo.h"
#include "graphics/FontRaster.h"

namespace vcl {

VCL_IMPLEMENT_CLASS_PROPS(TFont, TPersistent, [](TPropertyBuilder<TFont>& p) {
    p.Integer("Charset", &TFont::Charset, &TFont::SetCharset, DEFAULT_CHARSET);
    p.Integer("Color", &TFont::Color, &TFont::SetColor);
    p.Integer("Height", &TFont::Height, &TFont::SetHeight);
    p.String("Name", &TFont::Name, &TFont::SetName);
    p.Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"}, fpDefault);
    auto& size = p.Integer("Size", &TFont::Size, &TFont::SetSize);
    p.Set("Style", &TFont::Style, &TFont::SetStyle, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, 0);
    // Size's stored callback always answers false, so only Height carries the value and Size
    // follows from it.
    size.stored = [](const TObject*) { return false; };
})

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
    if (Denominator == 0) return -1;
    const int64_t product = int64_t(Number) * int64_t(Numerator);
    const int64_t den = Denominator;
    const bool negative = (product < 0) != (den < 0);
    const int64_t a = product < 0 ? -product : product;
    const int64_t b = den < 0 ? -den : den;
    // Rounds the magnitudes and then restores the sign, so halves go away from zero: MulDiv(-3, 1,
    // 2) gives (3 + 1) / 2 = 2, then -2.
    int64_t q = (a + b / 2) / b;
    if (negative) q = -q;
    if (q > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (q < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

namespace {

// -v without overflow: the negation of INT32_MIN is INT32_MAX.
int32_t Negate(int32_t v) { return v == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -v; }

} // namespace

TFont::TFont() = default;

void TFont::Changed() { OnChange(this); }

void TFont::SetName(const std::string& Value) {
    if (Value.empty() || Value == FName) return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int32_t Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

// With Height -11 at 96 pixels per inch: MulDiv(-11, 72, 96) = -(792 + 48) / 96 = -8, negated to 8
// points.
int32_t TFont::Size() const { return Negate(MulDiv(FHeight, 72, FPixelsPerInch)); }

void TFont::SetSize(int32_t Value) { SetHeight(Negate(MulDiv(Value, FPixelsPerInch, 72))); }

void TFont::SetPixelsPerInch(int32_t Value) {
    // Values of 1 or more keep MulDiv's denominator in Size non-zero. No event fires here; Height
    // stays, so Size reads differently afterwards.
    if (Value >= 1) FPixelsPerInch = Value;
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetCharset(TFontCharset Value) {
    if (Value == FCharset) return;
    FCharset = Value;
    Changed();
}

void TFont::SetPitch(TFontPitch Value) {
    if (Value == FPitch) return;
    FPitch = Value;
    Changed();
}

void TFont::Assign(TPersistent* Source) {
    auto* other = dynamic_cast<TFont*>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    // Fields are written directly, which bypasses the setters' equality checks and the empty-name
    // rule.
    FName = other->FName;
    // At 96 versus 120 pixels per inch, Size 8 gives MulDiv(8, 120, 72) = 996 / 72 = 13, so Height
    // becomes -13.
    FHeight = other->FPixelsPerInch == FPixelsPerInch ? other->FHeight
                                                      : Negate(MulDiv(other->Size(), FPixelsPerInch, 72));
    FStyle = other->FStyle;
    FColor = other->FColor;
    FCharset = other->FCharset;
    FPitch = other->FPitch;
    Changed();
}

TFontDescription TFont::Description() const {
    TFontDescription d;
    d.Name = FName;
    d.Bold = FStyle.Contains(fsBold);
    d.Italic = FStyle.Contains(fsItalic);
    if (FHeight < 0) d.PixelHeight = Negate(FHeight);
    else if (FHeight > 0) d.PixelHeight = fontraster::EmHeightForCellHeight(d, FHeight);
    else d.PixelHeight = std::max(1, MulDiv(8, FPixelsPerInch, 72));  // the default: 8 points
    return d;
}

} // namespace vcl
