#!/usr/bin/env bash
# scripts/run-demo builds its program whatever an earlier configure left in its build folder.
# The script runs from a copy of the tree (its top-level entries linked) so that the source tree's
# build folders stay untouched. A cmake wrapper on PATH configures for real but stands in for
# the build: it checks that the build folder knows the target, records the number of jobs asked
# for and writes a program that says it ran, so the test takes seconds.
# Usage: run_demo.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

tree=$work/tree
mkdir -p "$tree/scripts"
for entry in "$source"/*; do
  case $(basename "$entry") in build | scripts) ;; *) ln -s "$entry" "$tree/" ;; esac
done
cp "$source/scripts/run-demo" "$tree/scripts/"

real_cmake=$(command -v cmake)
mkdir -p "$work/bin"
cat > "$work/bin/cmake" <<WRAPPER
#!/usr/bin/env bash
set -euo pipefail
[ "\$1" = --build ] || exec "$real_cmake" "\$@"
dir=\$2 target="" jobs=""
while [ \$# -gt 0 ]; do
  case \$1 in --target) target=\$2 ;; -j) jobs=\$2 ;; esac
  shift
done
echo "\$jobs" > "$work/jobs"
# grep reads the whole list: one that stops at the first match can leave ninja writing into a
# closed pipe, which pipefail would report as an unknown target.
ninja -C "\$dir" -t targets all | grep "^\$target:" >/dev/null || { echo "unknown target '\$target'" >&2; exit 1; }
mkdir -p "\$dir/demos/\$target"
printf '#!/bin/sh\necho "%s ran"\n' "\$target" > "\$dir/demos/\$target/\$target"
chmod +x "\$dir/demos/\$target/\$target"
WRAPPER
chmod +x "$work/bin/cmake"

echo "== run-demo after a configure with the demos off in every build folder"
for dir in demos release install; do
  "$real_cmake" -S "$tree" -B "$tree/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZYN_BUILD_TESTS=OFF -DZYN_BUILD_DEMOS=OFF >/dev/null
done
output=$(PATH="$work/bin:$PATH" "$tree/scripts/run-demo" robot) || fail "run-demo robot ended with an error"
echo "$output"
[ "$output" = "robot ran" ] || fail "run-demo did not start robot"

echo "== the build runs as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says"
CMAKE_BUILD_PARALLEL_LEVEL=3 PATH="$work/bin:$PATH" "$tree/scripts/run-demo" robot >/dev/null ||
  fail "run-demo robot ended with an error"
[ "$(cat "$work/jobs")" = 3 ] || fail "the build ran $(cat "$work/jobs") jobs, not 3"
(unset CMAKE_BUILD_PARALLEL_LEVEL; PATH="$work/bin:$PATH" "$tree/scripts/run-demo" robot >/dev/null)
[ "$(cat "$work/jobs")" = "$(nproc)" ] || fail "without CMAKE_BUILD_PARALLEL_LEVEL the build ran $(cat "$work/jobs") jobs, not $(nproc)"

echo "== an unknown name is refused with the list of programs"
if PATH="$work/bin:$PATH" "$tree/scripts/run-demo" nosuchdemo 2>"$work/err"; then fail "an unknown demo was accepted"; fi
grep -q "No demo program named 'nosuchdemo' (demos: .*robot" "$work/err" || fail "no message for an unknown demo"
echo "OK"
