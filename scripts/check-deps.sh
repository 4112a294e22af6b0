#!/usr/bin/env bash
# Checks, after configure and before the build, that every file the build reads from outside the
# source and build trees comes from a package that scripts/deps.sh installs (or that one of them
# depends on), or from a package every minimal Debian machine has. A package that is only on this
# machine by chance would make the build fail on a new one; the check names it.
#   scripts/check-deps.sh <build folder>
# KV_PACKAGES (from scripts/deps.sh) may be set beforehand to check another list.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
[ -n "${KV_PACKAGES:-}" ] || . "$root/scripts/deps.sh"

[ -f "$build/build.ninja" ] && [ -f "$build/CMakeCache.txt" ] || {
  echo "check-deps: $build is not a configured build folder" >&2; exit 2; }

# What the build reads: the files CMake read while configuring (the inputs of the re-configure rule),
# the paths the cache holds (compilers, tools, libraries, package folders), the libraries the
# targets link and the include folders they compile with.
files=$(
  {
    awk '/^build build\.ninja:/{p=1} p{print} p&&/^$/{exit}' "$build/build.ninja" | tr ' ' '\n'
    # Package folders (<pkg>_DIR), the compiler and tools (CMAKE_*, but not the install prefix) and
    # pkg-config's libraries; other found-but-unused paths (optional OpenGL pieces) do not matter
    # unless a target links them, which LINK_LIBRARIES shows.
    grep -E '^([A-Za-z0-9_]+_DIR|CMAKE_[A-Z0-9_]+|pkgcfg_lib_[A-Za-z0-9_]+):(FILEPATH|PATH)=' "$build/CMakeCache.txt" |
      grep -v '^CMAKE_INSTALL_PREFIX:' | sed 's/^[^=]*=//' | tr ';' '\n'
    grep -E '^\s*(LINK_LIBRARIES|INCLUDES|LINK_PATH) =' "$build/build.ninja" | tr ' ' '\n' | sed 's/^-[IL]//'
  } | grep '^/' | grep -v -e '-NOTFOUND$' | grep -v -e "^$root/" -e "^$root\$" -e "^$build/" -e '^/tmp/' | sort -u
)

allowed=$(mktemp); owners=$(mktemp); trap 'rm -f "$allowed" "$owners"' EXIT
# The listed packages and everything they depend on (no recommends or suggests: installs are lean).
closure() {
  # shellcheck disable=SC2086
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
      --no-enhances $KV_PACKAGES 2>/dev/null |
    sed -E 's/^ *\|?(Pre)?Depends: *//; s/^ +//; s/[<>]//g; s/:any$//' | grep -v ':' | sort -u
}
closure > "$allowed" || true
if [ "$(wc -l < "$allowed")" -lt "$(echo $KV_PACKAGES | wc -w)" ]; then
  # No package lists on this machine (cleaned after install): fetch them once.
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq >/dev/null 2>&1 || true
  closure > "$allowed" || true
fi
# Every minimal machine has the required and important packages.
dpkg-query -W -f '${Package} ${Priority}\n' | awk '$2=="required"||$2=="important"{print $1}' >> "$allowed"
sort -u -o "$allowed" "$allowed"

# One dpkg look-up for all files (each look-up reads the whole package database); symlinks
# (alternatives, usr-merge) are owned where they end, so those that nobody owns are asked again.
owned() { xargs -d '\n' dpkg -S 2>/dev/null | grep -v '^diversion' | sed -E 's/^(.*): (\/.*)$/\2\t\1/' || true; }
map=$(echo "$files" | owned)
unowned=$(comm -23 <(echo "$files") <(echo "$map" | cut -f1 | sort -u))
if [ -n "$unowned" ]; then
  while IFS= read -r f; do printf '%s\t%s\n' "$f" "$(readlink -f "$f")"; done <<< "$unowned" > "$owners.links"
  realmap=$(cut -f2 "$owners.links" | sort -u | owned)
  map+=$'\n'$(join -t $'\t' -1 2 -2 1 <(sort -t $'\t' -k2,2 "$owners.links") <(echo "$realmap" | sort -t $'\t' -k1,1) |
    awk -F'\t' '{print $2 "\t" $3}')
  rm -f "$owners.links"
fi

# One pass: each file with its owners, judged against the allowed packages.
missing=0
echo "$map" | awk -F'\t' -v allowed="$allowed" -v owners="$owners" -v files="$(echo "$files")" '
  BEGIN { while ((getline a < allowed) > 0) ok[a] = 1 }
  NF == 2 { owner[$1] = $2 }
  END {
    n = split(files, f, "\n"); bad = 0
    for (i = 1; i <= n; i++) {
      if (f[i] == "" || system("test -e \"" f[i] "\"") != 0) continue
      if (!(f[i] in owner)) { print "check-deps: " f[i] " belongs to no installed package (installed by hand?)"; bad = 1; continue }
      m = split(owner[f[i]], q, ", *"); good = 0; first = ""
      for (j = 1; j <= m; j++) { sub(/:.*/, "", q[j]); gsub(/ /, "", q[j]); if (first == "") first = q[j]; if (q[j] in ok) good = 1 }
      if (!good) { print "check-deps: " f[i] " comes from " owner[f[i]] ", which scripts/deps.sh does not install"; print first >> owners; bad = 1 }
    }
    exit bad
  }' || missing=1

if [ "$missing" -ne 0 ]; then
  [ -s "$owners" ] && echo "check-deps: add to KV_PACKAGES in scripts/deps.sh: $(sort -u "$owners" | tr '\n' ' ')"
  exit 1
fi
echo "check-deps: $(echo "$files" | wc -l) files read by the build, all from listed packages"
