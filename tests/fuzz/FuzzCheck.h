// A property check for the fuzz targets: when it does not hold, the input is written to stderr
// in hexadecimal with what failed, and the process aborts so that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zynfuzz {

inline void Check(bool ok, const char* what, const std::string& text) {
    if (ok) return;
    std::fprintf(stderr, "%s fails for input of %zu bytes: ", what, text.size());
    for (unsigned char c : text) std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace zynfuzz
