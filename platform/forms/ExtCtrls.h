// Extra controls: TPanel, TBevel, TImage and TShape.
#pragma once

#include <memory>

#include "forms/Controls.h"
#include "forms/StdCtrls.h"

namespace vcl {

// Forward declarations are enough here: the members are unique_ptrs, and the destructors are
// defined in ExtCtrls.cpp.
class TPicture;
class TPen;
class TBrush;

// The order of each enum must stay in step with its name list in ExtCtrls.cpp.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// A container with bevelled edges and a centred caption. The client area lies inside the
// bevels and the border: aligned children stay inside it.
class TPanel : public TCustomControl {
    VCL_CLASS(TPanel, TCustomControl)
public:
    explicit TPanel(TComponent* AOwner);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    TAlignment Alignment() const { return FAlignment; }
    // Unlike the edge setters, this one only refreshes the mirror and does not realign the
    // children.
    void SetAlignment(TAlignment Value) { FAlignment = Value; PeerChanged(); }
    // The width of the edge: both bevels and the border.
    int EdgeWidth() const;
    // The rectangle inside the edge, in the panel's own coordinates; never inverted when the panel
    // is small.
    TRect AlignRect() const override;

private:
    // Shared by the four edge setters: it refreshes the mirror, then realigns the children.
    void EdgeChanged();

    // With these defaults the edge is one pixel wide, from the raised outer bevel alone.
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TAlignment FAlignment = taCenter;
};

class TBevel : public TGraphicControl {
    VCL_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    // Both setters only refresh the mirror; the bevel has no other state that depends on them.
    void SetShape(TBevelShape Value) { FShape = Value; PeerChanged(); }
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value) { FStyle = Value; PeerChanged(); }

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

class TImage : public TGraphicControl {
    VCL_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    // The picture belongs to the image. Edit it in place, and its OnChange resizes and repaints
    // the image.
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value);
    bool Stretch() const { return FStretch; }
    // Stretch, Center and Proportional only refresh the mirror; DestRect reads them when the
    // picture is drawn.
    void SetStretch(bool Value) { FStretch = Value; PeerChanged(); }
    bool Center() const { return FCenter; }
    void SetCenter(bool Value) { FCenter = Value; PeerChanged(); }
    bool Proportional() const { return FProportional; }
    void SetProportional(bool Value) { FProportional = Value; PeerChanged(); }
    // An AutoSize image takes the size of its picture.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; PeerChanged(); }
    // Where the picture is drawn inside the control (stretched, proportional, centred or at
    // the top left).
    TRect DestRect() const;

private:
    // The picture's OnChange handler, which SetAutoSize also calls.
    void PictureChanged(TObject* Sender);

    // Created by the constructor and not replaced by any member here, so Picture() stays valid for
    // the image's whole life.
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FAutoSize = false;
    bool FTransparent = false;
};

class TShape : public TGraphicControl {
    VCL_CLASS(TShape, TGraphicControl)
public:
    explicit TShape(TComponent* AOwner);
    ~TShape() override;
    TShapeType Shape() const { return FShape; }
    // Unlike the bevel and image setters, this one repaints without calling PeerChanged.
    void SetShape(TShapeType Value) { FShape = Value; Invalidate(); }
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(TBrush* Value);
    TPen* Pen() const { return FPen.get(); }
    void SetPen(TPen* Value);

private:
    // The OnChange handler of both the brush and the pen: it refreshes the mirror, then repaints.
    void StyleChanged(TObject* Sender);

    TShapeType FShape = stRectangle;
    // Created in the constructor and only copied into afterwards by SetBrush and SetPen.
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
};

} // namespace vcl
