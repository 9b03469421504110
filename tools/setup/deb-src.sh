#!/usr/bin/env bash
# Prints source-index entries that mirror the machine's own Debian package entries, so that
# source packages come from the same archive (a mirror or proxy) as the binary packages.
#   deb-src.sh ETC_APT CODENAME FORMAT    FORMAT: list (one-line entries) or sources (deb822)
# Only entries of the Debian release itself (suites CODENAME, CODENAME-updates, ...) are taken:
# other vendors' archives often carry no sources. Our own file (qarn-deb-src.*) is left out.
# The files are read as apt reads them: a last line without a newline counts, CRLF line ends are
# plain line ends, a "#" starts a comment in a one-line entry, and a deb822 field may go on over
# indented lines.
set -euo pipefail
etc="$1" codename="$2" format="$3"
shopt -s nullglob

release_suite() { [[ "$1" == "$codename" || "$1" == "$codename"-* ]]; }

# A file's lines without carriage returns at their ends, the last one ended too.
lines() { awk '{ sub(/\r$/, ""); print }' "$1"; }

if [ "$format" = list ]; then
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    [[ "$(basename "$f")" == qarn-deb-src.* ]] && continue
    # deb [options] URI SUITE COMPONENT...
    while read -r type rest; do
      [ "$type" = deb ] || continue
      rest="${rest%%#*}"
      opts=""
      if [[ "$rest" == \[* ]]; then
        opts="${rest%%]*}]"
        rest="${rest#*]}"
      fi
      read -r uri suite comps <<<"$rest"
      [ -n "${suite:-}" ] && release_suite "$suite" || continue
      echo "deb-src ${opts:+$opts }$uri $suite $comps"
    done < <(lines "$f")
  done
  exit 0
fi

# deb822: each stanza whose Types hold "deb" and which is enabled becomes a deb-src stanza with
# the same fields, keeping only the release's suites.
for f in "$etc"/sources.list.d/*.sources; do
  [[ "$(basename "$f")" == qarn-deb-src.* ]] && continue
  lines "$f" | awk -v codename="$codename" '
    # The value of field NAME (lower case) in the stanza, its continuation lines joined by spaces.
    function value(name,   i, v) {
      for (i = 1; i <= nf; i++) {
        if (tolower(field[i]) !~ "^" name ":") continue
        v = field[i]; sub(/^[^:]*:/, "", v); gsub(/[ \t\n]+/, " ", v); sub(/^ /, "", v); sub(/ $/, "", v)
        return v
      }
      return ""
    }
    function flush(   i, n, s, keep) {
      if (nf == 0) return
      if ((" " value("types") " ") ~ / deb / && tolower(value("enabled")) !~ /^(no|false|off|without|disable|0)$/) {
        n = split(value("suites"), s, / /); keep = ""
        for (i = 1; i <= n; i++)
          if (s[i] == codename || index(s[i], codename "-") == 1) keep = keep (keep == "" ? "" : " ") s[i]
        if (keep != "") {
          print "Types: deb-src"
          for (i = 1; i <= nf; i++) {
            if (tolower(field[i]) ~ /^types:/) continue
            if (tolower(field[i]) ~ /^suites:/) { print "Suites: " keep; continue }
            print field[i]
          }
          print ""
        }
      }
      nf = 0
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      # Continuation lines belong to the field before them.
      if ($0 ~ /^[ \t]/ && nf > 0) { field[nf] = field[nf] "\n" $0; next }
      field[++nf] = $0
    }
    END { flush() }
  '
done
