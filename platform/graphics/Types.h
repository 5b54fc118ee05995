// Plain geometry records of the class library: TPoint, TSize and TRect (right and bottom
// exclusive, as the drawing operations treat them).
#pragma once

#include <cstdint>

namespace vcl {

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TSize&) const = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    // Differences saturate at the 32-bit range instead of overflowing.
    int32_t Width() const { return Clamp(int64_t(Right) - Left); }
    int32_t Height() const { return Clamp(int64_t(Bottom) - Top); }
    bool operator==(const TRect&) const = default;

private:
    static int32_t Clamp(int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    }
};

inline TPoint Point(int32_t x, int32_t y) { return TPoint{x, y}; }
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
    return TRect{Left, Top, Right, Bottom};
}
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    return TRect{Left, Top, Left + Width, Top + Height};
}

} // namespace vcl
