// A stable merge sort that stays within bounds whatever the comparison answers (std::sort and
// std::stable_sort assume a strict weak order; user comparisons of lists may not be one).
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vcl::detail {

// Less(a, b) true when a must come before b.
template <class T, class LessFn>
void MergeSort(std::vector<T>& items, LessFn Less) {
    const size_t n = items.size();
    if (n < 2) return;
    std::vector<T> buffer(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) buffer[out++] = Less(items[b], items[a]) ? std::move(items[b++]) : std::move(items[a++]);
            while (a < mid) buffer[out++] = std::move(items[a++]);
            while (b < hi) buffer[out++] = std::move(items[b++]);
        }
        items.swap(buffer);
    }
}

} // namespace vcl::detail
