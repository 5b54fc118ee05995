// Rendering 10,000 small objects through the render protocol (uncached, and cached in one
// display list of their group node) against the same geometry drawn by a plain loop of OpenGL
// calls, on a headless offscreen context. Compare the three times of one run:
//   scripts/bench scene_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "Zynobj.h"
#include "Zynstartup.h"
#include "gl/GLPlatform.h"

namespace {

using namespace zyn;

constexpr int kObjects = 10000;
constexpr int kSide = 100;  // objects on a kSide x kSide grid

// An offscreen surface with a current context.
class Surface {
public:
    Surface() {
        namespace g = vcl::gl;
        dc_ = g::CreateOffscreenDC(128, 128);
        g::PIXELFORMATDESCRIPTOR want;
        want.dwFlags = g::PFD_DRAW_TO_BITMAP | g::PFD_SUPPORT_OPENGL;
        want.cColorBits = 24;
        want.cDepthBits = 24;
        const int format = dc_ ? g::ChoosePixelFormat(dc_, want) : 0;
        if (format && g::SetPixelFormat(dc_, format)) rc_ = g::CreateContext(dc_);
        ok_ = rc_ && g::MakeCurrent(dc_, rc_);
        if (ok_) glViewport(0, 0, 128, 128);
    }
    ~Surface() {
        vcl::gl::MakeCurrent(0, 0);
        if (rc_) vcl::gl::DeleteContext(rc_);
        if (dc_) vcl::gl::ReleaseDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    bool Ok() const { return ok_; }
    vcl::gl::HDC DC() const { return dc_; }
    vcl::gl::HGLRC RC() const { return rc_; }

private:
    vcl::gl::HDC dc_ = 0;
    vcl::gl::HGLRC rc_ = 0;
    bool ok_ = false;
};

// The view the nodes render into: a window pass on the surface's context.
class BenchView : public TZynCustomView {
public:
    BenchView(TComponent* owner, const Surface& s) : TZynCustomView(owner), surface_(s) {
        DrawMode = dmWindow;
    }
    bool GetCurrent() override { return vcl::gl::GetCurrentContext() == surface_.RC(); }
    void SetCurrent(bool b) override {
        if (b) vcl::gl::MakeCurrent(surface_.DC(), surface_.RC());
        else vcl::gl::MakeCurrent(0, 0);
    }
    TZynTransformed* Camera() const override { return nullptr; }
    int32_t GetNextID(TObject*, int32_t) override { return 0; }
    TZynMathVector WinFrom3D(const TZynMathVector& v) override { return v; }
    vcl::gl::HDC GetHDC() override { return surface_.DC(); }
    TZynCanvas* Canvas() const override { return nullptr; }
    bool IsRenderView() const override { return true; }

private:
    const Surface& surface_;
};

// One small triangle in the object's colour.
class Triangle : public TZynObject {
public:
    using TZynObject::TZynObject;

protected:
    void DoRender(TZynCustomView* view) override {
        TZynObject::DoRender(view);
        glBegin(GL_TRIANGLES);
        glVertex3f(0.0f, 0.0f, 0.0f);
        glVertex3f(0.01f, 0.0f, 0.0f);
        glVertex3f(0.0f, 0.01f, 0.0f);
        glEnd();
    }
};

float GridX(int i) { return -0.99f + 1.98f * static_cast<float>(i % kSide) / kSide; }
float GridY(int i) { return -0.99f + 1.98f * static_cast<float>(i / kSide) / kSide; }

struct Scene {
    explicit Scene(const Surface& s) : view(new BenchView(&owner, s)), root(new TZynNode(&owner)) {
        for (int i = 0; i < kObjects; ++i) {
            auto* t = new Triangle(&owner);
            t->Transformation()->Translation()->SetValues(GridX(i), GridY(i), 0.0f);
            t->Color()->SetColor(0x00FF00 + (i & 0xFF));
            root->Add(t);
        }
    }
    ~Scene() {
        owner.DestroyComponents();
    }
    vcl::TComponent owner{nullptr};
    BenchView* view;
    TZynNode* root;
};

// Lit pixels of the frame, reported with each benchmark to show that all variants draw alike.
double LitPixels() {
    std::vector<unsigned char> rgba(128 * 128 * 4);
    glReadPixels(0, 0, 128, 128, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i + 1] > 0;
    return lit;
}

void BeginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void BM_PlainLoop(benchmark::State& state) {
    Surface surface;
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    std::vector<float> colours;
    for (int i = 0; i < kObjects; ++i) colours.push_back(static_cast<float>(i & 0xFF) / 255.0f);
    for (auto _ : state) {
        BeginFrame();
        glPushMatrix();
        for (int i = 0; i < kObjects; ++i) {
            glPushMatrix();
            glTranslatef(GridX(i), GridY(i), 0.0f);
            const GLfloat c[4] = {colours[static_cast<size_t>(i)], 1.0f, 0.0f, 1.0f};
            glColor4fv(c);
            glBegin(GL_TRIANGLES);
            glVertex3f(0.0f, 0.0f, 0.0f);
            glVertex3f(0.01f, 0.0f, 0.0f);
            glVertex3f(0.0f, 0.01f, 0.0f);
            glEnd();
            glPopMatrix();
        }
        glPopMatrix();
        glFinish();
    }
    state.counters["lit"] = LitPixels();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void RenderScene(benchmark::State& state, bool cached) {
    zyn::ZynInitialize();
    Surface surface;
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    Scene scene(surface);
    scene.root->SetCached(cached);
    BeginFrame();
    scene.root->Render(scene.view);  // a cached scene compiles its list here, outside the timing
    glFinish();
    for (auto _ : state) {
        BeginFrame();
        scene.root->Render(scene.view);
        glFinish();
    }
    state.counters["lit"] = LitPixels();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_RenderProtocol(benchmark::State& state) { RenderScene(state, false); }
void BM_RenderProtocolCached(benchmark::State& state) { RenderScene(state, true); }

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RenderProtocol)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RenderProtocolCached)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
