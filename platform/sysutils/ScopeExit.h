// TScopeExit: runs a cleanup when the scope ends, also when it ends by an exception. Used where
// the class library would write try ... finally.
#pragma once

#include <utility>

namespace vcl {

template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F f) : f_(std::move(f)) {}
    ~TScopeExit() { f_(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F f_;
};

} // namespace vcl
