// The OpenGL report on a headless context, the error message boxes and the matrix checks.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Zyndebug.h"
#include "forms/Backend.h"
#include "forms/Forms.h"
#include "support/ViewFixture.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

// The report's lines, split at CR LF (every line must end with it).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass takes the text up to the next CR LF and moves start two bytes past it; for
    // "a\r\nb\r\n" this gives {"a", "b"} and start ends at 6, the text's size.
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    // A last line without CR LF is not returned, and start then stops short of the size, which
    // fails here instead of dropping that line silently.
    EXPECT_EQ(start, text.size()) << "text after the last line break";
    return lines;
}

// The value text of row Name in a state block ("" and a failure when missing).
std::string Row(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& l : lines)
        if (l.rfind(name + "=", 0) == 0) return l.substr(name.size() + 1);
    ADD_FAILURE() << name << " missing";
    return {};
}

std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    // getline yields no part for an empty string and no empty last part after a trailing comma, so
    // the result has as many values as the row has.
    for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
    return parts;
}

// For its lifetime, every headless message box is recorded as "Caption|Text" and answered with
// IDOK at once, so nothing waits; the destructor removes the hook so that later tests record
// nothing.
class MessageBoxes {
public:
    MessageBoxes() {
        SetHeadlessHook([this](THeadlessRequest& r) {
            shown.push_back(r.Caption + "|" + r.Text);
            return IDOK;
        });
    }
    ~MessageBoxes() { SetHeadlessHook(nullptr); }
    std::vector<std::string> shown;
};

// A headless form with a view whose context the report makes current.
class ReportTest : public zyntest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // ASSERT inside SetUp ends the test before its body when the view's context cannot be made
        // current.
        view->SetCurrent(true);
        ASSERT_TRUE(view->GetCurrent());
    }
};

TEST_F(ReportTest, StateBlockQueriesEveryRowInOrder) {
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glViewport(1, 2, 30, 20);
    const gl::HDC dc = gl::GetCurrentDC();
    const gl::HGLRC rc = gl::GetCurrentContext();
    // The DC and context are read first and then released, so the report must make the view's
    // context current by itself, and the first two lines must name exactly these handles.
    gl::MakeCurrent(0, 0);
    const std::vector<std::string> lines = Lines(GetGLStateReport(view));
    EXPECT_TRUE(view->GetCurrent()) << "the view's context is made current and left so";
    ASSERT_GE(lines.size(), 2u + kGetValueCount);
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(lines[0], "DC " + std::to_string(dc));
    EXPECT_EQ(lines[1], "HGLRC " + std::to_string(rc));

    // Every row in table order; anything between rows is an OpenGL error text.
    size_t row = 0;
    for (size_t i = 2; i < lines.size(); ++i) {
        // Once every row has matched, row equals the count and indexes past the table, so entry 0
        // stands in; that prefix is never tested because the condition below checks row first.
        const std::string prefix = std::string(GetValues[row < kGetValueCount ? row : 0].Name) + "=";
        // A line that starts the next row's name moves on to the following row; any other line is
        // an error text and may only follow a row, never come before the first.
        if (row < kGetValueCount && lines[i].rfind(prefix, 0) == 0) ++row;
        else EXPECT_GT(row, 0u) << "error line before the first row: " << lines[i];
    }
    EXPECT_EQ(row, static_cast<size_t>(kGetValueCount));

    // These expectations fix the value formats: booleans as true/false, integers plainly, and the
    // 16 matrix entries of the untouched identity joined by commas.
    EXPECT_EQ(Row(lines, "GL_COLOR_WRITEMASK"), "true,false,true,false");
    EXPECT_EQ(Row(lines, "GL_VIEWPORT"), "1,2,30,20");
    EXPECT_EQ(Split(Row(lines, "GL_MODELVIEW_MATRIX")).size(), 16u);
    EXPECT_EQ(Row(lines, "GL_MODELVIEW_MATRIX"), "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1");
    EXPECT_EQ(Row(lines, "GL_PACK_SKIP_ROWS "), "0");  // the name keeps its blank
    EXPECT_EQ(Row(lines, "GL_DEPTH_RANGE"), "0,1");
    EXPECT_EQ(Row(lines, "GL_CURRENT_NORMAL"), "0,0,1");
    EXPECT_EQ(Row(lines, "GL_CURRENT_COLOR"), "1,1,1,1");
    for (GLenum e : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_EXTENSIONS}) {
        const char* name = e == GL_VENDOR     ? "GL_VENDOR"
                           : e == GL_RENDERER ? "GL_RENDERER"
                           : e == GL_VERSION  ? "GL_VERSION"
                                              : "GL_EXTENSIONS";
        EXPECT_EQ(Row(lines, name), reinterpret_cast<const char*>(glGetString(e))) << name;
    }
    EXPECT_EQ(Row(lines, "GLU_VERSION"), reinterpret_cast<const char*>(gluGetString(GLU_VERSION)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the report leaves no error behind";
}

TEST_F(ReportTest, AnInvalidQueryPrintsZerosAndTheErrorText) {
    // A table row that OpenGL refuses: the zeroed buffer is printed, then the error.
    const std::vector<std::string> lines = Lines(GetGLStateReport(view));
    // Any line followed by this text is a refused query, and its printed values must all be 0 or
    // false, the zeroed buffer.
    const std::string invalid = reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM));
    for (size_t i = 2; i + 1 < lines.size(); ++i)
        if (lines[i + 1] == invalid) {
            const std::string values = lines[i].substr(lines[i].find('=') + 1);
            for (const std::string& v : Split(values)) EXPECT_TRUE(v == "0" || v == "false") << lines[i];
        }
}

TEST(Report, WithoutACurrentContextKeepsItsLayoutAndQueriesNothing) {
    ZynInitialize();
    auto* lone = new TZynView(nullptr);  // no window, so no context
    gl::MakeCurrent(0, 0);
    const std::vector<std::string> lines = Lines(GetGLStateReport(lone));
    lone->Free();
    // Without a context the line count is exact: the two handle lines plus one per table row, with
    // no error lines, and string rows stay empty.
    ASSERT_EQ(lines.size(), 2u + kGetValueCount);
    EXPECT_EQ(lines[0], "DC 0");
    EXPECT_EQ(lines[1], "HGLRC 0");
    EXPECT_EQ(lines[2], "GL_ACCUM_ALPHA_BITS=0");
    EXPECT_EQ(Row(lines, "GL_COLOR_WRITEMASK"), "false,false,false,false");
    EXPECT_EQ(Row(lines, "GL_VENDOR"), "");
}

TEST_F(ReportTest, FullReportLayoutAndLibraryBlocks) {
    view->SetTag(42);
    const std::string missing = "libzyn-no-such-library.so.9";
    const std::vector<std::string> lines =
        Lines(BuildReport(view, {missing, "libGL.so.1"}));
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Zynar Report");
    EXPECT_EQ(lines[1], "Zynar Version 3.2, Build 180");
    EXPECT_EQ(lines[2], "Version 1.01");
    EXPECT_FALSE(lines[3].empty());  // date and time
    EXPECT_EQ(lines[4], std::string(35, '-'));
    EXPECT_EQ(lines[5], "DLL Versions");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Filename=" + missing);
    EXPECT_EQ(lines[8].rfind("Path=", 0), 0u);
    EXPECT_NE(lines[8].find(missing), std::string::npos) << "the loader's own text: " << lines[8];
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "Filename=libGL.so.1");
    const std::string path = lines[11].substr(5);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/') << path;
    EXPECT_NE(std::fopen(path.c_str(), "rb"), nullptr) << path;
    EXPECT_EQ(lines[12], "");
    EXPECT_EQ(lines[13], std::string(35, '-'));
    EXPECT_EQ(lines[14], "OpenGL Status View");
    EXPECT_EQ(lines[15], "");
    EXPECT_EQ(lines[16].rfind("DC ", 0), 0u);
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(view->Tag(), 42) << "the report leaves the view's Tag alone";
}

TEST_F(ReportTest, SaveReportFileWritesCrLfLinesOrRaises) {
    const std::string file = ::testing::TempDir() + "zyn_report.txt";
    SaveReportFile(file, view);
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("Zynar Report\r\n", 0), 0u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // The first character is 'Z', so no '\n' sits at offset 0 and at - 1 always stays inside the
    // text.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << "at " << at;
    EXPECT_NE(text.find("\r\nGL_VIEWPORT="), std::string::npos);
    std::remove(file.c_str());
    // A path under a directory that does not exist must raise EFCreateError rather than fail
    // silently.
    EXPECT_THROW(SaveReportFile("/nonexistent-dir/zyn/report.txt", view), EFCreateError);
}

TEST(ErrorMessages, TestErrorShowsTheSystemTextOnce) {
    MessageBoxes boxes;
    // Code 0 shows no box; code 2 shows the system's text, and a code without any text still shows
    // one box with an empty message.
    TestError(0);
    EXPECT_TRUE(boxes.shown.empty());
    TestError(2);
    TestError(999999);  // no text for it
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"ErrorMessage|No such file or directory",
                                                     "ErrorMessage|"}));
}

TEST_F(ReportTest, ShowGLErrorShowsOnePendingError) {
    MessageBoxes boxes;
    ShowGLError();
    EXPECT_TRUE(boxes.shown.empty());
    // 0x7fff is no capability, so glEnable leaves GL_INVALID_ENUM pending, which must produce
    // exactly one box and be cleared by it.
    glEnable(0x7fff);  // not a capability
    ShowGLError();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              std::string("Error|") + reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(MatrixChecks, MatrixEqualUsesAStrictTolerance) {
    const struct {
        int element;
        double delta;
        bool equal;
    } cases[] = {{0, 0.0, true}, {5, 0.0009, true}, {15, -0.0009, true}, {3, 0.001, false},
                 {12, -0.5, false}};
    for (const auto& c : cases) {
        TZynMatrix a, b;
        b.Data()[c.element] = c.delta;
        EXPECT_EQ(MatrixEqual(a, b), c.equal) << c.element << " " << c.delta;
        EXPECT_EQ(MatrixEqual(b, a), c.equal);
    }
}

TEST_F(ReportTest, TransformEqualHoldsForEveryOrderInversionAndScale) {
    glMatrixMode(GL_MODELVIEW);
    // Walks every order from toRotTraSca to toScaRotTra, each inverted or not and with three x
    // scales, a negative one included: 2 × 3 cases per order.
    for (int order = toRotTraSca; order <= toScaRotTra; ++order)
        for (bool invert : {false, true})
            for (float scale : {1.0f, 2.5f, -0.5f}) {
                TZynTransformation t;
                t.SetOrder(static_cast<TZynTransformationOrder>(order));
                t.Invert = invert;
                t.Rotation()->SetValues(30, -45, 120);
                t.Scale()->SetValues(scale, 1.5f, 0.75f);
                t.Translation()->SetValues(1, -2, 3);
                EXPECT_TRUE(TransformEqual(t)) << order << " " << invert << " " << scale;
            }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(MatrixChecks, TransformEqualWithoutAContextIsFalse) {
    // With no current context TransformEqual has no matrix to compare against and must answer
    // false.
    gl::MakeCurrent(0, 0);
    TZynTransformation t;
    EXPECT_FALSE(TransformEqual(t));
}

} // namespace
