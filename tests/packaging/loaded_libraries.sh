#!/usr/bin/env bash
# The libraries the programs load themselves are in the Debian package's Depends: for each soname
# the build compiled against, the package that holds it here.
set -euo pipefail
: "${ORV_CPACK_CONFIG:?}" "${ORV_SONAMES:?}"
command -v dpkg >/dev/null || { echo "dpkg is not installed"; exit 77; }
depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$ORV_CPACK_CONFIG")
[ -n "$depends" ] || { echo "FAIL: the package has no Depends" >&2; exit 1; }
status=0
for soname in $ORV_SONAMES; do
  path=$(ldconfig -p | awk -v s="$soname" '$1 == s && !found { print $NF; found = 1 }')
  if [ -z "$path" ]; then
    echo "FAIL: $soname is not a library of this system" >&2
    status=1
    continue
  fi
  # dpkg knows the path the package installed: /usr/lib or /lib on a merged /usr.
  package=""
  for candidate in "$path" "/usr${path#/usr}" "${path#/usr}" "$(readlink -f "$path")"; do
    package=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p') || true
    [ -n "$package" ] && break
  done
  if [ -z "$package" ]; then
    echo "$soname: no package holds $path; not checked"
    continue
  fi
  if ! printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -qx "$package"; then
    echo "FAIL: Depends \"$depends\" lacks $package, which holds $soname" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "Depends: $depends"
exit "$status"
