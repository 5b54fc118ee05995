#!/usr/bin/env bash
# scripts/setup waits while another package installation holds the lock, and still stops on any
# other apt failure. It runs from a copy with stand-ins on PATH: dpkg-query reports every package
# missing, apt-get fails with the lock message a given number of times (then succeeds, or fails
# otherwise), sleep returns at once, sudo runs its command.
# Usage: setup_waits.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "sleep $*" >> "%s/calls"\n' "$work" > "$work/bin/sleep"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
cat > "$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$1" >> "$work/calls"
held=\$(cat "$work/held")
if [ "\$held" -gt 0 ]; then
  echo \$((held - 1)) > "$work/held"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ -e "$work/broken" ]; then echo "E: Unable to locate package nosuchpackage" >&2; exit 100; fi
exit 0
STUB
chmod +x "$work"/bin/*

# Case: lock held for N attempts | apt fails otherwise | expected status | expected calls
run_case() {
  local held=$1 broken=$2 want_status=$3 want_calls=$4 status=0
  echo "$held" > "$work/held"
  rm -f "$work/calls" "$work/broken"
  [ "$broken" = yes ] && touch "$work/broken"
  PATH="$work/bin:$PATH" bash "$source/scripts/setup" >"$work/out" 2>&1 || status=$?
  local calls
  calls=$(tr '\n' ',' < "$work/calls")
  [ "$status" -eq "$want_status" ] || { cat "$work/out"; fail "lock held $held times, broken=$broken: status $status, not $want_status"; }
  [ "$calls" = "$want_calls" ] || fail "lock held $held times, broken=$broken: calls $calls, not $want_calls"
}

echo "== the lock free, then held for two attempts"
run_case 0 no 0 "apt-get update,apt-get install,"
run_case 2 no 0 "apt-get update,sleep 5,apt-get update,sleep 5,apt-get update,apt-get install,"
grep -q "waiting for it to finish" "$work/out" || fail "no word that setup waits for the lock"
echo "== other failures stop at once"
run_case 0 yes 1 "apt-get update,"
echo "OK"
