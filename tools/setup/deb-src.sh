#!/usr/bin/env bash
# Prints source-index entries that mirror the machine's own Debian package entries, so that
# source packages come from the same archive (a mirror or proxy) as the binary packages.
#   deb-src.sh ETC_APT CODENAME FORMAT    FORMAT: list (one-line entries) or sources (deb822)
# Only entries of the Debian release itself (suites CODENAME, CODENAME-updates, ...) are taken:
# other vendors' archives often carry no sources. Our own file (qarn-deb-src.*) is left out.
set -euo pipefail
etc="$1" codename="$2" format="$3"
shopt -s nullglob

release_suite() { [[ "$1" == "$codename" || "$1" == "$codename"-* ]]; }

if [ "$format" = list ]; then
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    [[ "$(basename "$f")" == qarn-deb-src.* ]] && continue
    # deb [options] URI SUITE COMPONENT...
    while read -r type rest; do
      [ "$type" = deb ] || continue
      opts=""
      if [[ "$rest" == \[* ]]; then
        opts="${rest%%]*}]"
        rest="${rest#*]}"
      fi
      read -r uri suite comps <<<"$rest"
      [ -n "${suite:-}" ] && release_suite "$suite" || continue
      echo "deb-src ${opts:+$opts }$uri $suite $comps"
    done <"$f"
  done
  exit 0
fi

# deb822: each stanza whose Types hold "deb" and which is enabled becomes a deb-src stanza with
# the same fields, keeping only the release's suites.
for f in "$etc"/sources.list.d/*.sources; do
  [[ "$(basename "$f")" == qarn-deb-src.* ]] && continue
  awk -v codename="$codename" '
    function flush(   i, n, s, out, keep) {
      if (nf == 0) return
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no") {
        n = split(suites, s, /[ \t]+/); keep = ""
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
      nf = 0; types = ""; suites = ""; enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      # Continuation lines belong to the field before them.
      if ($0 ~ /^[ \t]/ && nf > 0) { field[nf] = field[nf] "\n" $0; next }
      field[++nf] = $0
      if (tolower($1) == "types:") { types = $0; sub(/^[^:]*:[ \t]*/, "", types) }
      if (tolower($1) == "suites:") { suites = $0; sub(/^[^:]*:[ \t]*/, "", suites) }
      if (tolower($1) == "enabled:") { enabled = tolower($2) }
    }
    END { flush() }
  ' "$f"
done
