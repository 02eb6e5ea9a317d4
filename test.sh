#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (the windows under the offscreen platform).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake --preset debug >/dev/null
cmake --build --preset debug
export QT_QPA_PLATFORM=offscreen
ctest --preset debug -j2 "$@"

# The core and command-line tests again under the address and undefined-behaviour sanitizers.
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2 "$@"

# Every fuzz target once over its seed corpus (clang only; scripts/fuzz SECONDS fuzzes for real).
if command -v clang++ >/dev/null; then
  scripts/fuzz --corpus
fi
