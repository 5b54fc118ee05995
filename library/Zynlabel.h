// A line of text at a point of the scene, facing the viewer at a fixed size in pixels: the
// caption is drawn once into a texture bitmap, and every render projects the label's position
// into the window and draws that texture there through the view's 2D canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Zynobj.h"

namespace zyn {
using namespace vcl;

class TZynFont;
class TZynTexture;

class TZynLabel : public TZynObject {
    VCL_CLASS(TZynLabel, TZynObject)
public:
    explicit TZynLabel(TComponent* AOwner);
    ~TZynLabel() override;

    // Largest side of the caption bitmap; longer captions are cut off there.
    static constexpr int32_t kMaxSide = 4096;

    TZynFont* Font() const { return FFont.get(); }
    void SetFont(TZynFont* Value);  // copies; nullptr ignored
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetWidth(int32_t Value) { SetSize(0, Value); }
    void SetHeight(int32_t Value) { SetSize(1, Value); }
    // Index 0 sets Width, 1 Height; the texture bitmap follows outside design time.
    void SetSize(int32_t Index, int32_t Value);
    TZynTransparencyMode Transparency = tmAlpha;
    int32_t ShiftX = 0;
    int32_t ShiftY = 0;
    // The texture bitmap holds the current caption.
    bool Ready = false;

    // The texture the caption is drawn into (the label's own unless replaced), or nullptr.
    TZynTexture* CaptionTexture() const;

    // Remeasures Width and Height from the caption and marks the bitmap outdated.
    void DoOnChange(TObject* Sender);
    // Draws the caption into the texture bitmap.
    void Init();

    // The background colour the bitmap is filled with: the label's colour with one channel
    // moved by one, so it is never the label's colour nor the font's.
    static int32_t BackgroundColor(int32_t LabelColor, int32_t FontColor);
    // The bitmap side for a text extent: the smallest power of two not below it, at least 2.
    static int32_t BitmapSide(int32_t Extent);

    void WriteValues(IZynExchange* Exchange) override;
    void ReadValues(IZynExchange* Exchange) override;

protected:
    void DoRender(TZynCustomView* AView) override;

private:
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    void DrawAt(TZynCustomView* AView, int32_t X, int32_t Y);

    std::unique_ptr<TZynFont> FFont;
    std::string FCaption;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

} // namespace zyn
