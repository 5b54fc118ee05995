// Solid 3D text: each character of a font becomes an OpenGL display list of its extruded
// outline, and the string is drawn by calling those lists. Two independent sets of 256 glyph
// lists: set 0 for the bound view drawing its window, set 1 for every other context and draw
// mode. Glyphs are built per character before a render and deleted after a render whenever
// they may not be reused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Zynobj.h"
#include "gl/Glyphs.h"

namespace vcl {
class TFont;
}

// X11's headers define FontChange as a macro, and a program may include them first: the macro
// is set aside for this header and restored at its end.
#pragma push_macro("FontChange")
#undef FontChange

namespace zyn {
using namespace vcl;

class TZynText : public TZynObject {
    VCL_CLASS(TZynText, TZynObject)
public:
    explicit TZynText(TComponent* AOwner);
    ~TZynText() override;

    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value);  // copies (which fires FontChange); nullptr ignored
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    float Depth = 0.15f;
    float GetDepth() const { return Depth; }
    void SetDepth(float Value) { Depth = Value; }
    float Quality() const { return FQuality; }
    void SetQuality(float Value);  // negative (and NaN) ignored
    // The chord deviation the outlines are flattened to: 0.01 / Quality, 0 for Quality 0.
    float Deviation() const;

    // Glyphs built so far, one counter for both sets.
    int32_t GlyphCount = 0;
    std::array<std::array<bool, 256>, 2> GlyphBuilt{};
    std::array<std::array<gl::GLYPHMETRICSFLOAT, 256>, 2> GlyphMetrics{};
    // First of the 256 lists of each set; 0 when the set has none.
    std::array<int32_t, 2> ListBase{};

    // 0 when AView is the bound view drawing its window, else 1.
    int32_t GlyphSet(const TZynCustomView* AView) const;
    // Builds the glyphs of AView's set that Text needs (AView's context current).
    void CreateMetrics(TZynCustomView* AView);
    // Drops AView's set when its context is current.
    void ClearMetrics(TZynCustomView* AView);
    // Builds all 256 glyphs of set 0 at once.
    void CreateAllMetrics();
    // Texture coordinates from the letters' xy plane.
    void GenerateTexture();
    // The font's change event: the glyphs built with the old font are dropped.
    void FontChange(TObject* Sender);

    void SetView(TZynCustomView* Value) override;
    void SetCached(bool Value) override;

    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    void BeforeRender(TZynCustomView* AView) override;
    void DoRender(TZynCustomView* AView) override;
    void AfterRender(TZynCustomView* AView) override;

private:
    int32_t ListsOf(size_t Set);
    void ForgetSet(size_t Set);
    void ClearSet(int32_t Set);
    // Drops both sets through a context of the share group.
    void DropGlyphs();

    std::unique_ptr<TFont> FFont;
    std::string FText;
    float FQuality = 0;
    std::array<int32_t, 2> FBuilt{};  // glyphs built per set
    gl::HDC FFontDC = 0;
};

void ZyntextInitialization();

} // namespace zyn

#pragma pop_macro("FontChange")
