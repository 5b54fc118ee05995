/*
 * Registers the published properties of the panel, bevel, image and shape controls, with their
 * enum names and defaults, and implements their setters. Each setter stores its value and then has
 * the control's mirror refresh through PeerChanged, and also realigns or repaints where the layout
 * or the drawing depends on that value. A panel's edge width (the border plus each bevel that is
 * not bvNone) shrinks the rectangle its aligned children use. An image works out where its picture
 * lands from Stretch, Proportional and Center, and follows picture changes through OnChange; a
 * shape does the same for its brush and pen.
 */
#include "forms/ExtCtrls.h"

#include <algorithm>

#include "classes/TypInfo.h"
#include "graphics/Canvas.h"
#include "graphics/Picture.h"

namespace vcl {

namespace {
// Each name list is in the same order as its enum's values in ExtCtrls.h.
std::vector<std::string> BevelCutNames() {
    return {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
}
std::vector<std::string> BevelShapeNames() {
    return {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine",
            "bsSpacer"};
}
std::vector<std::string> BevelStyleNames() {
    return {"bsLowered", "bsRaised"};
}
std::vector<std::string> ShapeNames() {
    return {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"};
}
std::vector<std::string> AlignmentNames() {
    return {"taLeftJustify", "taRightJustify", "taCenter"};
}
} // namespace

VCL_IMPLEMENT_CLASS_PROPS(TPanel, TCustomControl, [](TPropertyBuilder<TPanel>& p) {
    // Each default passed here equals the field's initial value in the header.
    p.Enum("Alignment", &TPanel::Alignment, &TPanel::SetAlignment, AlignmentNames(), taCenter);
    p.Enum("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner, BevelCutNames(), bvNone);
    p.Enum("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter, BevelCutNames(), bvRaised);
    p.Integer("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth, 1);
    p.Integer("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth, 0);
})

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    FWidth = 185;
    FHeight = 41;
}

void TPanel::SetBevelOuter(TBevelCut Value) { FBevelOuter = Value; EdgeChanged(); }
void TPanel::SetBevelInner(TBevelCut Value) { FBevelInner = Value; EdgeChanged(); }
// Clamping keeps each bevel at least one pixel: 0 becomes 1 and 5000 becomes 1000. The border may
// be 0.
void TPanel::SetBevelWidth(int Value) { FBevelWidth = std::clamp(Value, 1, 1000); EdgeChanged(); }
void TPanel::SetBorderWidth(int Value) { FBorderWidth = std::clamp(Value, 0, 1000); EdgeChanged(); }

void TPanel::EdgeChanged() {
    // A label's mirror sizing it to its text, and the layout, run OnResize handlers.
    const TComponentHold hold(this);
    // The mirror shows the new box first; Realign then moves the aligned children into the
    // AlignRect that the new edge gives.
    PeerChanged();
    Realign();
}

int TPanel::EdgeWidth() const {
    int edge = FBorderWidth;
    // Example: border 2, raised outer bevel, lowered inner bevel, bevel width 3 gives an edge of 2
    // + 3 + 3 = 8.
    if (FBevelOuter != bvNone) edge += FBevelWidth;
    if (FBevelInner != bvNone) edge += FBevelWidth;
    return edge;
}

TRect TPanel::AlignRect() const {
    const int e = EdgeWidth();
    // max keeps the rectangle from turning inside out on a small panel. A height of 10 with an
    // edge of 8 gives top 8 and bottom max(2, 8) = 8, an empty band.
    return {e, e, std::max(Width() - e, e), std::max(Height() - e, e)};
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TBevel, TGraphicControl, [](TPropertyBuilder<TBevel>& p) {
    p.Enum("Shape", &TBevel::Shape, &TBevel::SetShape, BevelShapeNames(), bsBox);
    p.Enum("Style", &TBevel::Style, &TBevel::SetStyle, BevelStyleNames(), bsLowered);
})

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FWidth = 50;
    FHeight = 50;
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TImage, TGraphicControl, [](TPropertyBuilder<TImage>& p) {
    p.Bool("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize, false);
    p.Bool("Center", &TImage::Center, &TImage::SetCenter, false);
    p.Object("Picture", &TImage::Picture, TPicture::StaticClass());
    p.Bool("Proportional", &TImage::Proportional, &TImage::SetProportional, false);
    p.Bool("Stretch", &TImage::Stretch, &TImage::SetStretch, false);
    p.Bool("Transparent", &TImage::Transparent, &TImage::SetTransparent, false);
})

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FWidth = 105;
    FHeight = 105;
    // Changes that the picture reports through OnChange resize the image (when AutoSize is on) and
    // repaint it.
    FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
}

// Defined here, where TPicture is a complete type, because the header only declares it and
// unique_ptr needs it for deletion.
TImage::~TImage() = default;

// The image keeps its own picture: Value's contents go in through Assign, and the pointer is not
// stored.
void TImage::SetPicture(TPicture* Value) { FPicture->Assign(Value); }

void TImage::SetAutoSize(bool Value) {
    FAutoSize = Value;
    // Turning AutoSize on resizes the image to its current picture at once.
    PictureChanged(this);
}

void TImage::PictureChanged(TObject*) {
    const TComponentHold hold(this);  // OnResize may free the image
    // Only a picture with both sides positive resizes the control; an empty picture leaves its
    // size alone.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    PeerChanged();
    Invalidate();
}

TRect TImage::DestRect() const {
    const int pw = FPicture->Width(), ph = FPicture->Height();
    int w = pw, h = ph;
    // An empty picture draws nowhere.
    if (pw <= 0 || ph <= 0) return {0, 0, 0, 0};
    // A Proportional picture is only scaled when it is larger than the control in some direction;
    // a smaller one keeps its size unless Stretch is also on.
    if (FStretch || (FProportional && (pw > Width() || ph > Height()))) {
        if (FProportional) {
            // The larger ratio decides, so the picture fits whole; 64-bit products.
            if (int64_t(Width()) * ph <= int64_t(Height()) * pw) {
                // Example: control 200x100, picture 400x100. Since 200*100 = 20000 <= 100*400 =
                // 40000, w = 200 and h = 100*200/400 = 50.
                w = Width();
                h = static_cast<int>(int64_t(ph) * Width() / pw);
            } else {
                h = Height();
                w = static_cast<int>(int64_t(pw) * Height() / ph);
            }
        } else {
            // Stretch without Proportional fills the whole control and ignores the aspect ratio.
            w = Width();
            h = Height();
        }
    }
    // Center splits the space left over. It goes negative when the picture is wider than the
    // control: a width of 100 with w = 150 gives x = -25.
    const int x = FCenter ? (Width() - w) / 2 : 0;
    const int y = FCenter ? (Height() - h) / 2 : 0;
    return {x, y, x + w, y + h};
}

// ---------------------------------------------------------------------------------------------

VCL_IMPLEMENT_CLASS_PROPS(TShape, TGraphicControl, [](TPropertyBuilder<TShape>& p) {
    p.Object("Brush", &TShape::Brush, TBrush::StaticClass());
    p.Object("Pen", &TShape::Pen, TPen::StaticClass());
    p.Enum("Shape", &TShape::Shape, &TShape::SetShape, ShapeNames(), stRectangle);
})

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {
    FWidth = 65;
    FHeight = 65;
    FBrush->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
    // Brush and pen changes both end in StyleChanged.
    FPen->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

// Out of line for the same reason as TImage's destructor.
TShape::~TShape() = default;

// As with SetPicture, the shape keeps its own brush and pen and copies into them.
void TShape::SetBrush(TBrush* Value) { FBrush->Assign(Value); }
void TShape::SetPen(TPen* Value) { FPen->Assign(Value); }

void TShape::StyleChanged(TObject*) {
    PeerChanged();
    Invalidate();
}

} // namespace vcl
