// The view contract: what every render node, camera, canvas and scene object may read from or
// ask of the view it renders into. The concrete view derives from TZynCustomView and overrides
// the operations; render nodes are written against this class alone.
#pragma once

#include <cstdint>

#include "forms/Controls.h"
#include "gl/GLPlatform.h"
#include "Zynclass.h"

namespace zyn {
using namespace vcl;

class TZynTransformed;
class TZynRender;
class TZynCanvas;

// A window pixel position, y from the top.
struct TZynPickPoint {
    int32_t x = 0;
    int32_t y = 0;
};

class TZynCustomView : public TCustomControl {
    VCL_CLASS(TZynCustomView, TCustomControl)
public:
    explicit TZynCustomView(TComponent* AOwner) : TCustomControl(AOwner) {}

    // Contract fields (TZynDrawMode: what the current pass is for), set by the view for the duration of a pass and read by the nodes.
    TZynDrawMode DrawMode = dmNothing;
    TZynPickPoint PickPoint;
    int32_t SelectWidth = 5;
    int32_t SelectHeight = 5;
    int32_t ViewportWidth = 0;
    int32_t ViewportHeight = 0;

    // True when the view's rendering context is current (or it renders into a bitmap).
    virtual bool GetCurrent() = 0;
    // True makes the view's context current, false releases it. Callers check GetCurrent.
    virtual void SetCurrent(bool Value) = 0;
    // The camera the view renders through, or nullptr.
    virtual TZynTransformed* Camera() const = 0;
    // The next selection number of the current pass (1, 2, 3 ... in render order).
    virtual int32_t GetNextID(TObject* Obj, int32_t SubId) = 0;
    // Window position (x, y from the top) and depth of the scene point v.
    virtual TZynMathVector WinFrom3D(const TZynMathVector& v) = 0;
    virtual gl::HDC GetHDC() = 0;  // the window's device context
    virtual TZynCanvas* Canvas() const = 0;

    // True for the library's rendering views, whose window and bitmap passes need no
    // selection names. Views of other classes get names in every pass.
    virtual bool IsRenderView() const { return false; }

    // Whether the current pass pushes selection names. Display lists are used only in passes
    // that do not, so that a list never freezes one pass's names into another.
    bool NamesPass() const {
        return !(IsRenderView() && (DrawMode == dmWindow || DrawMode == dmBitmap));
    }

    // The display list being compiled in this view's context (0 when none). GL cannot nest
    // glNewList, so a cached node rendered while its parent compiles draws inline instead.
    uint32_t CompilingList = 0;
    // The node whose list that is (nullptr when none). A texture bound into the list notes it:
    // the list names the texture object, so it is cleared when the texture goes.
    TZynRender* CompilingNode = nullptr;
};

} // namespace zyn
