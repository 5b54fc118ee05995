// A render node for protocol tests: DoRender counts its calls, logs them and fills the
// viewport's centre with its colour (a quad from -0.5 to 0.5 under identity matrices), so a
// replayed display list shows up in the pixels even when DoRender is not called.
#pragma once

#include <GL/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "support/GLFixture.h"
#include "support/TestView.h"
#include "Zynobj.h"

namespace zyntest {

class RenderProbe : public zyn::TZynObject {
public:
    using zyn::TZynObject::TZynObject;

    int renders = 0;
    int disables = 0;
    GLint depthInRender = -1;
    std::array<float, 3> rgb{1.0f, 0.0f, 0.0f};
    std::vector<std::string>* log = nullptr;
    std::function<void()> duringRender;  // runs inside DoRender, before the quad

protected:
    void DoRender(zyn::TZynCustomView*) override {
        ++renders;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthInRender);
        if (log) log->push_back("DoRender " + ObjectName);
        if (duringRender) duringRender();
        glColor3f(rgb[0], rgb[1], rgb[2]);
        glBegin(GL_QUADS);
        glVertex2f(-0.5f, -0.5f);
        glVertex2f(0.5f, -0.5f);
        glVertex2f(0.5f, 0.5f);
        glVertex2f(-0.5f, 0.5f);
        glEnd();
    }
    void DoDisable(zyn::TZynCustomView*) override {
        ++disables;
        if (log) log->push_back("DoDisable " + ObjectName);
    }
};

// Fixture state shared by the scene tests: an owner for the components, a view on the GL
// context, identity matrices and a cleared frame.
class SceneFixture : public GLFixture {
protected:
    explicit SceneFixture(int width = 64, int height = 64) : GLFixture(width, height) {}
    void SetUp() override {
        GLFixture::SetUp();
        view = new TestView(&owner, &Context());
        ResetFrame();
    }
    void TearDown() override {
        Context().MakeCurrent();
        owner.DestroyComponents();  // while the context still exists
        GLFixture::TearDown();
    }
    void ResetFrame() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
    }
    GLint StackDepth() const {
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }
    Rgba Centre() { return Pixel(Context().Width() / 2, Context().Height() / 2); }

    vcl::TComponent owner{nullptr};
    TestView* view = nullptr;
};

} // namespace zyntest
