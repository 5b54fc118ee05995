// Rendering 10,000 small objects through the render protocol (uncached, and cached in one
// display list of their group node) against the same geometry drawn by a plain loop of OpenGL
// calls, on a headless offscreen context, alternating the two frame by frame (median ratio):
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

// The plain loop: the same matrices, colours and triangles without the render protocol.
void PlainFrame(const std::vector<float>& colours) {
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

// The scene through the render protocol (cached or not) against the plain loop, alternating
// frame by frame: the median of the per-frame ratios is "ratio"; both must light the same
// pixels.
void RenderOverPlain(benchmark::State& state, bool cached) {
    zyn::ZynInitialize();
    Surface surface(128, 128, 24);
    if (!surface.Ok()) return state.SkipWithError("no OpenGL context");
    std::vector<float> colours;
    for (int i = 0; i < kObjects; ++i) colours.push_back(static_cast<float>(i & 0xFF) / 255.0f);
    Scene scene(surface);
    scene.root->SetCached(cached);
    auto protocol = [&] {
        BeginFrame();
        scene.root->Render(scene.view);
        glFinish();
    };
    protocol();  // a cached scene compiles its list here, outside the timing
    const double lit = zynbench::LitPixels(128, 128, 1);
    PlainFrame(colours);
    if (zynbench::LitPixels(128, 128, 1) != lit) state.SkipWithError("the frames differ");
    zynbench::TAlternation rounds;
    for (auto _ : state) rounds.Round(protocol, [&] { PlainFrame(colours); });
    rounds.Report(state, "protocol", "plain");
    state.counters["lit"] = lit;
}

void BM_RenderProtocolOverPlain(benchmark::State& state) { RenderOverPlain(state, false); }
void BM_RenderProtocolCachedOverPlain(benchmark::State& state) { RenderOverPlain(state, true); }

BENCHMARK(BM_RenderProtocolOverPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_RenderProtocolCachedOverPlain)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
