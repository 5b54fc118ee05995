#!/usr/bin/env bash
# The library as users get it. Installs the build into a temporary prefix, then:
#   - checks the installed files (versioned soname, static archive, headers in include/zynar),
#   - compiles every installed header after the X11 headers (whose macros must not break them),
#   - builds the getting-started program through find_package(Zynar) and through pkg-config and
#     runs both headless: a lit sphere in the bitmap, the scene file loaded back,
#   - configures a project that uses the source tree through add_subdirectory.
# Usage: consume.sh BUILD_DIR SOURCE_DIR CXX GENERATOR SANITIZE(ON|OFF)
set -euo pipefail
build=$1 source=$2 cxx=$3 generator=$4 sanitize=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
flags=""
if [ "$sanitize" = ON ]; then
  flags="-fsanitize=address,undefined"
  # The leak checker's TLS interception trips over the OpenGL driver (see tests/lsan.supp).
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"
fi
fail() { echo "FAILED: $*" >&2; exit 1; }

echo "== install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name zynar.pc)
[ -n "$pc" ] || fail "zynar.pc was not installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$libdir/libzyn.a" ] || fail "the static archive was not installed"
readelf -d "$libdir/libzyn.so" | grep -q 'SONAME.*\[libzyn\.so\.[0-9]*\.[0-9]*\]' || fail "libzyn.so has no versioned soname"
[ -f "$prefix/include/zynar/Zynview.h" ] && [ -f "$prefix/include/zynar/classes/Component.h" ] ||
  fail "the headers are not in include/zynar"
[ ! -e "$prefix/include/classes" ] || fail "a generic header folder landed in include/"
export PKG_CONFIG_PATH="$libdir/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"

echo "== every installed header after the X11 headers"
{
  printf '#include <X11/Xlib.h>\n#include <X11/Xutil.h>\n#include <X11/keysym.h>\n'
  (cd "$prefix/include/zynar" && find . -name '*.h' | sort | sed 's|^\./|#include "|; s|$|"|')
} > "$work/xlib_first.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fsyntax-only $(pkg-config --cflags zynar) "$work/xlib_first.cpp"

# Runs a build of the program in a folder of its own and checks what it did.
check_run() {
  local program=$1 dir=$2
  mkdir -p "$dir"
  local output
  output=$(cd "$dir" && ZYN_HEADLESS=1 "$program") || fail "$program ended with an error"
  echo "$output"
  [ -s "$dir/sphere.bmp" ] && [ -s "$dir/sphere.xml" ] || fail "sphere.bmp or sphere.xml missing"
  echo "$output" | grep -q "saved 3 objects, loaded 3 back" || fail "the scene did not load back"
  # The centre pixel ($00BBGGRR) is the lit red sphere, not flat white nor the background.
  local centre
  centre=$(echo "$output" | sed -n 's/.*centre pixel \([0-9A-F]*\).*/\1/p')
  local b=$((16#${centre:0:2})) g=$((16#${centre:2:2})) r=$((16#${centre:4:2}))
  [ "$r" -gt 100 ] && [ "$r" -gt $((2 * g)) ] && [ "$r" -gt $((2 * b)) ] || fail "centre pixel $centre is not lit red"
}

echo "== find_package(Zynar)"
cmake -S "$source/docs/getting-started" -B "$work/cmake" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake" >/dev/null
check_run "$work/cmake/sphere" "$work/run-cmake"

echo "== pkg-config zynar"
# shellcheck disable=SC2046
"$cxx" -std=c++20 $flags "$source/docs/getting-started/main.cpp" -o "$work/sphere-pc" \
  $(pkg-config --cflags --libs zynar) -Wl,-rpath,"$libdir"
check_run "$work/sphere-pc" "$work/run-pc"

echo "== add_subdirectory"
mkdir -p "$work/sub"
cat > "$work/sub/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(UsesZynar LANGUAGES CXX)
add_subdirectory("$source" zynar)
add_executable(sphere "$source/docs/getting-started/main.cpp")
target_link_libraries(sphere PRIVATE Zynar::zyn)
if(ZYN_BUILD_TESTS OR ZYN_BUILD_DEMOS OR ZYN_BUILD_BENCH OR TARGET library_tests)
  message(FATAL_ERROR "tests, demos or benchmarks are on inside another project")
endif()
CMAKE
cmake -S "$work/sub" -B "$work/sub/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
echo "OK"
