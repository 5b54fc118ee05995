// Point-set grid files from outside: whatever the bytes, loading either refuses the file (no
// grid file, or EReadError) and leaves the point set as it was, or fills it with the file's points (scattered) or a grid of
// GridSizeX x GridSizeY points; regridding and triangulating the result stay within bounds.
// The last byte of the input picks the scale mode, the layout and the grid size.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzCheck.h"
#include "Zynpointset.h"
#include "sysutils/Exceptions.h"

using namespace zyn;

namespace {

const std::string& TempFile() {
    static const std::string name = "/tmp/zyn_gridfile_fuzz_" + std::to_string(::getpid()) + ".int";
    return name;
}

std::vector<TZynMathVector> Vertices(const TZynPointSet& p) {
    return {p.Points()->Vertices(), p.Points()->Vertices() + p.Points()->Count()};
}

bool Same(const std::vector<TZynMathVector>& a, const std::vector<TZynMathVector>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof a[i]) != 0) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (FILE* f = std::fopen(TempFile().c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    vcl::TComponent owner(nullptr);
    auto* p = new TZynPointSet(&owner);
    p->ScaleMode = static_cast<TZynScaleMode>(pick % 3);
    p->Interpolate = (pick & 8) != 0;
    p->SetGridSizeX(1 + (pick >> 4));
    p->SetGridSizeY(1 + (pick & 7));
    const double seed[] = {0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4};
    p->SetArray(seed, 2, 2, (pick & 0x40) ? mdPoints : mdArray);
    const TZynPSetMode mode = p->Mode();
    const std::vector<TZynMathVector> before = Vertices(*p);

    bool loaded = false;
    try {
        loaded = p->LoadfromFile(TempFile());
    } catch (const vcl::EReadError&) {
    }
    if (!loaded) {
        zynfuzz::Check(Same(Vertices(*p), before) && p->Mode() == mode, "a refused file changes nothing", text);
    } else {
        if (mode == mdPoints) zynfuzz::Check(p->Points()->Count() == p->DataSizeX, "scattered points", text);
        else zynfuzz::Check(p->Points()->Count() == p->GridSizeX() * p->GridSizeY(), "grid size", text);
    }
    zynfuzz::Check(zynfuzz::IndicesInRange(*p), "indices after loading", text);
    p->CalcTriangulation();
    zynfuzz::Check(zynfuzz::IndicesInRange(*p), "indices after triangulating", text);
    p->SetMode(mdPoints);
    p->SetMode(mdArray);
    zynfuzz::Check(p->Points()->Count() == p->GridSizeX() * p->GridSizeY(), "regridded size", text);
    zynfuzz::Check(zynfuzz::IndicesInRange(*p), "indices after regridding", text);
    std::remove(TempFile().c_str());
    return 0;
}
