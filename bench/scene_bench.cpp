// Rendering 10,000 small objects through the render protocol (uncached, and cached in one
// display list of their group node) against the same geometry drawn by a plain loop of OpenGL
// calls, on a headless offscreen context. Compare the three times of one run:
//   scripts/bench scene_bench
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "Zynobj.h"
#include "Zynstartup.h"

namespace {

using namespace zyn;
using zynbench::BeginFrame;
using zynbench::BenchView;
using zynbench::Surface;

constexpr int kObjects = 10000;
constexpr int kSide = 100;  // objects on a kSide x kSide grid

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
    explicit Scene(const Surface& s) : view(new BenchView(&owner, &s)), root(new TZynNode(&owner)) {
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

void BM_PlainLoop(benchmark::State& state) {
    Surface surface(128, 128, 24);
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
    state.counters["lit"] = zynbench::LitPixels(128, 128, 1);
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void RenderScene(benchmark::State& state, bool cached) {
    zyn::ZynInitialize();
    Surface surface(128, 128, 24);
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
    state.counters["lit"] = zynbench::LitPixels(128, 128, 1);
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_RenderProtocol(benchmark::State& state) { RenderScene(state, false); }
void BM_RenderProtocolCached(benchmark::State& state) { RenderScene(state, true); }

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RenderProtocol)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RenderProtocolCached)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
