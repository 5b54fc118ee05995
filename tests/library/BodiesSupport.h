// Shared by the tests of the polygon, the custom mesh and the function and rotation bodies:
// scene-file round trips through the XML exchange, geometry checks (normals, face windings,
// open edges) and a lit pixel fixture with silhouette checks.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Zynexchange.h"
#include "Zynobj.h"
#include "Zynprimitiveobj.h"
#include "Zynstartup.h"
#include "support/RenderProbe.h"

namespace bodies {

using namespace zyn;

inline double Dot(const TZynMathVector& a, const TZynMathVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TZynMathVector Sub(const TZynMathVector& a, const TZynMathVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline void ExpectVec(const TZynMathVector& a, const TZynMathVector& b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline std::vector<int32_t> IndicesOf(const TZynPrimitiveArray* a) {
    return std::vector<int32_t>(a->Indices(), a->Indices() + a->Count());
}

inline std::vector<TZynMathVector> Vertices(const TZynPrimitiveObj& m) {
    const TZynPrimitivePoints& p = *m.Points();
    return std::vector<TZynMathVector>(p.Vertices(), p.Vertices() + p.Count());
}

// Equal lists, every coordinate within eps (exactly equal by default).
inline bool SameVectors(const std::vector<TZynMathVector>& a, const std::vector<TZynMathVector>& b,
                        double eps = 0) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > eps || std::fabs(a[i].y - b[i].y) > eps || std::fabs(a[i].z - b[i].z) > eps)
            return false;
    return true;
}

// Every drawable face of m as a triangle of positions, in OpenGL's winding order.
inline void ForEachTriangle(const TZynPrimitiveObj& m,
                            const std::function<void(const TZynMathVector&, const TZynMathVector&,
                                                     const TZynMathVector&)>& visit) {
    const TZynPrimitivePoints& p = *m.Points();
    for (int32_t a = 0; a < m.GetPrimitiveCount(); ++a) {
        TZynPrimitiveArray tri(GL_POINTS);
        tri.Assign(m.GetPrimitive(a));
        tri.SwitchToTriangles();
        if (tri.Type() != GL_TRIANGLES) continue;
        for (int32_t t = 0; t + 2 < tri.Count(); t += 3)
            visit(p.GetVector(tri.GetIndices(t), 0), p.GetVector(tri.GetIndices(t + 1), 0),
                  p.GetVector(tri.GetIndices(t + 2), 0));
    }
}

inline size_t OpenEdgeCount(const TZynPrimitiveObj& m) {
    iArray masters;
    m.CalcMaster(pfWeld, masters);
    return m.OpenEdges(masters).size();
}

// Saves a node holding `body` with the XML exchange, loads the file into a fresh node and saves
// that again; both texts and the loaded body are kept.
class RoundTrip {
public:
    explicit RoundTrip(TZynPrimitiveObj* body) {
        ZynInitialize();
        dir_ = std::filesystem::temp_directory_path() /
               ("zyn_bodies_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        exchange_ = new TZynExchange(&owner_);
        auto* node = new TZynNode(&owner_);
        node->SetName("Scene");
        node->Add(body);
        first = Save(node, "first.xml");
        firstMessages = Messages();
        auto* fresh = new TZynNode(&loaded_);
        fresh->SetName("Scene");
        exchange_->LoadFromFile(Path("first.xml"), fresh);
        loadMessages = Messages();
        if (fresh->Count() > 0) loadedBody = dynamic_cast<TZynPrimitiveObj*>(fresh->GetItems(0));
        second = Save(fresh, "second.xml");
    }
    ~RoundTrip() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string first, second;
    std::vector<std::string> firstMessages, loadMessages;
    TZynPrimitiveObj* loadedBody = nullptr;

private:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Save(TZynNode* node, const std::string& name) {
        EXPECT_TRUE(exchange_->SaveToFile(Path(name), node));
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (int i = 0; i < exchange_->Messages.Count(); ++i) lines.push_back(exchange_->Messages.Strings(i));
        return lines;
    }

    vcl::TComponent owner_{nullptr};
    vcl::TComponent loaded_{nullptr};
    TZynExchange* exchange_ = nullptr;
    std::filesystem::path dir_;
};

// A lit frame: directional light along +z toward the viewer, depth test, back faces culled;
// identity matrices, so the 64 x 64 viewport shows x and y from -1 to 1.
class LitFrame : public zyntest::SceneFixture {
protected:
    void Light() {
        ResetFrame();
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat dir[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, dir);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    void TearDown() override {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        zyntest::SceneFixture::TearDown();
    }

    // inside(x, y) gives the signed distance in pixels of the pixel centre (x, y) (window
    // coordinates) from the analytic outline, positive inside. Pixels more than a pixel inside
    // must be lit, pixels more than a pixel outside black.
    void ExpectSilhouette(const std::function<double(double, double)>& inside, const std::string& what) {
        const int w = Context().Width(), h = Context().Height();
        const std::vector<zyntest::Rgba> pixels = Region(0, 0, w, h);
        int wrong = 0, lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const zyntest::Rgba& c = pixels[static_cast<size_t>(y * w + x)];
                const bool on = c.r > 2 || c.g > 2 || c.b > 2;
                lit += on;
                const double d = inside(x + 0.5, y + 0.5);
                if ((d > 1 && !on) || (d < -1 && on)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << what;
        EXPECT_GT(lit, 0) << what;
    }
    // Signed pixel distance from a circle of radius r (scene units) around the centre.
    double InDisc(double x, double y, double r) const {
        const double half = Context().Width() / 2.0;
        return r * half - std::hypot(x - half, y - half);
    }
    // Signed pixel distance from the square [-a, a]^2 (scene units).
    double InSquare(double x, double y, double a) const {
        const double half = Context().Width() / 2.0;
        return a * half - std::max(std::fabs(x - half), std::fabs(y - half));
    }
};

} // namespace bodies
