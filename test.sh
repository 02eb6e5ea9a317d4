#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the windows under the offscreen platform).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake --preset debug >/dev/null
cmake --build --preset debug
export QT_QPA_PLATFORM=offscreen
ctest --preset debug -j2 "$@"
