#!/usr/bin/env bash
# The library as users get it. Installs the build into a temporary prefix, then:
#   - checks the installed files (versioned soname, static archive, headers in include/zynar),
#   - compiles every installed header after the X11 headers (whose macros must not break them),
#   - builds the getting-started programs through find_package(Zynar) and through pkg-config and
#     runs them headless: a lit sphere in the bitmap, the scene file loaded back; the imported
#     model lit in its materials' colours, its scene file written, and files with nothing to
#     import refused; the form read from its form file, its sphere in the view,
#   - installs the programs built through find_package and runs them from their install folder,
#   - builds a program with an embedded form file through the installed zyn_embed_forms,
#   - reads a scene in a program that links the static archive and forgets ZynInitialize: the
#     messages point at the missing call,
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

# The colour of a pixel printed as "NAME: centre pixel BBGGRR" in Output, as "r g b".
centre_rgb() {
  local hex
  hex=$(echo "$1" | sed -n "s/^$2: centre pixel \([0-9A-F]*\).*/\1/p")
  [ -n "$hex" ] || fail "$2: no centre pixel reported"
  echo "$((16#${hex:4:2})) $((16#${hex:2:2})) $((16#${hex:0:2}))"
}

# Runs the sphere program in a folder of its own and checks what it did.
check_sphere() {
  local program=$1 dir=$2 output r g b
  mkdir -p "$dir"
  output=$(cd "$dir" && ZYN_HEADLESS=1 "$program") || fail "$program ended with an error"
  echo "$output"
  [ -s "$dir/sphere.bmp" ] && [ -s "$dir/sphere.xml" ] || fail "sphere.bmp or sphere.xml missing"
  echo "$output" | grep -q "saved 3 objects, loaded 3 back" || fail "the scene did not load back"
  # The centre pixel is the lit red sphere, not flat white nor the background.
  read -r r g b < <(centre_rgb "$output" sphere.bmp)
  [ "$r" -gt 100 ] && [ "$r" -gt $((2 * g)) ] && [ "$r" -gt $((2 * b)) ] || fail "the sphere is not lit red ($r $g $b)"
}

# Runs the model program on box.3ds in a folder of its own and checks what it did.
check_model() {
  local program=$1 dir=$2 output r g b
  mkdir -p "$dir"
  cp "$source/docs/getting-started/box.3ds" "$dir/"
  output=$(cd "$dir" && ZYN_HEADLESS=1 "$program") || fail "$program ended with an error"
  echo "$output"
  [ -s "$dir/model.bmp" ] && [ -s "$dir/model.xml" ] || fail "model.bmp or model.xml missing"
  echo "$output" | grep -q "model.xml: 1 meshes saved" || fail "the model was not imported"
  grep -q "<Anchor" "$dir/model.xml" || fail "the model's materials were not saved"
  # The centre pixel is a lit face in one of the file's colours (red or blue), not flat white.
  read -r r g b < <(centre_rgb "$output" model.bmp)
  [ "$r" -gt $((2 * g)) ] || [ "$b" -gt $((2 * g)) ] || fail "the model is not lit in its colours ($r $g $b)"
}

# Runs the model program on files with nothing to import: it must say so, end with an error and
# write nothing.
check_model_refuses() {
  local program=$1 dir=$2 case file status
  mkdir -p "$dir"
  printf 'This is a text, not a model.\n' > "$dir/text.3ds"
  head -c 300 "$source/docs/getting-started/box.3ds" > "$dir/cut.3ds"  # ends inside the mesh
  for case in text cut; do
    file=$case.3ds
    status=0
    (cd "$dir" && ZYN_HEADLESS=1 "$program" "$file") >/dev/null 2>"$dir/$case.err" || status=$?
    [ "$status" -ne 0 ] || fail "$program $file ended with status 0"
    grep -q "^$file: nothing was imported\.$" "$dir/$case.err" || fail "$program $file: no clear message"
    [ ! -e "$dir/model.xml" ] && [ ! -e "$dir/model.bmp" ] || fail "$program $file wrote its files"
  done
}

# Runs the form program in a folder of its own: the view and camera came from the form file, and
# the form's green sphere is in the picture over the form's background colour.
check_form() {
  local program=$1 dir=$2 output r g b
  mkdir -p "$dir"
  output=$(cd "$dir" && ZYN_HEADLESS=1 "$program") || fail "$program ended with an error"
  echo "$output"
  [ -s "$dir/form.bmp" ] || fail "form.bmp missing"
  echo "$output" | grep -q "corner 402020" || fail "the view's background colour is not the form file's"
  read -r r g b < <(centre_rgb "$output" form.bmp)
  [ "$g" -gt 100 ] && [ "$g" -gt $((2 * r)) ] && [ "$g" -gt $((2 * b)) ] || fail "the sphere is not in the view ($r $g $b)"
}

echo "== find_package(Zynar)"
cmake -S "$source/docs/getting-started" -B "$work/cmake" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake" >/dev/null
check_sphere "$work/cmake/sphere" "$work/run-cmake"
check_model "$work/cmake/model" "$work/run-cmake"
check_model_refuses "$work/cmake/model" "$work/run-cmake-refuses"
check_form "$work/cmake/form" "$work/run-cmake"

echo "== the programs installed, run from their install folder"
cmake --install "$work/cmake" --prefix "$work/apps" >/dev/null
for program in sphere model form; do
  [ -x "$work/apps/bin/$program" ] || fail "$program was not installed"
done
check_sphere "$work/apps/bin/sphere" "$work/run-installed"
check_model "$work/apps/bin/model" "$work/run-installed"
check_form "$work/apps/bin/form" "$work/run-installed"

echo "== pkg-config zynar"
# As the guide says: the library's folder on the program's run-time path.
for program in main:sphere model:model; do
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 $flags "$source/docs/getting-started/${program%%:*}.cpp" -o "$work/${program#*:}-pc" \
    $(pkg-config --cflags --libs zynar) -Wl,-rpath,"$(pkg-config --variable=libdir zynar)"
done
check_sphere "$work/sphere-pc" "$work/run-pc"
check_model "$work/model-pc" "$work/run-pc"
check_model_refuses "$work/model-pc" "$work/run-pc-refuses"

echo "== zyn_embed_forms"
mkdir -p "$work/forms"
cat > "$work/forms/Hello.form" <<'FORM'
object Hello: TForm
  Caption = 'Hello from a form file'
  ClientWidth = 200
end
FORM
cat > "$work/forms/main.cpp" <<'CPP'
#include <cstdio>

#include "Zynstartup.h"
#include "classes/Filer.h"
#include "forms/Forms.h"

int main() {
    zyn::ZynInitialize();
    vcl::TForm* form = nullptr;
    vcl::Application->CreateForm(form);
    vcl::ReadComponentRes("Hello", form);
    std::printf("%s, %d wide\n", form->Caption().c_str(), form->ClientWidth());
    return 0;
}
CPP
cat > "$work/forms/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(UsesForms LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Zynar 3.2 REQUIRED)
add_executable(hello main.cpp)
target_link_libraries(hello PRIVATE Zynar::zyn)
zyn_embed_forms(hello Hello.form)
CMAKE
cmake -S "$work/forms" -B "$work/forms/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/forms/build" >/dev/null
hello=$(ZYN_HEADLESS=1 "$work/forms/build/hello") || fail "the form program ended with an error"
echo "$hello"
[ "$hello" = "Hello from a form file, 200 wide" ] || fail "the embedded form was not read"

echo "== a scene read without ZynInitialize, from a program linking the static archive"
mkdir -p "$work/noinit"
cat > "$work/noinit/main.cpp" <<'CPP'
#include <cstdio>

#include "Zynexchange.h"
#include "Zynobj.h"
#include "forms/Forms.h"

int main(int, char** argv) {
    auto* node = new zyn::TZynNode(vcl::Application);
    auto* exchange = new zyn::TZynExchange(vcl::Application);
    exchange->LoadFromFile(argv[1], node);
    std::printf("%d loaded\n%s", node->Count(), exchange->Messages.Text().c_str());
    return 0;
}
CPP
cat > "$work/noinit/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(ForgetsStartUp LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Zynar 3.2 REQUIRED)
add_executable(noinit main.cpp)
target_link_libraries(noinit PRIVATE Zynar::zyn_static)
CMAKE
cmake -S "$work/noinit" -B "$work/noinit/build" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/noinit/build" >/dev/null
noinit=$(ZYN_HEADLESS=1 "$work/noinit/build/noinit" "$work/run-cmake/sphere.xml") || fail "the program without start-up ended with an error"
echo "$noinit"
echo "$noinit" | grep -q "^ Error: Class TZYNATTRIBUTES not found\. .*call zyn::ZynInitialize() first\." ||
  fail "the message does not point at ZynInitialize"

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
