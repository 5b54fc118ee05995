// TFont: the text font of a canvas or a control: face name, height in pixels (negative: the
// character height without internal leading; positive: the cell height) or size in points,
// style, colour, character set and pitch. Every change (and every Assign) runs the virtual
// Changed, which fires OnChange. Description() gives the plain form the glyph services take.
#pragma once

#include <cstdint>
#include <string>

#include "classes/Events.h"
#include "classes/Persistent.h"
#include "classes/Set.h"
#include "graphics/Colors.h"

namespace vcl {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 4>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;

// A font as the rasterisers and glyph services take it: the face name (looked up through
// fontconfig), the character height in pixels (the em size; never 0) and the style.
struct TFontDescription {
    std::string Name;
    int32_t PixelHeight = 11;
    bool Bold = false;
    bool Italic = false;
    bool operator==(const TFontDescription&) const = default;
};

class TFont : public TPersistent {
    VCL_CLASS(TFont, TPersistent)
public:
    TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);  // an empty name is ignored
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    // Size in points: -Height * 72 / PixelsPerInch, rounded half away from zero.
    int32_t Size() const;
    void SetSize(int32_t Value);  // Height := -Value * PixelsPerInch / 72, rounded likewise
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value);  // values below 1 are ignored
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);

    // Copies every attribute of another TFont (a different PixelsPerInch keeps the point size)
    // and runs Changed once, even when nothing differs. OnChange stays this font's own.
    void Assign(TPersistent* Source) override;

    // Name, character height in pixels and style for the glyph services.
    TFontDescription Description() const;

    TNotifyEvent OnChange;

protected:
    // Runs after every change of an attribute and after Assign; fires OnChange.
    virtual void Changed();

private:
    std::string FName = "MS Sans Serif";
    int32_t FHeight = -11;
    int32_t FPixelsPerInch = 96;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
};

// Windows' MulDiv: Number * Numerator / Denominator in 64 bits, rounded half away from zero;
// the result is clamped to the 32-bit range, and a zero denominator gives -1.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

} // namespace vcl
