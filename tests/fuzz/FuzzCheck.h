// A property check for the fuzz targets: when it does not hold, the input is written to stderr
// in hexadecimal with what failed, and the process aborts so that the fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "Zynprimitiveobj.h"

namespace zynfuzz {

// The fuzzer's input, read a byte at a time; past its end every byte reads 0.
class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
    bool Empty() const { return FAt >= FSize; }
    uint8_t Next() { return FAt < FSize ? FData[FAt++] : 0; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FAt = 0;
};

inline void Check(bool ok, const char* what, const std::string& text) {
    if (ok) return;
    std::fprintf(stderr, "%s fails for input of %zu bytes: ", what, text.size());
    for (unsigned char c : text) std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

// What an owner lists: live components only, each once, each naming it its owner.
template <class IsLive>
void CheckOwned(const vcl::TComponent& Owner, IsLive Live, const std::string& Text) {
    std::set<const vcl::TComponent*> listed;
    for (int i = 0; i < Owner.ComponentCount(); ++i) {
        const vcl::TComponent* owned = Owner.Components(i);
        Check(Live(owned), "an owner lists only live components", Text);
        Check(listed.insert(owned).second, "an owner lists each component once", Text);
        Check(owned->Owner() == &Owner, "what an owner lists names it its owner", Text);
    }
}

// True when every index of every array of the mesh names one of its points.
inline bool IndicesInRange(const zyn::TZynPrimitiveObj& Mesh) {
    const int32_t points = Mesh.Points()->Count();
    for (int32_t a = 0; a < Mesh.GetPrimitiveCount(); ++a) {
        const zyn::TZynPrimitiveArray* array = Mesh.GetPrimitive(a);
        for (int32_t k = 0; k < array->Count(); ++k)
            if (array->Indices()[k] < 0 || array->Indices()[k] >= points) return false;
    }
    return true;
}

} // namespace zynfuzz
