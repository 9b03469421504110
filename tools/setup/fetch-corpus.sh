#!/usr/bin/env bash
# Fetches the image and model loaders' conformance files from Debian's packages into
# third_party/corpus/ (git-ignored), as corpus.list names them: only those files are extracted
# from the downloaded packages, nothing is installed, and every file is checked against its
# SHA-256. Idempotent: returns at once when every file is there and right.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
. "$here/common.sh"
list="$here/corpus.list"
dest="$root/third_party/corpus"

# Entries whose file is missing or differs, as "dest package path sha256".
stale() {
  grep -v '^#' "$list" | while read -r file pkg path sum; do
    [ -n "$file" ] || continue
    if [ -L "$dest/$file" ] || [ ! -f "$dest/$file" ] || [ "$(sha256sum <"$dest/$file" | cut -d' ' -f1)" != "$sum" ]; then
      echo "$file $pkg $path $sum"
    fi
  done
}

todo="$(stale)"
[ -z "$todo" ] && exit 0
packages=($(awk '{print $2}' <<<"$todo" | sort -u))
echo "fetch-corpus: fetching test files from ${packages[*]}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# apt downloads as its own unprivileged user where it can: give it a folder it may write.
chmod 755 "$work"
# The release's own versions, which every archive serves; the hashes tell if a file changed.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
wanted=()
for pkg in "${packages[@]}"; do wanted+=("$pkg/$codename"); done
if ! (cd "$work" && apt-get download -qq "${wanted[@]}" 2>/dev/null); then
  # A fresh machine may have no package lists yet, or old ones.
  apt_update
  (cd "$work" && apt-get download -qq "${wanted[@]}")
fi

for pkg in "${packages[@]}"; do
  deb="$(compgen -G "$work/${pkg}_*.deb" | head -n 1)" || true
  if [ -z "$deb" ]; then
    echo "fetch-corpus: apt did not download $pkg" >&2
    exit 1
  fi
  mkdir -p "$work/x/$pkg"
  awk -v p="$pkg" '$2 == p {print "." $3}' <<<"$todo" >"$work/$pkg.members"
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/x/$pkg" -T "$work/$pkg.members" ||
    { echo "fetch-corpus: $pkg does not hold every file corpus.list names" >&2; exit 1; }
done

# Only a file whose hash matches takes its place in the corpus folder.
bad=""
while read -r file pkg path sum; do
  "$here/place-checked.sh" "$work/x/$pkg$path" "$dest/$file" "$sum" || bad+="  $file ($pkg:$path)"$'\n'
done <<<"$todo"

if [ -n "$bad" ]; then
  echo "fetch-corpus: these test files differ from their recorded SHA-256 and were left out:" >&2
  printf '%s' "$bad" >&2
  exit 1
fi
echo "fetch-corpus: $(grep -vc '^#' "$list") test files in third_party/corpus"
