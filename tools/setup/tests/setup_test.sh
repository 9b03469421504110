#!/usr/bin/env bash
# setup_test.sh SOURCE_ROOT BUILD_DIR CORPUS_DIR
# The set-up's source entries mirror the machine's own Debian entries (one-line and deb822 alike,
# other archives and disabled entries left out), and the build takes its test files from the
# checkout alone: every file of corpus.list is in the corpus folder, which lies in the checkout,
# and nothing in the build names a path beside the checkout.
set -uo pipefail
root="$1" build="$2" corpus="$3"
here="$root/tools/setup"
work="$(mktemp -d "${TMPDIR:-/tmp}/setup-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_entries() { # NAME FORMAT EXPECTED
  local got
  got="$("$here/deb-src.sh" "$work/etc" bookworm "$2")" || fail "$1: deb-src.sh failed"
  [ "$got" = "$3" ] || fail "$1: got
$got
expected
$3"
}

mkdir -p "$work/etc/sources.list.d"
cat >"$work/etc/sources.list.d/debian.sources" <<'SRC'
Types: deb
# a comment inside the stanza
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

types: deb deb-src
URIs: http://mirror.example/debian-security
suites: bookworm-security
Components: main

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-backports
Enabled: no
Components: main
SRC
cat >"$work/etc/sources.list.d/vendor.sources" <<'SRC'
Types: deb
URIs: http://vendor.example/apt
Suites: nodistro
Components: main
SRC
cat >"$work/etc/sources.list.d/qarn-deb-src.sources" <<'SRC'
Types: deb-src
URIs: http://old.example/debian
Suites: bookworm
Components: main
SRC
expect_entries "deb822 entries" sources "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main"
expect_entries "no one-line lists" list ""

cat >"$work/etc/sources.list" <<'SRC'
# deb http://commented.example/debian bookworm main
deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example:3142/debian bookworm main
deb http://proxy.example:3142/debian-security bookworm-security main non-free-firmware
deb-src http://proxy.example:3142/debian bookworm main
deb http://vendor.example/apt stable main
SRC
cp "$work/etc/sources.list" "$work/etc/sources.list.d/qarn-deb-src.list"
expect_entries "one-line entries" list "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://proxy.example:3142/debian bookworm main
deb-src http://proxy.example:3142/debian-security bookworm-security main non-free-firmware"

# Files written in the ways apt reads too, one case a line: NAME FORMAT FILE CONTENT EXPECTED
# (CONTENT through printf %b, so "\r" and a missing last newline can be written).
expect_file_entries() {
  rm -rf "$work/etc" && mkdir -p "$work/etc/sources.list.d"
  printf '%b' "$4" >"$work/etc/$3"
  expect_entries "$1" "$2" "$5"
}
expect_file_entries "one-line, last line without a newline" list sources.list \
  'deb http://m.example/debian bookworm main' \
  'deb-src http://m.example/debian bookworm main'
expect_file_entries "one-line, CRLF" list sources.list \
  'deb http://m.example/debian bookworm main contrib\r\ndeb http://m.example/debian-security bookworm-security main\r\n' \
  'deb-src http://m.example/debian bookworm main contrib
deb-src http://m.example/debian-security bookworm-security main'
expect_file_entries "one-line, comment after the entry" list sources.list.d/extra.list \
  'deb http://m.example/debian bookworm-updates main # the updates\n' \
  'deb-src http://m.example/debian bookworm-updates main'
expect_file_entries "deb822, CRLF" sources sources.list.d/debian.sources \
  'Types: deb\r\nURIs: http://m.example/debian\r\nSuites: bookworm\r\nComponents: main\r\n\r\nTypes: deb\r\nURIs: http://vendor.example/apt\r\nSuites: stable\r\nComponents: main\r\n' \
  'Types: deb-src
URIs: http://m.example/debian
Suites: bookworm
Components: main'
expect_file_entries "deb822, suites and types continued on the next lines" sources sources.list.d/debian.sources \
  'Types:\n deb\nURIs: http://m.example/debian\nSuites: stable\n bookworm\n\tbookworm-updates\nComponents: main\n' \
  'Types: deb-src
URIs: http://m.example/debian
Suites: bookworm bookworm-updates
Components: main'
expect_file_entries "deb822, last line without a newline" sources sources.list.d/debian.sources \
  'Types: deb\nURIs: http://m.example/debian\nSuites: bookworm\nComponents: main' \
  'Types: deb-src
URIs: http://m.example/debian
Suites: bookworm
Components: main'
expect_file_entries "deb822, disabled as false" sources sources.list.d/debian.sources \
  'Types: deb\nURIs: http://m.example/debian\nSuites: bookworm\nComponents: main\nEnabled: false\n' ''

# A fetched test file takes its place only with the right hash, never through a planted link, and
# leaves no temporary file. One case a line: NAME DEST_BEFORE RIGHT_HASH STATUS DEST_AFTER, where
# DEST_BEFORE is none, a text (a stale file) or "link" (to a file outside the folder), and
# DEST_AFTER is the text the destination holds afterwards as a plain file ("none": no file).
expect_placed() {
  local name="$1" before="$2" right="$3" status="$4" after="$5" place="$work/place" sum got
  rm -rf "$place" && mkdir -p "$place/corpus/png" "$place/outside"
  printf 'fetched' >"$place/fetched"
  printf 'outside' >"$place/outside/file"
  case "$before" in
    none) ;;
    link) ln -s "$place/outside/file" "$place/corpus/png/a.png" ;;
    *) printf '%s' "$before" >"$place/corpus/png/a.png" ;;
  esac
  sum="$(printf 'fetched' | sha256sum | cut -d' ' -f1)"
  [ "$right" = yes ] || sum="$(printf 'other' | sha256sum | cut -d' ' -f1)"
  "$here/place-checked.sh" "$place/fetched" "$place/corpus/png/a.png" "$sum" 2>/dev/null
  got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, expected $status"
  if [ "$after" = none ]; then
    [ ! -e "$place/corpus/png/a.png" ] && [ ! -L "$place/corpus/png/a.png" ] || fail "$name: the destination stayed"
  else
    [ -f "$place/corpus/png/a.png" ] && [ ! -L "$place/corpus/png/a.png" ] &&
      [ "$(cat "$place/corpus/png/a.png")" = "$after" ] || fail "$name: the destination is not the plain file \"$after\""
  fi
  [ "$(cat "$place/outside/file")" = outside ] || fail "$name: the file behind a link was written"
  [ "$(ls -A "$place/corpus/png" | grep -vx a.png)" = "" ] || fail "$name: left $(ls -A "$place/corpus/png")"
}
expect_placed "new file, right hash" none yes 0 fetched
expect_placed "new file, wrong hash" none no 1 none
expect_placed "stale file, right hash" stale yes 0 fetched
expect_placed "stale file, wrong hash" stale no 1 none
expect_placed "planted link, right hash" link yes 0 fetched
expect_placed "planted link, wrong hash" link no 1 none

# What the set-up writes into a checkout is the checkout's owner's, also when root runs it: the
# step runs as the owner of the folder (as we are where the folder is ours, or we are not root),
# and anything in it that needs root is left to the root step.
. "$here/common.sh"
owned="$work/owned"
mkdir -p "$owned"
expected="$(id -u) $(id -g) "
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:"$(id -gn nobody)" "$owned"
  expected="$(id -u nobody) $(id -g nobody) 1"
fi
got="$(as_owner_of "$owned" sh -c 'echo "$(id -u) $(id -g) ${QARN_SETUP_OWNER_STEP:-}"')" || fail "as_owner_of: the step failed"
[ "$got" = "$expected" ] || fail "as_owner_of ran as (user, group, owner's step) \"$got\", not \"$expected\""
status=0
QARN_SETUP_OWNER_STEP=1 bash -c '. "$0/common.sh" && as_root true' "$here" || status=$?
[ "$status" -eq "$needs_root_step" ] || fail "as_root in the owner's step ended with $status, not $needs_root_step"

# The test files: all there, inside the checkout.
case "$corpus/" in
  "$root"/*) ;;
  *) fail "the corpus folder $corpus lies outside the checkout $root" ;;
esac
missing=0
while read -r file _; do
  case "$file" in ''|'#'*) continue ;; esac
  [ -f "$corpus/$file" ] || { missing=$((missing + 1)); [ "$missing" -le 5 ] && fail "no $corpus/$file"; }
done <"$here/corpus.list"
[ "$(grep -vc '^#' "$here/corpus.list")" -ge 100 ] || fail "corpus.list names too few files"

# Nothing in the build's own files names a folder beside the checkout.
parent="$(dirname "$root")"
for f in "$build/CMakeCache.txt" "$build/build.ninja" "$build/compile_commands.json"; do
  [ -f "$f" ] || continue
  beside="$(grep -E -o "$parent/[^/\"\\ ;:]+" "$f" | grep -v -E "^($root|$build)$" | sort -u | head -n 3)"
  [ -z "$beside" ] || fail "$f names paths beside the checkout: $(tr '\n' ' ' <<<"$beside")"
done

[ "$failures" -eq 0 ] || exit 1
echo "ok"
