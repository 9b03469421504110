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
