#!/usr/bin/env bash
# tour_test.sh TOUR DIST_DIR: the tour ends by itself with status 0, names its folder, visits
# every program the menu lists, and leaves every screenshot its script asks for, each a real
# picture, with the first and last of a program different (it got past its title).
set -uo pipefail
tour="$1"
dist="$2"
here="$(dirname "$tour")"
out="$(mktemp -d "${TMPDIR:-/tmp}/tour-test-XXXXXX")"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

log="$(GP2X_INPUT=/nonexistent GP2X_MAX_FRAMES=1 timeout 280 "$tour" "$dist" "$out/shots" 2>&1)"
status=$?
echo "$log"
[ "$status" -eq 0 ] || fail "the tour ended with status $status"
grep -q "the screenshots are in $out/shots" <<<"$log" || fail "the tour did not say where the screenshots are"

# The menu lists every folder of DIST_DIR that holds a program of its own name.
listed=0
for folder in "$dist"/*/; do
  game="$(basename "$folder")"
  [ -x "$folder/$game" ] || continue
  listed=$((listed + 1))
  [ -f "$here/$game.txt" ] || fail "the menu lists $game but the tour has no script for it"
  [ -s "$folder/name.txt" ] || fail "$game has no name file: the menu would show its folder name"
  shots="$(sed -n 's/^# tour: .*shots=\([0-9,]*\).*/\1/p' "$here/$game.txt")"
  [ -n "$shots" ] || shots=30,60,120,180,240,300,360,420
  IFS=, read -r -a frames <<<"$shots"
  for f in "${frames[@]}"; do
    shot="$out/shots/$game/$(printf 'frame-%06d.png' "$f")"
    [ -s "$shot" ] || fail "no screenshot $shot"
  done
  first="$out/shots/$game/$(printf 'frame-%06d.png' "${frames[0]}")"
  last="$out/shots/$game/$(printf 'frame-%06d.png' "${frames[${#frames[@]} - 1]}")"
  cmp -s "$first" "$last" && fail "$game shows the same picture at its first and last screenshot"
done
[ "$listed" -ge 4 ] || fail "only $listed programs in $dist"
echo "ok"
