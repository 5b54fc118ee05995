// Set-up shared by the OpenGL benchmarks: a headless offscreen surface with a current context,
// a minimal view that renders on it, and a count of lit pixels that each benchmark reports to
// show that the variants it compares draw alike.
#pragma once

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Zyncustomview.h"
#include "Zynprimitiveobj.h"
#include "gl/GLPlatform.h"

namespace zynbench {

// An offscreen surface of width x height with a current context (24 colour bits, `depthBits`
// depth bits), its viewport covering the whole surface. Ok() is false without OpenGL.
class Surface {
public:
    Surface(int width, int height, int depthBits) {
        namespace g = vcl::gl;
        dc_ = g::CreateOffscreenDC(width, height);
        g::PIXELFORMATDESCRIPTOR want;
        want.dwFlags = g::PFD_DRAW_TO_BITMAP | g::PFD_SUPPORT_OPENGL;
        want.cColorBits = 24;
        want.cDepthBits = static_cast<std::uint8_t>(depthBits);
        const int format = dc_ ? g::ChoosePixelFormat(dc_, want) : 0;
        if (format && g::SetPixelFormat(dc_, format)) rc_ = g::CreateContext(dc_);
        ok_ = rc_ && g::MakeCurrent(dc_, rc_);
        if (ok_) glViewport(0, 0, width, height);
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

// The view the nodes render into: a window pass on the surface's context, or, without a
// surface, on whatever context is current (it is then always current and never switches).
class BenchView : public zyn::TZynCustomView {
public:
    BenchView(vcl::TComponent* owner, const Surface* surface)
        : zyn::TZynCustomView(owner), surface_(surface) {
        DrawMode = zyn::dmWindow;
    }
    bool GetCurrent() override {
        return !surface_ || vcl::gl::GetCurrentContext() == surface_->RC();
    }
    void SetCurrent(bool b) override {
        if (!surface_) return;
        if (b) vcl::gl::MakeCurrent(surface_->DC(), surface_->RC());
        else vcl::gl::MakeCurrent(0, 0);
    }
    zyn::TZynTransformed* Camera() const override { return nullptr; }
    int32_t GetNextID(vcl::TObject*, int32_t) override { return 0; }
    zyn::TZynMathVector WinFrom3D(const zyn::TZynMathVector& v) override { return v; }
    vcl::gl::HDC GetHDC() override { return surface_ ? surface_->DC() : 0; }
    zyn::TZynCanvas* Canvas() const override { return nullptr; }
    bool IsRenderView() const override { return true; }

private:
    const Surface* surface_;
};

// Clears colour and depth and resets the model-view matrix.
inline void BeginFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// BeginFrame with the depth test and one light.
inline void BeginLitFrame() {
    BeginFrame();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// The mesh's points and arrays handed to OpenGL by a plain loop: what its rendering is
// compared with.
inline void DrawArraysPlainly(const zyn::TZynPrimitiveObj& mesh) {
    const zyn::TZynPrimitivePoints* p = mesh.Points();
    glColor4f(1, 1, 1, 1);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_DOUBLE, 0, p->Normals());
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, p->Vertices());
    for (int32_t i = 0; i < mesh.GetPrimitiveCount(); ++i) {
        const zyn::TZynPrimitiveArray* a = mesh.GetPrimitive(i);
        glDrawElements(a->Type(), a->Count(), GL_UNSIGNED_INT, a->Indices());
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Pixels of the width x height frame whose `channel` (0 red, 1 green, 2 blue) is not zero.
inline double LitPixels(int width, int height, int channel) {
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int lit = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i + channel] > 0;
    return lit;
}

// Seconds that Run takes.
template <class F>
double Seconds(F&& Run) {
    const auto start = std::chrono::steady_clock::now();
    Run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of v (the upper of the middle two for an even count); 0 when empty.
inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Compares two variants run alternately in one process: each Round runs both once (the first
// one first in even rounds, the other first in odd rounds) and keeps their times. Report gives
// the median of the per-round ratios first / second as "ratio", and each variant's median
// round time in milliseconds, so that a slow spell of the machine hits both alike.
class TAlternation {
public:
    template <class A, class B>
    void Round(A First, B Second) {
        double a = 0, b = 0;
        if (FRatios.size() % 2 == 0) {
            a = Seconds(First);
            b = Seconds(Second);
        } else {
            b = Seconds(Second);
            a = Seconds(First);
        }
        FFirst.push_back(a);
        FSecond.push_back(b);
        FRatios.push_back(b > 0 ? a / b : 0);
    }

    void Report(benchmark::State& State, const std::string& FirstName,
                const std::string& SecondName) const {
        State.counters["ratio"] = Median(FRatios);
        State.counters[FirstName + "_ms"] = Median(FFirst) * 1e3;
        State.counters[SecondName + "_ms"] = Median(FSecond) * 1e3;
        State.counters["rounds"] = static_cast<double>(FRatios.size());
    }

private:
    std::vector<double> FFirst, FSecond, FRatios;
};

// The C library's settings that keep freed memory in the heap: no block is mapped apart and
// nothing is given back to the system, so a variant that frees and allocates again reuses pages
// instead of paying for fresh ones (20-33 us per 4 KB page on the shared machine). The C library
// reads them only when a process starts: scripts/bench puts them into the environment of the
// benchmarks it runs (the same text stands there).
inline constexpr const char* kHeapKeptTunables =
    "glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=1073741824";

// The label of a benchmark whose figures hold for memory kept in the heap.
inline const std::string kHeapKeptLabel =
    std::string("memory kept in the heap for both sides (GLIBC_TUNABLES=") + kHeapKeptTunables + ")";

// Whether the process started with the settings that keep memory in the heap.
inline bool HeapKept() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, kHeapKeptTunables);
}

// For a benchmark whose figures hold only with memory kept in the heap: true when the process
// has the settings; otherwise the benchmark fails with a message saying how to run it, and
// gives no figures.
inline bool RequireHeapKept(benchmark::State& State) {
    if (HeapKept()) return true;
    State.SkipWithError((std::string("memory is not kept in the heap: run it through scripts/bench, or with "
                                     "GLIBC_TUNABLES=") + kHeapKeptTunables).c_str());
    return false;
}

} // namespace zynbench
