#!/usr/bin/env bash
# The AppStream metadata and the desktop entry as the desktop's tools read them.
set -euo pipefail
: "${ORV_PACKAGING:?}" "${ORV_SOURCE:?}"
command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed"; exit 77; }
appstreamcli validate --no-net --pedantic \
  "$ORV_PACKAGING/example.arvelon.orvendal.metainfo.xml" | grep -E '^[EW]:' && {
  echo "FAIL: the AppStream metadata has errors or warnings" >&2
  exit 1
}
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$ORV_SOURCE/packaging/orvendal.desktop"
fi
echo "metadata valid"
