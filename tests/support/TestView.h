// A small view for render-node tests: it renders into a headless GLContext, numbers selection
// names in render order and records who asked for them, and counts context switches.
#pragma once

#include <vector>

#include "support/GLFixture.h"
#include "Zyncustomview.h"

namespace zyntest {

class TestView : public zyn::TZynCustomView {
public:
    // Without a context the view is never current (for tests of context handling).
    explicit TestView(vcl::TComponent* owner, GLContext* context = nullptr);

    bool GetCurrent() override;
    void SetCurrent(bool Value) override;
    zyn::TZynTransformed* Camera() const override { return camera; }
    int32_t GetNextID(vcl::TObject* Obj, int32_t SubId) override;
    zyn::TZynMathVector WinFrom3D(const zyn::TZynMathVector& v) override { return v; }
    vcl::gl::HDC GetHDC() override;
    zyn::TZynCanvas* Canvas() const override { return nullptr; }
    bool IsRenderView() const override { return true; }

    zyn::TZynTransformed* camera = nullptr;
    std::vector<vcl::TObject*> named;  // objects in the order they asked for a name
    bool refuseCurrent = false;  // SetCurrent(true) fails, as for a window without a context
    int setCurrentTrue = 0;
    int setCurrentFalse = 0;

private:
    GLContext* context_;
};

} // namespace zyntest
