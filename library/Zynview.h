// The 3D view: the control that owns an OpenGL rendering context for its window, renders one
// frame per paint through its camera and the application's OnRender, controls the write masks,
// depth test and stencil, renders into bitmaps, and answers selection and depth-picking
// questions by running OnRender again in another draw mode.
//
// Windows: in the FLTK back end the view's window is an X window with the visual of its pixel
// format; headless, the window's surface is an offscreen buffer of the client size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/Lists.h"
#include "graphics/Bitmap.h"
#include "Zyncam.h"
#include "Zyncanvasview.h"
#include "Zyncomp.h"

namespace zyn {
using namespace vcl;

class TZynCustomController;
class TZynView;

enum TZynBufferTypeItem { btColor, btDepth, btStencil };
using TZynBufferType = TSet<TZynBufferTypeItem, 3>;
enum TZynDrawValue { dvRed, dvBlue, dvGreen, dvAlpha, dvDepth, dvStencil };
using TZynDrawValues = TSet<TZynDrawValue, 6>;
enum TZynStencilMode { smDrawStencil, smInvertStencil, smApplyStencil, smIgnoreStencil };
enum TZynStencilOp { soRef, soInvert };

using TPixelFormatDescriptorArray = std::vector<gl::PIXELFORMATDESCRIPTOR>;
using TZynSetPixelFormat = TEvent<TPixelFormatDescriptorArray&, int32_t&>;
using TZynViewRenderEvent = TEvent<TZynView*>;
using TZynNotifyNextID = TEvent<TObject*, int32_t>;

// One entry of a logical palette.
struct TPaletteEntry {
    uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
    bool operator==(const TPaletteEntry&) const = default;
};
using TRGBPalette = std::array<TPaletteEntry, 256>;

// The 256 colours for a palette device whose pixel format is described by pfd: each index split
// into its red, green and blue bit fields and scaled to 0..255; a 3-3-2 format gets the system
// colours of the fix-up table at their indices. Formats of other than 8 colour bits get black.
TRGBPalette BuildRGBPalette(const gl::PIXELFORMATDESCRIPTOR& pfd);

// The descriptor the view asks for: a window (or no pass) or a bitmap, with double buffering or
// not, on an RGB device or one that needs a palette (then `device` is the device's format 1).
gl::PIXELFORMATDESCRIPTOR RequestedPixelFormat(bool Bitmap, bool DoubleBuffer, bool NeedPalette,
                                               const gl::PIXELFORMATDESCRIPTOR& device);

// ---------------------------------------------------------------------------------------------
// Selection hit records

class TZynName : public TObject {
    VCL_CLASS(TZynName, TObject)
public:
    uint32_t Name = 0;
};

class TZynSelection : public TObject {
    VCL_CLASS(TZynSelection, TObject)
public:
    TZynSelection() = default;
    ~TZynSelection() override;

    float ZMin = 0;
    float ZMax = 0;

    int32_t GetCount() const { return static_cast<int32_t>(FNames.size()); }
    uint32_t GetNames(int32_t i) const;  // EListError outside 0..Count-1
    bool IsSelected(uint32_t name) const;
    void Clear();
    // Reads one hit record at p (at most `available` words); returns the words it took.
    int32_t SetHitRecord(const uint32_t* p, int32_t available = INT32_MAX);

private:
    std::vector<std::unique_ptr<TZynName>> FNames;
};

class TZynSelectionList : public TObject {
    VCL_CLASS(TZynSelectionList, TObject)
public:
    TZynSelectionList() = default;
    ~TZynSelectionList() override;

    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TZynSelection* GetItems(int32_t i) const;  // EListError outside 0..Count-1
    bool IsSelected(uint32_t name) const;
    // The hit with the smallest ZMin; the earlier one on a tie; nullptr when empty.
    TZynSelection* GetTopMost() const;
    void Clear();
    // Reads `count` hit records from a selection buffer of `size` words.
    void SetHitRecords(const uint32_t* buffer, int32_t count, int32_t size = 4096);

private:
    std::vector<std::unique_ptr<TZynSelection>> FItems;
};

// ---------------------------------------------------------------------------------------------
// The view

class TZynView : public TZynCanvasView {
    VCL_CLASS(TZynView, TZynCanvasView)
public:
    explicit TZynView(TComponent* AOwner);
    ~TZynView() override;

    // ---- Context
    gl::HDC DeviceContext = 0;
    gl::HGLRC RenderingContext = 0;
    uint32_t Palette = 0;  // no palette devices exist here: always 0
    TZynSetPixelFormat OnSetPixelFormat;

    bool GetActive() const { return DeviceContext != 0 && RenderingContext != 0; }
    bool Active() const { return GetActive(); }
    bool DoubleBuffer() const { return FDoubleBuffer; }
    void SetDoubleBuffer(bool Value);

    bool OpenGLConnect();
    void OpenGLDisconnect();
    bool GetCurrent() override;
    void SetCurrent(bool Value) override;
    // Gives dc its pixel format for the current DrawMode (window or bitmap).
    void SetPixelFormat(gl::HDC dc, uint32_t& palette);
    static void GetPixelFormatList(gl::HDC dc, TPixelFormatDescriptorArray& list);
    // True when the device's pixel format 1 needs a palette (none does on this platform, so
    // no palette object is ever made; BuildRGBPalette gives its colours).
    bool CreateRGBPalette(gl::HDC dc, uint32_t& palette);
    bool PaletteChanged(bool Foreground);
    gl::HDC GetHDC() override { return DeviceContext; }
    unsigned long WindowVisualID() const override;
    bool IsRenderView() const override { return true; }

    // ---- Frame
    int32_t BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(int32_t Value);
    TZynCoordinates* Coordinates() const { return FCoordinates.get(); }
    void SetCoordinates(TZynCoordinates* Value);
    TZynCamera* Camera() const override { return FCamera; }
    void SetCamera(TZynCamera* Value);
    TZynCustomController* Controller() const { return FController; }
    void SetController(TZynCustomController* Value);
    TZynViewRenderEvent OnRender;

    TZynBufferType ClearBufferSet{btColor, btDepth};
    TZynDrawValues DrawValues() const { return FDrawValues; }
    void SetDrawValues(TZynDrawValues Value);
    bool DepthTestEnabled() const { return FDepthTestEnabled; }
    void SetDepthTestEnabled(bool Value);
    bool StencilTestEnabled() const { return FStencilTestEnabled; }
    void SetStencilTestEnabled(bool Value);
    int32_t StencilReference() const { return FStencilReference; }
    void SetStencilReference(int32_t Value);
    uint32_t StencilMask() const { return FStencilMask; }
    void SetStencilMask(uint32_t Value);
    uint32_t StencilTest() const { return FStencilTest; }
    void SetStencilTest(uint32_t Value);
    TZynStencilOp StencilOp() const { return FStencilOp; }
    void SetStencilOp(TZynStencilOp Value);
    void UpdateStencilSettings();
    void SetStencilMode(TZynStencilMode Mode);

    void InvalidateGL();
    virtual void RenderScene();
    virtual void RenderSceneGL();
    void SubChange(TObject* Sender);
    void ClearBuffers(TZynBufferType Buffers);
    bool GetImage(TBitmap* Bitmap);
    TZynMathVector ProjectVector(TZynTransformed* Node, const TZynMathVector& v);

    // ---- Selection and picking
    int32_t ObjectCounter = 0;
    TZynNotifyNextID OnNextID;
    int32_t PickTarget = 0;
    int32_t PickSubId = -2;
    TObject* PickObject = nullptr;

    void GetSelection(int32_t x, int32_t y, TZynSelectionList* List);
    int32_t GetNextID(TObject* Obj, int32_t SubId) override;
    void GetNextIdObj(TObject* Obj, int32_t SubId);
    int32_t GetObj(int32_t x, int32_t y, TObject*& Obj);
    bool GetPoint(int32_t x, int32_t y, TZynMathVector& v);
    virtual TZynMathVector WinTo3D(double x, double y, double z);
    TZynMathVector WinFrom3D(const TZynMathVector& v) override;

    // Published-property helpers.
    int32_t GetSelectWidth() const { return SelectWidth; }
    void SetSelectWidth(int32_t Value) { SelectWidth = Value; }
    int32_t GetSelectHeight() const { return SelectHeight; }
    void SetSelectHeight(int32_t Value) { SelectHeight = Value; }

    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool EraseBackground() const override { return false; }

protected:
    void Paint() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    // Every key reaches KeyDown and the controller: none acts as a dialog key here.
    bool WantsKey(uint16_t Key, TShiftState Shift) const override;

private:
    template <class F>
    void HandOn(F&& Handle);
    void ApplyWriteMasks();
    bool MakeOwnCurrent();  // makes the view's context current when it is not; false if inactive
    bool Selecting();       // a selection pass of this view runs (its context selects)
    int ChooseFormat(gl::HDC dc);
    bool RenderToBitmap(TBitmap* Bitmap);

    int32_t FBackgroundColor = 0;
    std::unique_ptr<TZynCoordinates> FCoordinates;
    TZynCamera* FCamera = nullptr;
    TZynCustomController* FController = nullptr;
    bool FDoubleBuffer = true;
    TZynDrawValues FDrawValues{dvRed, dvBlue, dvGreen, dvAlpha, dvDepth};
    bool FDepthTestEnabled = true;
    bool FStencilTestEnabled = false;
    int32_t FStencilReference = 1;
    uint32_t FStencilMask = 1;
    uint32_t FStencilTest = 0x0202;  // GL_EQUAL
    TZynStencilOp FStencilOp = soRef;
    int FConnectedWidth = 0, FConnectedHeight = 0;
    // The component GetObj picked, when PickObject is one: cleared once it is freed.
    TComponentRef<TComponent> FPickedComponent{this};
    bool FPickedIsComponent = false;
};

// Every view whose context was ever created, in order of connection (created at start-up).
extern TList* ViewList;
void AddViewtoList(TZynView* View);
void RemoveViewfromList(TZynView* View);

void ZynviewInitialization();
void ZynviewFinalization();

} // namespace zyn
