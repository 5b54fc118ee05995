#include "Zynview.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <string>

#include "classes/TypInfo.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "gl/GLPlatform.h"
#include "sysutils/Exceptions.h"
#include "sysutils/ScopeExit.h"
#include "sysutils/SysUtils.h"
#include "Zynattr.h"
#include "Zyncam.h"
#include "Zyncntrl.h"
#include "Zynmat.h"
#include "Zyntex.h"


namespace zyn {

VCL_IMPLEMENT_CLASS(TZynName, TObject)
VCL_IMPLEMENT_CLASS(TZynSelection, TObject)
VCL_IMPLEMENT_CLASS(TZynSelectionList, TObject)
// Of the control base's properties the view publishes those of every control (Left, Top,
// Width, Height, Cursor, Hint), Align, Color (default clWindow), TabStop, TabOrder, Visible and
// the mouse, key, focus and resize events; the others stay unpublished.
VCL_IMPLEMENT_CLASS_PROPS(TZynView, TZynCanvasView, [](TPropertyBuilder<TZynView>& p) {
    p.Unpublish({"Anchors", "Enabled", "Caption", "ShowHint", "Font", "Cursor", "Hint"});
    p.Integer("Color", &TZynView::Color, &TZynView::SetColor, clWindow);
    p.Bool("Active", &TZynView::GetActive, nullptr);
    p.Integer("BackgroundColor", &TZynView::BackgroundColor, &TZynView::SetBackgroundColor, 0);
    p.Object("Coordinates", &TZynView::Coordinates, TZynCoordinates::StaticClass());
    p.Reference("Camera", &TZynView::Camera, &TZynView::SetCamera, TZynCamera::StaticClass());
    p.Bool("DoubleBuffer", &TZynView::DoubleBuffer, &TZynView::SetDoubleBuffer, true);
    p.Event("OnRender", &TZynView::OnRender);
    p.Reference("Controller", &TZynView::Controller, &TZynView::SetController,
                TZynCustomController::StaticClass());
    p.Event("OnSetPixelFormat", &TZynView::OnSetPixelFormat);
    p.Integer("SelectWidth", &TZynView::GetSelectWidth, &TZynView::SetSelectWidth, 5);
    p.Integer("SelectHeight", &TZynView::GetSelectHeight, &TZynView::SetSelectHeight, 5);
})

TList* ViewList = nullptr;

namespace {

// The matrices and viewport in force, as gluProject and gluUnProject take them.
struct TGLProjectionState {
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
};

TGLProjectionState CurrentProjectionState() {
    TGLProjectionState s;
    glGetDoublev(GL_MODELVIEW_MATRIX, s.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, s.projection);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    return s;
}

constexpr int32_t kSelectBufferSize = 4096;

// RAII owners of the temporary surface and context of a bitmap pass.
struct TScopedDC {
    gl::HDC dc = 0;
    ~TScopedDC() {
        if (dc) gl::ReleaseDC(dc);
    }
};
struct TScopedRC {
    gl::HGLRC rc = 0;
    ~TScopedRC() {
        if (rc) gl::DeleteContext(rc);
    }
};

struct TPaletteFix {
    int index;
    uint8_t r, g, b;
};
constexpr TPaletteFix kPaletteFixes[] = {
    {3, 128, 0, 0},     {24, 0, 128, 0},     {27, 128, 128, 0},    {64, 0, 0, 128},
    {67, 128, 0, 128},  {88, 0, 128, 128},   {173, 192, 192, 192}, {181, 192, 220, 192},
    {236, 166, 202, 240}, {247, 255, 246, 240}, {164, 160, 160, 164}, {91, 128, 128, 128},
};

uint8_t ScaleComponent(int c, int bits, int shift) {
    if (bits <= 0 || bits > 8) return 0;
    const int max = (1 << bits) - 1;
    const int v = (c >> shift) & max;
    return static_cast<uint8_t>(Round32(v * 255.0 / max));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure helpers

TRGBPalette BuildRGBPalette(const gl::PIXELFORMATDESCRIPTOR& pfd) {
    TRGBPalette palette{};
    if (pfd.cColorBits != 8) return palette;
    for (int c = 0; c < 256; ++c) {
        palette[c].peRed = ScaleComponent(c, pfd.cRedBits, pfd.cRedShift);
        palette[c].peGreen = ScaleComponent(c, pfd.cGreenBits, pfd.cGreenShift);
        palette[c].peBlue = ScaleComponent(c, pfd.cBlueBits, pfd.cBlueShift);
    }
    const bool is332 = pfd.cRedBits == 3 && pfd.cRedShift == 0 && pfd.cGreenBits == 3 &&
                       pfd.cGreenShift == 3 && pfd.cBlueBits == 2 && pfd.cBlueShift == 6;
    if (is332)
        for (const TPaletteFix& f : kPaletteFixes) palette[f.index] = {f.r, f.g, f.b, 0};
    return palette;
}

gl::PIXELFORMATDESCRIPTOR RequestedPixelFormat(bool Bitmap, bool DoubleBuffer, bool NeedPalette,
                                               const gl::PIXELFORMATDESCRIPTOR& device) {
    gl::PIXELFORMATDESCRIPTOR pfd;
    if (!Bitmap) {
        uint32_t flags = gl::PFD_DRAW_TO_WINDOW | gl::PFD_SUPPORT_OPENGL;
        if (DoubleBuffer) flags |= gl::PFD_DOUBLEBUFFER | gl::PFD_SWAP_COPY;
        if (NeedPalette) {
            pfd = device;
            pfd.dwFlags = flags | gl::PFD_NEED_PALETTE;
            pfd.iPixelType = gl::PFD_TYPE_COLORINDEX;
        } else {
            pfd.dwFlags = flags;
            pfd.iPixelType = gl::PFD_TYPE_RGBA;
            pfd.cColorBits = 24;
            pfd.cDepthBits = 32;
            pfd.cStencilBits = 1;
            pfd.iLayerType = gl::PFD_MAIN_PLANE;
        }
        return pfd;
    }
    if (NeedPalette) {
        pfd = device;
        pfd.dwFlags = 0xBC;  // window and bitmap drawing, GDI, OpenGL, palette
        pfd.iPixelType = gl::PFD_TYPE_COLORINDEX;
    } else {
        pfd.dwFlags = 0x3C;  // window and bitmap drawing, GDI, OpenGL
        pfd.iPixelType = gl::PFD_TYPE_RGBA;
        pfd.cDepthBits = 32;
        pfd.cStencilBits = 1;
        pfd.iLayerType = gl::PFD_MAIN_PLANE;
    }
    return pfd;
}

// ---------------------------------------------------------------------------------------------
// Hit records

TZynSelection::~TZynSelection() = default;

uint32_t TZynSelection::GetNames(int32_t i) const {
    if (i < 0 || i >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(i) + ")");
    return FNames[static_cast<size_t>(i)]->Name;
}

bool TZynSelection::IsSelected(uint32_t name) const {
    for (const auto& n : FNames)
        if (n->Name == name) return true;
    return false;
}

void TZynSelection::Clear() {
    FNames.clear();
    ZMin = 0;
    ZMax = 0;
}

int32_t TZynSelection::SetHitRecord(const uint32_t* p, int32_t available) {
    Clear();
    ZMin = 1.0f;
    ZMax = 1.0f;
    if (available < 3) return available < 0 ? 0 : available;
    // A record that claims more names than the buffer holds is cut at the buffer's end.
    const int64_t n = std::min<int64_t>(p[0], available - 3);
    if (n > 0) {
        ZMin = static_cast<float>(p[1] / 4294967295.0);
        ZMax = static_cast<float>(p[2] / 4294967295.0);
        for (int64_t i = 0; i < n; ++i) {
            auto name = std::make_unique<TZynName>();
            name->Name = p[3 + i];
            FNames.push_back(std::move(name));
        }
    }
    return static_cast<int32_t>(n + 3);
}

TZynSelectionList::~TZynSelectionList() = default;

TZynSelection* TZynSelectionList::GetItems(int32_t i) const {
    if (i < 0 || i >= GetCount())
        throw EListError("List index out of bounds (" + std::to_string(i) + ")");
    return FItems[static_cast<size_t>(i)].get();
}

bool TZynSelectionList::IsSelected(uint32_t name) const {
    for (const auto& s : FItems)
        if (s->IsSelected(name)) return true;
    return false;
}

TZynSelection* TZynSelectionList::GetTopMost() const {
    TZynSelection* top = nullptr;
    for (const auto& s : FItems)
        if (!top || s->ZMin < top->ZMin) top = s.get();
    return top;
}

void TZynSelectionList::Clear() { FItems.clear(); }

void TZynSelectionList::SetHitRecords(const uint32_t* buffer, int32_t count, int32_t size) {
    Clear();
    int32_t at = 0;
    for (int32_t i = 0; i < count && at < size; ++i) {
        auto s = std::make_unique<TZynSelection>();
        at += s->SetHitRecord(buffer + at, size - at);
        FItems.push_back(std::move(s));
    }
}

// ---------------------------------------------------------------------------------------------
// View list

void AddViewtoList(TZynView* View) {
    if (!ViewList || ViewList->IndexOf(View) >= 0) return;
    ViewList->Add(View);
    if (ViewList->Count() > 1) {
        auto* first = static_cast<TZynView*>(ViewList->First());
        gl::ShareLists(first->RenderingContext, View->RenderingContext);
    }
}

void RemoveViewfromList(TZynView* View) {
    if (ViewList) ViewList->Remove(View);
}

void ZynviewInitialization() {
    if (!ViewList) ViewList = new TList();
}

void ZynviewFinalization() {
    delete ViewList;
    ViewList = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Construction and the context

TZynView::TZynView(TComponent* AOwner)
    : TZynCanvasView(AOwner), FCoordinates(std::make_unique<TZynCoordinates>()) {
    SetBounds(Left(), Top(), 400, 250);
    SetColor(clWindow);  // a plain control's colour, not the button face of forms and panels
    FCoordinates->OnChange = TNotifyEvent(this, &TZynView::SubChange);
    SetTabStop(false);
    SelectWidth = 5;
    SelectHeight = 5;
    DrawMode = dmNothing;
}

TZynView::~TZynView() {
    RemoveViewfromList(this);
    // The camera must not call back into a freed view; a handler of another view sharing the
    // camera stays.
    if (FCamera && FCamera->OnChange == TNotifyEvent(this, &TZynView::SubChange)) FCamera->OnChange = nullptr;
}

unsigned long TZynView::WindowVisualID() const {
    const gl::PIXELFORMATDESCRIPTOR pfd =
        RequestedPixelFormat(false, FDoubleBuffer, false, gl::PIXELFORMATDESCRIPTOR{});
    return gl::GetX11VisualID(gl::ChoosePixelFormat(0, pfd));
}

void TZynView::CreateWnd() {
    TZynCanvasView::CreateWnd();
    OpenGLConnect();
}

void TZynView::DestroyWnd() {
    // No palette object exists on this platform, so there is nothing to delete.
    if (GetActive()) OpenGLDisconnect();
    TZynCanvasView::DestroyWnd();
}

void TZynView::Resize() {
    const TComponentHold hold(this);  // OnResize may free the view
    TZynCanvasView::Resize();
    // A headless window is an offscreen buffer of a fixed size: a new size needs a new one.
    if (GetActive() && NativeWindow() == 0 &&
        (ClientWidth() != FConnectedWidth || ClientHeight() != FConnectedHeight)) {
        OpenGLDisconnect();
        OpenGLConnect();
    }
}

// OnSetPixelFormat may free the view: held, it connects all the same and disconnects as it goes.
bool TZynView::OpenGLConnect() {
    if (ComponentState().Contains(csDesigning)) return false;
    const TComponentHold hold(this);
    try {
        const unsigned long window = NativeWindow();
        DeviceContext = window ? gl::CreateWindowDC(window)
                               : gl::CreateOffscreenDC(std::max(1, ClientWidth()),
                                                       std::max(1, ClientHeight()));
        if (DeviceContext == 0) throw Exception("Call to OpenGL function GetDC() failed.");
        FConnectedWidth = ClientWidth();
        FConnectedHeight = ClientHeight();
        SetPixelFormat(DeviceContext, Palette);
        RenderingContext = gl::CreateContext(DeviceContext);
        if (RenderingContext == 0)
            throw Exception("Call to OpenGL function wglCreateContext() failed.");
        AddViewtoList(this);
        SetCurrent(true);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SetDrawValues(FDrawValues);
        SetCurrent(false);
        return true;
    } catch (...) {
        OpenGLDisconnect();
        return false;
    }
}

void TZynView::OpenGLDisconnect() {
    if (ComponentState().Contains(csDesigning)) return;
    gl::MakeCurrent(0, 0);
    if (RenderingContext) {
        gl::DeleteContext(RenderingContext);
        RenderingContext = 0;
    }
    if (DeviceContext) {
        gl::ReleaseDC(DeviceContext);
        DeviceContext = 0;
    }
}

bool TZynView::GetCurrent() {
    return GetActive() &&
           (DrawMode == dmBitmap || gl::GetCurrentContext() == RenderingContext);
}

void TZynView::SetCurrent(bool Value) {
    if (Value) gl::MakeCurrent(DeviceContext, RenderingContext);
    else gl::MakeCurrent(0, 0);
}

bool TZynView::MakeOwnCurrent() {
    if (!GetActive()) return false;
    if (!GetCurrent()) SetCurrent(true);
    return GetCurrent();
}

void TZynView::GetPixelFormatList(gl::HDC dc, TPixelFormatDescriptorArray& list) {
    const int n = gl::DescribePixelFormat(dc, 1, nullptr);
    list.assign(static_cast<size_t>(std::max(0, n)), gl::PIXELFORMATDESCRIPTOR{});
    for (int i = 0; i < n; ++i) gl::DescribePixelFormat(dc, i + 1, &list[static_cast<size_t>(i)]);
}

bool TZynView::CreateRGBPalette(gl::HDC dc, uint32_t& palette) {
    palette = 0;
    gl::PIXELFORMATDESCRIPTOR first;
    if (gl::DescribePixelFormat(dc, 1, &first) == 0) return false;
    return (first.dwFlags & gl::PFD_NEED_PALETTE) != 0;
}

int TZynView::ChooseFormat(gl::HDC dc) {
    gl::PIXELFORMATDESCRIPTOR device;
    gl::DescribePixelFormat(dc, 1, &device);
    uint32_t palette = 0;
    const bool needPalette = CreateRGBPalette(dc, palette);
    const gl::PIXELFORMATDESCRIPTOR pfd =
        RequestedPixelFormat(DrawMode == dmBitmap, FDoubleBuffer, needPalette, device);
    int format = gl::ChoosePixelFormat(dc, pfd);
    if (OnSetPixelFormat) {
        TPixelFormatDescriptorArray list;
        GetPixelFormatList(dc, list);
        int32_t num = format - 1;
        OnSetPixelFormat(list, num);
        if (num >= 0 && num < static_cast<int32_t>(list.size())) format = num + 1;
    }
    return format;
}

void TZynView::SetPixelFormat(gl::HDC dc, uint32_t& palette) {
    (void)palette;
    const int format = ChooseFormat(dc);
    if (!gl::SetPixelFormat(dc, format))
        Backend().MessageBox(gl::ErrorMessage(gl::LastError()), "ErrorMessage", MB_OK);
}

bool TZynView::PaletteChanged(bool) {
    InvalidateGL();
    return false;
}

void TZynView::SetDoubleBuffer(bool Value) {
    if (Value == FDoubleBuffer) return;
    FDoubleBuffer = Value;
    if (GetActive()) RecreateWnd();
}

// ---------------------------------------------------------------------------------------------
// Properties of the frame

void TZynView::SetBackgroundColor(int32_t Value) {
    if (Value == FBackgroundColor) return;
    FBackgroundColor = Value;
    InvalidateGL();
}

void TZynView::SetCoordinates(TZynCoordinates* Value) {
    if (Value) FCoordinates->Assign(Value);
}

void TZynView::SetCamera(TZynCamera* Value) {
    if (FCamera) {
        FCamera->OnChange = nullptr;
        FCamera->RemoveFreeNotification(this);
    }
    FCamera = Value;
    if (FCamera) {
        FCamera->FreeNotification(this);
        FCamera->OnChange = TNotifyEvent(this, &TZynView::SubChange);
        if (GetCurrent()) FCamera->Render(this);
    }
    SubChange(this);
}

void TZynView::SetController(TZynCustomController* Value) {
    if (FController) FController->RemoveFreeNotification(this);
    FController = Value;
    if (FController) {
        FController->FreeNotification(this);
        if (!FController->Camera()) FController->SetCamera(FCamera);
    }
}

void TZynView::Notification(TComponent* AComponent, TOperation Operation) {
    TZynCanvasView::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FCamera) FCamera = nullptr;
    if (AComponent == FController) FController = nullptr;
}

void TZynView::ApplyWriteMasks() {
    glColorMask(FDrawValues.Contains(dvRed), FDrawValues.Contains(dvGreen),
                FDrawValues.Contains(dvBlue), FDrawValues.Contains(dvAlpha));
    glDepthMask(FDrawValues.Contains(dvDepth));
}

void TZynView::SetDrawValues(TZynDrawValues Value) {
    FDrawValues = Value;
    if (MakeOwnCurrent()) ApplyWriteMasks();
    UpdateStencilSettings();
}

void TZynView::SetDepthTestEnabled(bool Value) {
    FDepthTestEnabled = Value;
    if (MakeOwnCurrent()) glDepthFunc(Value ? GL_LESS : GL_ALWAYS);
    UpdateStencilSettings();
}

void TZynView::SetStencilTestEnabled(bool Value) {
    FStencilTestEnabled = Value;
    UpdateStencilSettings();
}

void TZynView::SetStencilMask(uint32_t Value) {
    FStencilMask = Value;
    UpdateStencilSettings();
}

void TZynView::SetStencilTest(uint32_t Value) {
    FStencilTest = Value;
    UpdateStencilSettings();
}

void TZynView::SetStencilOp(TZynStencilOp Value) {
    if (Value == FStencilOp) return;
    FStencilOp = Value;
    UpdateStencilSettings();
}

void TZynView::SetStencilReference(int32_t Value) {
    if (Value == FStencilReference) return;
    FStencilReference = Value;
    UpdateStencilSettings();
}

void TZynView::UpdateStencilSettings() {
    // Applied to this view's context only; an inactive view applies them when it connects.
    if (!MakeOwnCurrent()) return;
    const bool drawStencil = FDrawValues.Contains(dvStencil);
    const GLenum zpass = drawStencil ? (FStencilOp == soInvert ? GL_INVERT : GL_REPLACE) : GL_KEEP;
    const GLenum zfail = FDepthTestEnabled ? GL_KEEP : zpass;
    const GLenum func = FStencilTestEnabled ? FStencilTest : GL_ALWAYS;
    const GLenum sfail = FStencilTestEnabled ? GL_KEEP : zfail;
    glStencilFunc(func, FStencilReference, FStencilMask);
    glStencilOp(sfail, zfail, zpass);
    if (drawStencil || FStencilTestEnabled) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
}

void TZynView::SetStencilMode(TZynStencilMode Mode) {
    switch (Mode) {
    case smDrawStencil:
    case smInvertStencil:
        FStencilTestEnabled = false;
        FStencilReference = 1;
        FStencilOp = Mode == smDrawStencil ? soRef : soInvert;
        SetDepthTestEnabled(false);
        SetDrawValues(TZynDrawValues{dvStencil});
        break;
    case smApplyStencil:
    case smIgnoreStencil:
        FStencilTestEnabled = Mode == smApplyStencil;
        FStencilReference = 1;
        SetDepthTestEnabled(true);
        SetDrawValues(TZynDrawValues{dvRed, dvBlue, dvGreen, dvDepth});
        break;
    }
}

void TZynView::ClearBuffers(TZynBufferType Buffers) {
    if (!MakeOwnCurrent()) return;
    GLbitfield mask = 0;
    if (Buffers.Contains(btColor)) mask |= GL_COLOR_BUFFER_BIT;
    if (Buffers.Contains(btDepth)) mask |= GL_DEPTH_BUFFER_BIT;
    if (Buffers.Contains(btStencil)) mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

// ---------------------------------------------------------------------------------------------
// Frames

void TZynView::InvalidateGL() {
    if (GetActive()) Invalidate();
}

// A handler of the pass (OnRender, and what it renders) may free the view, or its form: the
// view is held for the pass, which restores its state as always, but shows nothing of a view
// that goes (no buffer swap, no image, no pick). A form that goes takes the view's window and
// context with it meanwhile: the rest of the pass then draws nowhere.

void TZynView::Paint() {
    if (!GetActive()) return;
    const TComponentHold hold(this);
    TScopeExit restore([&] { DrawMode = dmNothing; });
    DrawMode = dmWindow;
    RenderScene();
}

void TZynView::SubChange(TObject*) {
    if (DrawMode == dmNothing) InvalidateGL();
}

namespace {
// The context current on the thread as a pass starts, made current again as the pass ends. With
// none, that releases the view's context. A pass that a handler starts from inside another (of
// this view or another one) thus hands the outer pass its context back, and the outer pass
// goes on drawing, and unwinds its matrices, where it was.
class TContextOnEntry {
public:
    TContextOnEntry() : FDC(gl::GetCurrentDC()), FRC(gl::GetCurrentContext()) {}
    void Restore() const {
        if (!gl::MakeCurrent(FDC, FRC)) gl::MakeCurrent(0, 0);
    }

private:
    gl::HDC FDC;
    gl::HGLRC FRC;
};
} // namespace

void TZynView::RenderScene() {
    if (!GetActive()) return;
    const TContextOnEntry entry;
    SetCurrent(true);
    const TComponentHold hold(this);
    TScopeExit release([&] { entry.Restore(); });
    if (!GetCurrent()) return;
    ViewportWidth = ClientWidth();
    ViewportHeight = ClientHeight();
    if (FCamera) FCamera->Render(this);
    ObjectCounter = 0;
    RedrawTextures();
    SetLastRenderedAttributes(nullptr);
    SetLastRenderedMaterial(nullptr);
    RenderSceneGL();
    if (Going()) return;
    if (DrawMode == dmWindow || DrawMode == dmBitmap) gl::SwapBuffers(DeviceContext);
}

namespace {
GLint StackDepth(GLenum Which) {
    GLint depth = 0;
    glGetIntegerv(Which, &depth);
    return depth;
}

void PopStacksTo(GLint Matrices, GLint Names) {
    glMatrixMode(GL_MODELVIEW);
    for (GLint depth = StackDepth(GL_MODELVIEW_STACK_DEPTH); depth > Matrices; --depth) glPopMatrix();
    for (GLint depth = StackDepth(GL_NAME_STACK_DEPTH); depth > Names; --depth) glPopName();
}
} // namespace

void TZynView::RenderSceneGL() {
    const uint32_t c = static_cast<uint32_t>(FBackgroundColor);
    glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
                 1.0f);
    glDepthFunc(FDepthTestEnabled ? GL_LESS : GL_ALWAYS);
    ApplyWriteMasks();
    GLbitfield mask = 0;
    if (ClearBufferSet.Contains(btColor)) mask |= GL_COLOR_BUFFER_BIT;
    if (ClearBufferSet.Contains(btDepth)) mask |= GL_DEPTH_BUFFER_BIT;
    if (mask) glClear(mask);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glPushAttrib(0x000FFFFF);
    // The attributes come back also when a handler throws.
    const TComponentHold hold(this);
    TScopeExit pop([] { glPopAttrib(); });
    // So do the matrices and names a render pushed and did not pop, because a handler threw or
    // ran another pass meanwhile: the next pass starts where this one did.
    const GLint matrices = StackDepth(GL_MODELVIEW_STACK_DEPTH), names = StackDepth(GL_NAME_STACK_DEPTH);
    TScopeExit unwind([=] { PopStacksTo(matrices, names); });
    FCoordinates->Render();
    if (OnRender) OnRender(this);
    glFlush();
}

// GetImage holds the view.
bool TZynView::RenderToBitmap(TBitmap* Bitmap) {
    const int w = Bitmap->Width(), h = Bitmap->Height();
    TScopedDC memory{gl::CreateOffscreenDC(w, h)};
    if (!memory.dc) return false;
    uint32_t palette = 0;
    SetPixelFormat(memory.dc, palette);
    TScopedRC context{gl::CreateContext(memory.dc)};
    if (!context.rc) return false;
    gl::ShareLists(RenderingContext, context.rc);
    const TContextOnEntry entry;
    if (!gl::MakeCurrent(memory.dc, context.rc)) return false;
    TScopeExit release([&] { entry.Restore(); });
    ViewportWidth = w;
    ViewportHeight = h;
    if (FCamera) FCamera->Render(this);
    RenderSceneGL();
    if (Going()) return false;
    glFinish();
    std::vector<uint8_t> pixels(gl::ReadPixelsSize(w, h, GL_BGRA));
    if (pixels.empty() ||
        !gl::ReadPixels(memory.dc, 0, 0, w, h, GL_BGRA, pixels.data(), pixels.size()))
        return false;
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
    Bitmap->PutDIBits32(pixels.data());
    return true;
}

bool TZynView::GetImage(TBitmap* Bitmap) {
    const TComponentHold hold(this);
    bool temporary = false;
    if (DeviceContext == 0) {
        // A connection that fails leaves nothing to render with: report it.
        if (!OpenGLConnect()) return false;
        temporary = true;
    }
    TScopeExit disconnect([&] {
        if (temporary) OpenGLDisconnect();
    });
    if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return false;
    const TZynDrawMode saved = DrawMode;
    TScopeExit restore([&] { DrawMode = saved; });
    DrawMode = dmBitmap;
    InvalidateTextures();
    SetLastRenderedAttributes(nullptr);
    SetLastRenderedMaterial(nullptr);
    return RenderToBitmap(Bitmap);
}

TZynMathVector TZynView::ProjectVector(TZynTransformed* Node, const TZynMathVector& v) {
    if (FCamera) return FCamera->ProjectVector(Node, v);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Input

// The view's own event handler, and the handlers the controller's moves reach (the camera's
// OnChange), may free the view: held, it then hands nothing more on and asks for no repaint.

// Gives the input to the controller, and repaints when it handled it and the view stays.
template <class F>
void TZynView::HandOn(F&& Handle) {
    if (FController && Handle(FController) && !Going()) InvalidateGL();
}

void TZynView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TComponentHold hold(this);
    TZynCanvasView::MouseDown(Button, Shift, X, Y);
    if (Going()) return;
    if (CanFocus()) SetFocus();
    if (Going()) return;
    HandOn([&](TZynCustomController* c) { return c->HandleMouseDown(Button, Shift, X, Y); });
}

void TZynView::MouseMove(TShiftState Shift, int X, int Y) {
    const TComponentHold hold(this);
    TZynCanvasView::MouseMove(Shift, X, Y);
    if (Going()) return;
    HandOn([&](TZynCustomController* c) { return c->HandleMouseMove(Shift, X, Y); });
}

void TZynView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TComponentHold hold(this);
    TZynCanvasView::MouseUp(Button, Shift, X, Y);
    if (Going()) return;
    HandOn([&](TZynCustomController* c) { return c->HandleMouseUp(Button, Shift, X, Y); });
}

void TZynView::KeyDown(uint16_t& Key, TShiftState Shift) {
    const TComponentHold hold(this);
    TZynCanvasView::KeyDown(Key, Shift);
    if (Going()) return;
    HandOn([&](TZynCustomController* c) { return c->HandleKey(Key, Shift); });
}

bool TZynView::WantsKey(uint16_t, TShiftState) const { return true; }

// ---------------------------------------------------------------------------------------------
// Selection and picking

int32_t TZynView::GetNextID(TObject* Obj, int32_t SubId) {
    ++ObjectCounter;
    if (OnNextID) OnNextID(Obj, SubId);
    return ObjectCounter;
}

// A component picked is watched: a handler later in the pass may free it.
void TZynView::GetNextIdObj(TObject* Obj, int32_t SubId) {
    if (ObjectCounter == PickTarget) {
        PickObject = Obj;
        PickSubId = SubId;
        FPickedComponent = dynamic_cast<TComponent*>(Obj);
        FPickedIsComponent = FPickedComponent != nullptr;
    }
}

bool TZynView::Selecting() {
    if (DrawMode != dmSelection || !GetCurrent()) return false;
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_SELECT;
}

// A context has one selection buffer: a selection that a handler of a selection pass asks for
// in the same view finds nothing, and leaves the outer pass its hits.
void TZynView::GetSelection(int32_t x, int32_t y, TZynSelectionList* List) {
    if (Selecting()) {
        if (List) List->Clear();
        return;
    }
    const TComponentHold hold(this);
    const TZynDrawMode saved = DrawMode;
    TScopeExit restore([&] { DrawMode = saved; });
    DrawMode = dmSelection;
    PickPoint = {x, y};
    std::array<GLuint, kSelectBufferSize> buffer{};
    const TContextOnEntry entry;
    SetCurrent(true);
    const bool current = GetCurrent();
    if (current) {
        glSelectBuffer(kSelectBufferSize, buffer.data());
        glInitNames();
        glRenderMode(GL_SELECT);
    }
    entry.Restore();
    GLint hits = 0;
    {
        // Whatever happens in the pass, the context leaves selection mode.
        TScopeExit leave([&] {
            if (!current) return;
            SetCurrent(true);
            hits = glRenderMode(GL_RENDER);
            entry.Restore();
        });
        RenderScene();
    }
    if (List) List->SetHitRecords(buffer.data(), hits, kSelectBufferSize);
}

// Nothing is picked in a view that goes, nor a component that a handler of the passes freed.
int32_t TZynView::GetObj(int32_t x, int32_t y, TObject*& Obj) {
    PickSubId = -2;
    PickTarget = 0;
    PickObject = nullptr;
    FPickedComponent = nullptr;
    FPickedIsComponent = false;
    const TZynNotifyNextID saved = OnNextID;
    const TComponentHold hold(this);
    {
        TScopeExit restore([&] { OnNextID = saved; });
        OnNextID = TZynNotifyNextID(this, &TZynView::GetNextIdObj);
        TZynSelectionList list;
        GetSelection(x, y, &list);
        if (Going()) {
            Obj = nullptr;
            return -2;
        }
        TZynSelection* top = list.GetTopMost();
        if (top && top->GetCount() > 0) {
            PickTarget = static_cast<int32_t>(top->GetNames(top->GetCount() - 1));
            RenderScene();
        }
    }
    if (FPickedIsComponent && (!FPickedComponent || FPickedComponent->Going())) {
        PickObject = nullptr;
        PickSubId = -2;
    }
    Obj = Going() ? nullptr : PickObject;
    return Going() ? -2 : PickSubId;
}

bool TZynView::GetPoint(int32_t x, int32_t y, TZynMathVector& v) {
    PickTarget = 0;
    const TComponentHold hold(this);
    const TZynDrawMode saved = DrawMode;
    TScopeExit restore([&] { DrawMode = saved; });
    const TContextOnEntry entry;
    bool madeCurrent = false;
    TScopeExit release([&] {
        if (madeCurrent) entry.Restore();
    });
    if (!GetCurrent()) {
        if (!GetActive()) return false;
        SetCurrent(true);
        madeCurrent = true;
        if (!GetCurrent()) return false;
        PickPoint = {x, y};
        DrawMode = dmPick;
        ViewportWidth = ClientWidth();
        ViewportHeight = ClientHeight();
        if (FCamera) FCamera->Render(this);
        RenderSceneGL();
        if (Going()) return false;
    }
    const TGLProjectionState gl = CurrentProjectionState();
    const int wy = Height() - 1 - y;
    GLfloat depth = 1.0f;
    glReadPixels(x, wy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    GLdouble px = 0, py = 0, pz = 0;
    const bool ok = gluUnProject(x, wy, depth, gl.modelview, gl.projection, gl.viewport, &px,
                                 &py, &pz) == GL_TRUE;
    if (ok) v = {px, py, pz};
    return ok;
}

TZynMathVector TZynView::WinTo3D(double x, double y, double z) {
    const TGLProjectionState gl = CurrentProjectionState();
    GLdouble px = 0, py = 0, pz = 0;
    if (gluUnProject(x, Height() - y, z, gl.modelview, gl.projection, gl.viewport, &px, &py,
                     &pz) != GL_TRUE)
        return {0, 0, 0};
    return {px, py, pz};
}

TZynMathVector TZynView::WinFrom3D(const TZynMathVector& v) {
    const TGLProjectionState gl = CurrentProjectionState();
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(v.x, v.y, v.z, gl.modelview, gl.projection, gl.viewport, &wx, &wy, &wz);
    // Window y from the top of the view, the inverse of WinTo3D, also for a camera whose
    // viewport covers only part of the view.
    return {wx, Height() - wy, wz};
}

} // namespace zyn
