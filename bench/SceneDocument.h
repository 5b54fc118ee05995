// The scene-like document of about 50 MB that the parser and exchange benchmarks read: a node
// of spheres, each with attributes, a transformation with a rotation and a translation, and a
// colour.
#pragma once

#include <string>

namespace zynbench {

// The document, with TextureOf(n) as the texture attribute of the n-th sphere. The parser
// benchmark names a file there; a document that the exchange loads needs a reference number.
template <class F>
std::string SceneDocument(F TextureOf) {
    constexpr size_t kTargetSize = 50u << 20;
    std::string out;
    out.reserve(kTargetSize + 4096);
    out += "<ZYNGL version=\"Version 3.2, Build 180\" program=\"bench\">\r\n";
    out += "  <Objects ID=\"0\" Name=\"ZynNode1\">\r\n";
    for (int i = 1; out.size() < kTargetSize; ++i) {
        const std::string n = std::to_string(i);
        out += "    <TZYNSPHERE Radius=\"0.5\" Slices=\"16\" Stacks=\"8\" ID=\"" + n +
               "\" Name=\"ZynSphere" + n + "\" ObjectName=\"ZynSphere" + n +
               "\" Material=\"2\" Texture=\"" + TextureOf(n) + "\">\r\n";
        out += "      <Transformation Order=\"toRST\">\r\n";
        out += "        <Rotation P=\"0,90," + n + "\"/>\r\n";
        out += "        <Translation P=\"1.25,-0.5," + n + "\"/>\r\n";
        out += "      </Transformation>\r\n";
        out += "      <Color Color=\"000000FF\" Alpha=\"0.8\"/>\r\n";
        out += "    </TZYNSPHERE>\r\n";
    }
    out += "  </Objects>\r\n</ZYNGL>\r\n";
    return out;
}

} // namespace zynbench
