#!/usr/bin/env bash
# tour_test.sh TOUR DIST_DIR: the tour ends by itself with status 0, names its folder, and
# leaves every screenshot of every game, each a real picture.
set -uo pipefail
tour="$1"
dist="$2"
out="$(mktemp -d "${TMPDIR:-/tmp}/tour-test-XXXXXX")"
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

log="$(GP2X_INPUT=/nonexistent GP2X_MAX_FRAMES=1 timeout 240 "$tour" "$dist" "$out/shots" 2>&1)"
status=$?
echo "$log"
[ "$status" -eq 0 ] || fail "the tour ended with status $status"
grep -q "the screenshots are in $out/shots" <<<"$log" || fail "the tour did not say where the screenshots are"
for game in drevok scriptshooter; do
  for f in 30 60 120 180 240 300 360 420; do
    shot="$out/shots/$game/$(printf 'frame-%06d.png' "$f")"
    [ -s "$shot" ] || fail "no screenshot $shot"
  done
  # Title and play differ: the tour got past the title.
  cmp -s "$out/shots/$game/frame-000030.png" "$out/shots/$game/frame-000300.png" &&
    fail "$game shows the same picture at frames 30 and 300"
done
echo "ok"
