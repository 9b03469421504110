#!/usr/bin/env bash
# End-to-end run of the qpk tool on a temporary folder: every command, and the errors it reports.
set -u
qpk="$1"
base="${TMPDIR:-/tmp}"
work="$(mktemp -d "$base/qpk-test-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_ok DESCRIPTION COMMAND...: status 0.
expect_ok() {
  local what="$1"; shift
  if ! "$@" > out.txt 2> err.txt; then fail "$what: status $?: $(cat err.txt)"; fi
}
# expect_error DESCRIPTION STATUS TEXT COMMAND...: the status, and one line on stderr holding TEXT.
expect_error() {
  local what="$1" want="$2" text="$3"; shift 3
  "$@" > out.txt 2> err.txt
  local status=$?
  [ "$status" = "$want" ] || fail "$what: status $status, wanted $want"
  [ "$(wc -l < err.txt)" = 1 ] || fail "$what: stderr is not one line: $(cat err.txt)"
  grep -q "^qpk: .*$text" err.txt || fail "$what: stderr lacks \"$text\": $(cat err.txt)"
}

seq 1 4000 > nums.txt
printf 'small' > small.txt
head -c 3000 /dev/urandom > noise.bin
: > empty.dat
mkdir sub && printf 'deep' > sub/deep.txt

expect_ok "create" "$qpk" create p.qpk nums.txt small.txt sub/deep.txt
expect_error "create over an existing pack" 1 "already exists" "$qpk" create p.qpk nums.txt
expect_ok "add lzw" "$qpk" add p.qpk noise.bin empty.dat --method lzw
expect_ok "replace raw" "$qpk" add p.qpk nums.txt --method raw
expect_ok "list" "$qpk" list p.qpk
grep -q "p.qpk: 5 entries, vendor FREE" out.txt || fail "list header: $(head -1 out.txt)"
grep -Eq "^nums.txt +18893 +18893 raw " out.txt || fail "list nums.txt: $(cat out.txt)"
grep -Eq "^small.txt +5 +5 (raw|zlib) " out.txt || fail "list small.txt: $(cat out.txt)"
grep -Eq "^deep.txt " out.txt || fail "list keeps only the store name: $(cat out.txt)"
grep -Eq "^noise.bin +3000 +3000 raw " out.txt || fail "noise is stored raw: $(cat out.txt)"
grep -Eq "^empty.dat +0 +0 raw " out.txt || fail "empty entry: $(cat out.txt)"
expect_ok "verify" "$qpk" verify p.qpk
grep -q "p.qpk: 5 entries OK" out.txt || fail "verify output: $(cat out.txt)"

mkdir out one
expect_ok "extract all" "$qpk" extract p.qpk --to out
for f in nums.txt small.txt noise.bin empty.dat; do cmp -s "$f" "out/$f" || fail "extracted $f differs"; done
cmp -s sub/deep.txt out/deep.txt || fail "extracted deep.txt differs"
expect_ok "extract one" "$qpk" extract p.qpk NOISE.BIN --to one
cmp -s noise.bin one/noise.bin || fail "extracted noise.bin differs"
[ "$(ls one)" = "noise.bin" ] || fail "extract one wrote more: $(ls one)"

expect_ok "delete" "$qpk" delete p.qpk small.txt
expect_ok "verify after delete" "$qpk" verify p.qpk
grep -q "4 entries OK" out.txt || fail "verify after delete: $(cat out.txt)"
expect_ok "zlib entry" "$qpk" add p.qpk nums.txt --method zlib
expect_ok "list after replace" "$qpk" list p.qpk
grep -Eq "^nums.txt +18893 +[0-9]+ zlib " out.txt || fail "nums.txt packed: $(cat out.txt)"

# Dates past 2038 (beyond a signed 32-bit time) are taken from the file and listed whole.
printf 'late' > late.txt
touch -d @2222222222 late.txt
expect_ok "add a file dated 2040" "$qpk" add p.qpk late.txt
expect_ok "list the dated file" "$qpk" list p.qpk
grep -Eq "^late.txt +4 +[0-9]+ (raw|zlib) +2040-06-02 03:57:02 " out.txt || fail "date of late.txt: $(grep late out.txt)"

expect_error "verify of a missing pack" 1 "cannot open" "$qpk" verify missing.qpk
expect_error "verify of a text file" 1 "not a pack" "$qpk" verify nums.txt
expect_error "add of a missing file" 1 "cannot open" "$qpk" add p.qpk missing.txt
expect_error "delete of a missing entry" 1 "not in the pack" "$qpk" delete p.qpk nothing
expect_error "extract of a missing entry" 1 "not in the pack" "$qpk" extract p.qpk nothing --to out
expect_error "extract to a missing folder" 1 "no such folder" "$qpk" extract p.qpk --to nowhere
expect_error "unknown command" 2 "unknown command" "$qpk" pack p.qpk
expect_error "unknown method" 2 "unknown method" "$qpk" add p.qpk nums.txt --method gzip
expect_error "no command" 2 "no command" "$qpk"
expect_error "extract without --to" 2 "needs" "$qpk" extract p.qpk
expect_error "create with a missing file" 1 "cannot open" "$qpk" create q.qpk nums.txt missing.txt
[ -e q.qpk ] && fail "a failed create left its pack behind"

# Damage: a changed header byte, then a changed byte inside the packed nums.txt.
cp p.qpk bad.qpk
printf 'X' | dd of=bad.qpk bs=1 seek=5 conv=notrunc status=none
expect_error "verify of a damaged header" 1 "checksum" "$qpk" verify bad.qpk
cp p.qpk bad.qpk
# nums.txt was the first entry and was replaced in place: its record is at 28, its data after it.
printf '\377\377\377\377' | dd of=bad.qpk bs=1 seek=$((28 + 92 + 2)) conv=notrunc status=none
expect_error "verify of a damaged entry" 1 "nums.txt" "$qpk" verify bad.qpk

# A full disk (no file may grow beyond N KiB): a change that does not fit fails with one line,
# the pack stays as it was, and an extracted file is never left cut.
small_disk() { local kib="$1"; shift; ( trap '' XFSZ; ulimit -f "$kib"; "$@" ); }
head -c 49152 /dev/urandom > fill.bin
head -c 20000 /dev/urandom > more.bin
expect_ok "pack for the full disk" "$qpk" create f.qpk fill.bin small.txt --method raw
cp f.qpk f.before
expect_error "add on a full disk" 1 "f.qpk: adding more.bin" small_disk 64 "$qpk" add f.qpk more.bin --method raw
cmp -s f.qpk f.before || fail "a failed add changed the pack"
expect_error "delete on a full disk" 1 "f.qpk: deleting small.txt" small_disk 16 "$qpk" delete f.qpk small.txt
cmp -s f.qpk f.before || fail "a failed delete changed the pack"
[ "$(ls f.qpk*)" = "f.qpk" ] || fail "temporary files left: $(ls f.qpk*)"
mkdir full
expect_error "extract on a full disk" 1 "fill.bin" small_disk 16 "$qpk" extract f.qpk fill.bin --to full
[ -e full/fill.bin ] && fail "a cut extracted file was left"
expect_ok "add with room" "$qpk" add f.qpk more.bin --method raw
expect_ok "verify after the add" "$qpk" verify f.qpk

# Links planted in the target folder are not followed: the entry replaces the link.
mkdir linked
printf 'keep' > victim.txt
ln -s ../victim.txt linked/small.txt
expect_ok "extract over a link" "$qpk" extract f.qpk small.txt --to linked
[ "$(cat victim.txt)" = "keep" ] || fail "extract wrote through a link"
[ -L linked/small.txt ] && fail "the link was kept"
cmp -s small.txt linked/small.txt || fail "extracted small.txt differs"

if [ "$failures" -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "qpk end to end: all passed"
