/*
 * Renders the label in two stages. Changes to the caption, font or colour go through DoOnChange,
 * which remeasures the caption and clears Ready. DoRender then calls Init to repaint the texture
 * bitmap, projects the label's position and hands it to DrawAt. DrawAt draws through the view's 2D
 * canvas inside a TCanvasStateScope, which puts the canvas state back afterwards. WriteValues and
 * ReadValues persist the label's own fields around the base object's.
 */
#include "Zynlabel.h"

#include <GL/gl.h>

#include <algorithm>

#include "Zyncanvasview.h"
#include "Zynpersist.h"
#include "Zyntex.h"
#include "Zynview.h"
#include "classes/TypInfo.h"
#include "graphics/Canvas.h"
#include "sysutils/SysUtils.h"

namespace zyn {

VCL_IMPLEMENT_CLASS_PROPS(TZynLabel, TZynObject, [](TPropertyBuilder<TZynLabel>& p) {
    p.Object("Font", &TZynLabel::Font, TZynFont::StaticClass());
    p.String("Caption", &TZynLabel::Caption, &TZynLabel::SetCaption);
    p.Integer("Width", &TZynLabel::Width, &TZynLabel::SetWidth);
    p.Integer("Height", &TZynLabel::Height, &TZynLabel::SetHeight);
    p.Enum("Transparency", &TZynLabel::Transparency, &TZynLabel::Transparency,
           std::vector<std::string>(std::begin(TZynTransparencyModeStr), std::end(TZynTransparencyModeStr)),
           tmAlpha);
    p.Integer("ShiftX", &TZynLabel::ShiftX, &TZynLabel::ShiftX, 0);
    p.Integer("ShiftY", &TZynLabel::ShiftY, &TZynLabel::ShiftY, 0);
    p.Reference("Texture", &TZynLabel::Texture, &TZynLabel::SetTexture, TZynRender::StaticClass());
})

namespace {

// Puts the canvas's transparency and transformation back when the label is done with them.
class TCanvasStateScope {
public:
    // Both values are copied on entry and written back by the destructor, so every way out of the
    // scope leaves the canvas as it was found.
    explicit TCanvasStateScope(TZynCanvas& Canvas) : FCanvas(Canvas), FTransparency(Canvas.Transparency) {
        FTransformation.Assign(Canvas.Transformation());
    }
    ~TCanvasStateScope() {
        FCanvas.Transformation()->Assign(&FTransformation);
        FCanvas.Transparency = FTransparency;
    }
    TCanvasStateScope(const TCanvasStateScope&) = delete;
    TCanvasStateScope& operator=(const TCanvasStateScope&) = delete;

private:
    TZynCanvas& FCanvas;
    TZynTransparencyMode FTransparency;
    TZynTransformation FTransformation;
};

} // namespace

// Font and colour changes both route to DoOnChange. The texture is set first so that SetSize can
// resize its bitmap. SetCaption then replaces the 64 by 16 start size with the measured extent,
// provided the class name differs from the still-empty caption.
TZynLabel::TZynLabel(TComponent* AOwner) : TZynObject(AOwner), FFont(std::make_unique<TZynFont>()) {
    FFont->OnChange = TNotifyEvent(this, &TZynLabel::DoOnChange);
    Color()->OnChange = TNotifyEvent(this, &TZynLabel::DoOnChange);
    SetTexture(new TZynTexture(this));  // owned as a component, freed with the label
    SetSize(0, 64);
    SetSize(1, 16);
    Color()->SetAlpha(0);
    Transparency = tmAlpha;
    SetCaption(ClassName());
}

// Detaches both handlers first, so a font or colour change while members and base are torn down
// cannot reach DoOnChange.
TZynLabel::~TZynLabel() {
    FFont->OnChange = TNotifyEvent();
    Color()->OnChange = TNotifyEvent();
}

// Returns nullptr when the texture is missing or is some other render node; SetSize, DoOnChange
// and Init then skip the bitmap.
TZynTexture* TZynLabel::CaptionTexture() const { return dynamic_cast<TZynTexture*>(Texture()); }

void TZynLabel::SetFont(TZynFont* Value) {
    if (Value) FFont->Assign(Value);
}

void TZynLabel::SetCaption(const std::string& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    DoOnChange(this);
}

void TZynLabel::SetSize(int32_t Index, int32_t Value) {
    TZynTexture* texture = CaptionTexture();
    // The bitmap never grows past kMaxSide, whatever the quad's size.
    const int32_t side = std::clamp(Value, 0, kMaxSide);
    // The stored size keeps the raw value and only the bitmap is clamped: a Width of 5000 stays
    // 5000 while the bitmap gets 4096 columns, and -3 gives 0. An unchanged value or an index
    // other than 0 or 1 still clears Ready.
    if (Index == 0 && Value != FWidth) {
        FWidth = Value;
        if (texture && !Designing()) texture->Bitmap()->SetWidth(side);
    } else if (Index == 1 && Value != FHeight) {
        FHeight = Value;
        if (texture && !Designing()) texture->Bitmap()->SetHeight(side);
    }
    Ready = false;
}

// Measures on the bitmap's own canvas after giving it the label font, so the size matches what
// Init draws.
void TZynLabel::DoOnChange(TObject*) {
    if (TZynTexture* texture = CaptionTexture()) {
        TCanvas* canvas = texture->Bitmap()->Canvas();
        canvas->SetFont(FFont.get());
        FWidth = std::min(canvas->TextWidth(FCaption), kMaxSide);
        FHeight = std::min(canvas->TextHeight(FCaption), kMaxSide);
    }
    Ready = false;
}

int32_t TZynLabel::BackgroundColor(int32_t LabelColor, int32_t FontColor) {
    // Only the low 24 bits of each colour count. With label 0x102030 and font 0x10202F, red down
    // gives the font colour, so red up gives 0x102031. With label 0x000000 and font 0x000001, red
    // down and green down are out of range and red up hits the font, so the result is 0x000100.
    const int32_t label = LabelColor & 0xFFFFFF, font = FontColor & 0xFFFFFF;
    // Red one down (one up from 0), else the other way, else green: never a borrow into the
    // next channel, and at most one of these candidates can be the font colour.
    for (int32_t shift : {0, 8})
        for (int32_t step : {-1, 1}) {
            const int32_t v = ((label >> shift) & 0xFF) + step;
            if (v < 0 || v > 255) continue;
            const int32_t candidate = (label & ~(0xFF << shift)) | (v << shift);
            if (candidate != font) return candidate;
        }
    return label ^ 1;  // not reached: red and green offer at least two candidates
}

// Extent 100 gives IntLog2(99) = 6 and so 128; Extent 128 gives IntLog2(127) = 6, still 128;
// Extent 5000 is capped to 4096 and gives 4096; Extent 0 or 1 gives 2.
int32_t TZynLabel::BitmapSide(int32_t Extent) {
    return 1 << (ZynMathIntLog2(std::min(Extent, kMaxSide) - 1) + 1);
}

void TZynLabel::Init() {
    TZynTexture* texture = CaptionTexture();
    if (!texture || Designing()) return;
    TBitmap* bitmap = texture->Bitmap();
    TCanvas* canvas = bitmap->Canvas();
    canvas->SetFont(FFont.get());
    const int32_t fontColor = ColorToRGB(FFont->Color());
    // The fill never equals the font colour, so text pixels stay distinguishable from the
    // background in the bitmap passed to SetMaskAlpha.
    canvas->Brush()->SetColor(BackgroundColor(Color()->Color(), fontColor));
    const int32_t w = BitmapSide(canvas->TextWidth(FCaption));
    const int32_t h = BitmapSide(canvas->TextHeight(FCaption));
    bitmap->SetSize(w, h);
    // The rectangle reaches one pixel past every edge, so its outline falls outside the bitmap and
    // the brush fill covers all of it.
    canvas->Rectangle(-1, -1, w + 1, h + 1);
    canvas->TextOut(0, 0, FCaption);
    // Ready takes SetMaskAlpha's result, so a failed call leaves it false and the next DoRender
    // runs Init again.
    Ready = texture->SetMaskAlpha(Color()->Alpha(), fontColor, FFont->Alpha());
}

void TZynLabel::DoRender(TZynCustomView* AView) {
    TZynObject::DoRender(AView);
    auto* view = dynamic_cast<TZynView*>(AView);
    if (!Ready || !view || AView->DrawMode == dmBitmap) Init();
    if (!AView || !AView->Canvas()) return;
    // The position is projected with the matrix that encloses the label.
    glPopMatrix();
    const TZynMathVector p = AView->WinFrom3D(Transformation()->Translation()->GetAsMathVector());
    // Pushing straight after the projection restores the stack depth, so later pops stay balanced.
    glPushMatrix();
    // The shift is added in 64 bits after rounding, so a large position plus ShiftX cannot
    // overflow before Clamp32 brings it into range.
    DrawAt(AView, Clamp32(int64_t(Round32(p.x)) + ShiftX), Clamp32(int64_t(Round32(p.y)) + ShiftY));
}

void TZynLabel::DrawAt(TZynCustomView* AView, int32_t X, int32_t Y) {
    TZynRender* texture = Texture();
    if (texture) texture->Render(AView);
    TZynCanvas& canvas = *AView->Canvas();
    TCanvasStateScope keep(canvas);
    canvas.Transparency = Transparency;
    // The label's rotation and scale act on the quad in window space; its position is X, Y.
    canvas.Transformation()->Assign(Transformation());
    canvas.Transformation()->Translation()->SetAsMathVector(ZEROVEC);
    // The source rectangle takes only the first Width by Height pixels of the power-of-two bitmap,
    // and the destination has the same size, so the text is drawn pixel for pixel.
    canvas.DrawTexture(TRect{X, Y, Clamp32(int64_t(X) + FWidth), Clamp32(int64_t(Y) + FHeight)}, texture,
                       TRect{0, 0, FWidth, FHeight});
}

void TZynLabel::WriteValues(IZynExchange* Exchange) {
    persist::WriteString(Exchange, "Caption", FCaption, "");
    persist::WriteString(Exchange, "Font", FFont->Name(), "");
    persist::WriteInt(Exchange, "Height", FHeight, 0);
    persist::WriteInt(Exchange, "Width", FWidth, 0);
    persist::WriteInt(Exchange, "ShiftX", ShiftX, 0);
    persist::WriteInt(Exchange, "ShiftY", ShiftY, 0);
    Exchange->addtag("Transparency", static_cast<int32_t>(Transparency), TZynTransparencyModeStr,
                     HighOf(TZynTransparencyModeStr));
    TZynObject::WriteValues(Exchange);
}

void TZynLabel::ReadValues(IZynExchange* Exchange) {
    TZynObject::ReadValues(Exchange);
    // The caption is read before the sizes: SetCaption remeasures, and the stored Height and Width
    // then replace that measure. A missing size is read as 0.
    SetCaption(persist::ReadString(Exchange, "Caption", ""));
    FFont->SetName(persist::ReadString(Exchange, "Font", ""));
    SetSize(1, persist::ReadInt(Exchange, "Height", 0));
    SetSize(0, persist::ReadInt(Exchange, "Width", 0));
    ShiftX = persist::ReadInt(Exchange, "ShiftX", 0);
    ShiftY = persist::ReadInt(Exchange, "ShiftY", 0);
    Transparency = static_cast<TZynTransparencyMode>(
        Exchange->getenums("Transparency", TZynTransparencyModeStr, HighOf(TZynTransparencyModeStr)));
}

} // namespace zyn
