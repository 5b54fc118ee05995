// Diagnostics: message boxes for system and OpenGL errors, a plain-text report on the OpenGL
// libraries and on the complete OpenGL state of a view, and matrix checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Zynclass.h"
#include "Zyncustomview.h"

namespace zyn {
using namespace vcl;

// One OpenGL state query of the report: the name as printed, its enumeration value, the kind
// (f float, b boolean, i integer, s OpenGL string, S GLU string) and the number of values.
struct TGetValue {
    const char* Name;
    uint32_t Value;
    char Kind;
    int32_t Count;
};
constexpr int kGetValueCount = 212;
extern const TGetValue GetValues[kGetValueCount];

// The shared libraries of the OpenGL stack whose paths the report lists.
constexpr int kGraphicDriverCount = 12;
extern const char* const GraphicDriverDLL[kGraphicDriverCount];

// Shows the system's text for error number code ("ErrorMessage"); nothing for 0.
void TestError(uint32_t code);
// Shows the text of one pending OpenGL error ("Error"), when there is one.
void ShowGLError();

// "Filename=" and "Path=" lines of one library, loaded by name.
std::string GetDllVersionReport(const std::string& Name);
// The context lines and one line per state query. With a view, its context is made current
// first (and left current).
std::string GetGLStateReport(TZynCustomView* View);
std::string BuildReport(TZynCustomView* View, const std::vector<std::string>& Libraries);
std::string GetReportString(TZynCustomView* View);
// Writes the report as CR LF text lines; raises EFCreateError when the file cannot be written.
void SaveReportFile(const std::string& FileName, TZynCustomView* View);

// Every element differs by less than 0.001.
bool MatrixEqual(const TZynMatrix& A, const TZynMatrix& B);
// The matrix that OpenGL builds from T.Execute equals T.CalcMatrix (a current context with
// the model-view matrix mode is needed; false without a current context).
bool TransformEqual(TZynTransformation& T);

} // namespace zyn
