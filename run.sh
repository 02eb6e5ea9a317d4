#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator from its program folder build/bin.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake --preset debug >/dev/null
cmake --build --preset debug
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
The configurator is built (build/bin/orvendal), but this machine has no display to show its
window: neither DISPLAY nor WAYLAND_DISPLAY is set.
- Start it on a desktop, or under a virtual display:  xvfb-run build/bin/orvendal
- Without a display, the command-line tool does the same work on configuration folders:
    build/bin/orvendal-cli --help
MSG
  exit 1
fi
exec build/bin/orvendal "$@"
