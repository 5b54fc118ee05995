// Small readers of OpenGL state for the state-node tests.
#pragma once

#include <GL/gl.h>

#include <array>

namespace zyntest {

inline std::array<float, 16> GetMatrix(GLenum Which) {
    std::array<float, 16> m{};
    glGetFloatv(Which, m.data());
    return m;
}

// The matrix a sequence of GL calls leaves in the projection stack (it is restored afterwards).
template <class F>
std::array<float, 16> ProjectionOf(F&& Calls) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    Calls();
    const auto m = GetMatrix(GL_PROJECTION_MATRIX);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

inline std::array<float, 4> GetFloats4(GLenum Name) {
    std::array<float, 4> v{};
    glGetFloatv(Name, v.data());
    return v;
}

inline GLint GetInt(GLenum Name) {
    GLint v = 0;
    glGetIntegerv(Name, &v);
    return v;
}

} // namespace zyntest

#include "classes/Filer.h"
#include "classes/Streams.h"

namespace zyntest {

// Writes Source as form text and reads it into Target (after Prepare(Target)); returns Target.
template <class T, class F>
T* StreamThroughForm(vcl::TComponent* Source, T* Target, F&& Prepare) {
    vcl::TStringStream stream;
    {
        vcl::TWriter writer(&stream);
        writer.WriteRootComponent(Source);
    }
    Prepare(Target);
    stream.SetPosition(0);
    vcl::TReader reader(&stream);
    reader.ReadRootComponent(Target);
    return Target;
}

} // namespace zyntest

#include <string>
#include <vector>

#include "support/RecordingExchange.h"

namespace zyntest {

// The names of an element's child elements, in order.
inline std::vector<std::string> ChildNames(const RecordingExchange::Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.Children) names.push_back(c->Name);
    return names;
}

} // namespace zyntest
