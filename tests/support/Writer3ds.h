// Writes 3DS chunk trees for the importer's tests, fuzz seeds and benchmark: a chunk is an id,
// its own data and its sub-chunks, serialised little-endian with the 6-byte head in front.
// Scene builds the usual pieces (materials, meshes, lights, cameras, a viewport layout).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zyn3ds {

// A chunk's 6-byte head: its id, then its length (head included).
inline void AppendHead(std::string& out, uint16_t id, uint32_t n) {
    const char head[6] = {char(id & 0xFF),     char(id >> 8),         char(n & 0xFF),
                          char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24)};
    out.append(head, 6);
}

struct Chunk {
    uint16_t id = 0;
    std::string data;
    std::vector<Chunk> kids;
    int64_t claim = -1;  // a length to write in place of the true one (damaged files)

    explicit Chunk(uint16_t Id) : id(Id) {}

    Chunk& Byte(uint8_t v) {
        data += static_cast<char>(v);
        return *this;
    }
    Chunk& Word(uint16_t v) { return Byte(v & 0xFF).Byte(v >> 8); }
    Chunk& DWord(uint32_t v) { return Word(v & 0xFFFF).Word(v >> 16); }
    Chunk& Float(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return DWord(u);
    }
    // A vector in the file's axes.
    Chunk& Vec(float x, float y, float z) { return Float(x).Float(y).Float(z); }
    Chunk& Str(const std::string& s) {
        data += s;
        data += '\0';
        return *this;
    }
    Chunk& Raw(const std::string& s) {
        data += s;
        return *this;
    }
    Chunk& Add(const Chunk& c) {
        kids.push_back(c);
        return *this;
    }
    Chunk& Claim(uint32_t length) {
        claim = length;
        return *this;
    }

    size_t Size() const {
        size_t n = 6 + data.size();
        for (const Chunk& k : kids) n += k.Size();
        return n;
    }
    void AppendTo(std::string& out) const {
        AppendHead(out, id, static_cast<uint32_t>(claim >= 0 ? claim : static_cast<int64_t>(Size())));
        out += data;
        for (const Chunk& k : kids) k.AppendTo(out);
    }
    std::string Bytes() const {
        std::string out;
        out.reserve(Size());
        AppendTo(out);
        return out;
    }
};

inline Chunk Color24(uint8_t r, uint8_t g, uint8_t b, uint16_t id = 0x0011) {
    return Chunk(id).Byte(r).Byte(g).Byte(b);
}
inline Chunk ColorF(float r, float g, float b, uint16_t id = 0x0010) { return Chunk(id).Float(r).Float(g).Float(b); }
inline Chunk PercentWord(uint16_t w) { return Chunk(0x0030).Word(w); }
inline Chunk PercentFloat(float f) { return Chunk(0x0031).Float(f); }
// A material colour (0xA010 ambient, 0xA020 diffuse, 0xA030 specular) holding one sub-chunk.
inline Chunk MatColor(uint16_t id, const Chunk& color) { return Chunk(id).Add(color); }

inline Chunk Material(const std::string& name) { return Chunk(0xAFFF).Add(Chunk(0xA000).Str(name)); }
inline Chunk TextureMap(const std::string& file) { return Chunk(0xA200).Add(Chunk(0xA300).Str(file)); }

struct Face {
    uint16_t a, b, c;
};

// A triangle mesh chunk (0x4100): vertices (file axes), optional texture coordinates, faces with
// material groups and optional smoothing words.
struct Mesh {
    std::vector<float> xyz;  // 3 per vertex
    std::vector<float> uv;   // 2 per vertex (empty: no 0x4140)
    std::vector<Face> faces;
    std::vector<std::pair<std::string, std::vector<uint16_t>>> groups;
    std::vector<uint32_t> smoothing;  // empty: no 0x4150

    Chunk Build() const {
        Chunk mesh(0x4100);
        Chunk v(0x4110);
        v.Word(static_cast<uint16_t>(xyz.size() / 3));
        for (float f : xyz) v.Float(f);
        mesh.Add(v);
        if (!uv.empty()) {
            Chunk t(0x4140);
            t.Word(static_cast<uint16_t>(uv.size() / 2));
            for (float f : uv) t.Float(f);
            mesh.Add(t);
        }
        Chunk f(0x4120);
        f.Word(static_cast<uint16_t>(faces.size()));
        for (const Face& face : faces) f.Word(face.a).Word(face.b).Word(face.c).Word(7);
        for (const auto& [name, list] : groups) {
            Chunk g(0x4130);
            g.Str(name).Word(static_cast<uint16_t>(list.size()));
            for (uint16_t q : list) g.Word(q);
            f.Add(g);
        }
        if (!smoothing.empty()) {
            Chunk s(0x4150);
            for (uint32_t w : smoothing) s.DWord(w);
            f.Add(s);
        }
        mesh.Add(f);
        return mesh;
    }
};

inline Chunk Object(const std::string& name, const Chunk& body) { return Chunk(0x4000).Str(name).Add(body); }

// The unit cube (0..1 on every axis), two triangles per side, side k with smoothing word 1 << k
// and material group per side from Materials (cycled); all 8 corners shared.
inline Mesh Cube(const std::vector<std::string>& Materials = {}) {
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        m.xyz.insert(m.xyz.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
        m.uv.insert(m.uv.end(), {float(i & 1), float(i >> 1 & 1)});
    }
    const uint16_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int s = 0; s < 6; ++s) {
        const uint16_t* q = sides[s];
        m.faces.push_back({q[0], q[1], q[2]});
        m.faces.push_back({q[0], q[2], q[3]});
        m.smoothing.push_back(1u << s);
        m.smoothing.push_back(1u << s);
    }
    for (size_t k = 0; k < Materials.size(); ++k) {
        std::vector<uint16_t> list;
        for (uint16_t f = 0; f < 12; ++f)
            if (f / 2 % Materials.size() == k) list.push_back(f);
        m.groups.push_back({Materials[k], list});
    }
    return m;
}

inline Chunk Light(float x, float y, float z, const Chunk& color) { return Chunk(0x4600).Vec(x, y, z).Add(color); }
inline Chunk SpotLight(float x, float y, float z, float tx, float ty, float tz, float falloff) {
    return Chunk(0x4600).Vec(x, y, z).Add(ColorF(1, 1, 1)).Add(Chunk(0x4610).Vec(tx, ty, tz).Float(20).Float(falloff));
}
inline Chunk Camera(float px, float py, float pz, float tx, float ty, float tz, float bank, float nearPlane,
                    float farPlane) {
    return Chunk(0x4700).Vec(px, py, pz).Vec(tx, ty, tz).Float(bank).Float(35).Add(
        Chunk(0x4720).Float(nearPlane).Float(farPlane));
}

struct View {
    uint16_t type = 0;
    float zoom = 1;
    float cx = 0, cy = 0, cz = 0;  // file axes
    float h = 0, v = 0;
    std::string camera;
    uint16_t width = 10, height = 8;
};
inline Chunk ViewRecord(const View& v, uint16_t id = 0x7012) {
    Chunk c(id);
    c.Raw(std::string(8, '\0')).Word(v.width).Word(v.height).Word(v.type).Float(v.zoom);
    c.Vec(v.cx, v.cy, v.cz).Float(v.h).Float(v.v);
    std::string name = v.camera.substr(0, 11);
    name.resize(12, '\0');
    return c.Raw(name);
}
inline Chunk Layout(uint16_t defaultView) { return Chunk(0x7001).Word(1).Word(defaultView).Raw(std::string(10, '\0')); }

// The file's chunk tree: 0x4D4D around 0x3D3D around the given chunks.
inline Chunk Main(const std::vector<Chunk>& Editor) {
    Chunk editor(0x3D3D);
    for (const Chunk& c : Editor) editor.Add(c);
    return Chunk(0x4D4D).Add(Chunk(0x0002).DWord(3)).Add(editor);
}
inline std::string File(const std::vector<Chunk>& Editor) { return Main(Editor).Bytes(); }

// Unknown chunks nested Depth deep, each holding the next.
inline Chunk Nested(uint16_t id, int depth) {
    std::string bytes;
    for (int i = depth; i > 0; --i) AppendHead(bytes, id, static_cast<uint32_t>(6 * i));
    Chunk c(id);
    c.data = bytes.substr(6);
    return c;
}

inline void Save(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// The scene most tests start from: materials Red (textured with Texture, transparent 0 %) and
// Blue, a cube with smoothing groups using both, a point light, a spot light, a light switched
// off, a camera, and a viewport layout with a top view and a camera view.
inline std::string SampleScene(const std::string& Texture = "brick.bmp") {
    Chunk red = Material("Red");
    red.Add(MatColor(0xA010, Color24(64, 0, 0)))
        .Add(MatColor(0xA020, Color24(255, 0, 0)))
        .Add(MatColor(0xA030, ColorF(1, 1, 1)))
        .Add(Chunk(0xA040).Add(PercentWord(50)))
        .Add(TextureMap(Texture).Add(Chunk(0xA354).Float(2)));
    Chunk blue = Material("Blue");
    blue.Add(MatColor(0xA020, Color24(0, 0, 255)));
    View top;
    top.type = 1;
    View cam;
    cam.type = 0xFFFF;
    cam.camera = "Cam1";
    return File({red, blue, Object("Cube", Cube({"Red", "Blue"}).Build()),
                 Object("Lamp", Light(0, 0, 10, Color24(255, 255, 200))),
                 Object("Spot", SpotLight(0, 0, 10, 0, 0, 0, 30)),
                 Object("Off", Chunk(0x4600).Vec(5, 0, 0).Add(Chunk(0x4620))),
                 Object("Cam1", Camera(0, -10, 0, 0, 0, 0, 15, 1, 100)),
                 Layout(0).Add(ViewRecord(top)).Add(ViewRecord(cam))});
}

} // namespace zyn3ds
