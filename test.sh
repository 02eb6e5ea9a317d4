#!/usr/bin/env bash
# Installs what is missing, then checks what CI checks: the sources' form (clang-format,
# clang-tidy), the debug build and every test (the windows under the offscreen platform), the
# release build and its tests, the Debian package (lintian, then run unpacked), every test again
# under the address and undefined-behaviour sanitizers, and each fuzz target over its seed corpus.
# Arguments go to ctest.
#
# clang-format's form fails the run on any finding. ORVENDAL_LINT=strict fails on a clang-tidy
# finding too; ORVENDAL_LINT=warn (the default for now) prints them and goes on; ORVENDAL_LINT=off
# skips clang-tidy.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
export QT_QPA_PLATFORM=offscreen

lint_mode=${ORVENDAL_LINT:-warn}
case "$lint_mode" in
  strict | warn | off) ;;
  *) echo "test.sh: ORVENDAL_LINT is strict, warn or off, not '$lint_mode'" >&2; exit 2 ;;
esac
lint() {
  [ "$lint_mode" != off ] || return 0
  local rc=0
  scripts/lint "$@" || rc=$?
  # 1: findings; anything else (a wrong base commit, a missing tool) fails in every mode.
  if [ $rc -eq 1 ] && [ "$lint_mode" = warn ]; then
    echo "test.sh: ORVENDAL_LINT=warn: going on despite the findings"
  elif [ $rc -ne 0 ]; then
    return $rc
  fi
}

start=$SECONDS
step() {
  echo
  echo "== $* (at $((SECONDS - start)) s)"
}

# The form is always strict: every file is formatted, and a change that is not fails here.
step "Form of the sources: clang-format"
scripts/lint --format --all

step "Debug build and every test"
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j2 "$@"

# The files of the last commit (of a merge: all that it brings to the first parent) and any
# uncommitted change; the debug tree gives the compile commands. Every file (some 150, 3 to 9 s of
# CPU each, a window's the most) takes about a quarter of an hour of CPU: ORVENDAL_LINT_SINCE=all
# asks for them, ORVENDAL_LINT_SINCE=BASE for the files changed since the commit BASE. Without
# the last commit's parent (a shallow clone), all.
step "clang-tidy"
lint_since=${ORVENDAL_LINT_SINCE:-}
if [ -z "$lint_since" ] && git rev-parse -q --verify 'HEAD^1^{commit}' >/dev/null 2>&1; then
  lint_since=HEAD^1
fi
if [ -z "$lint_since" ] || [ "$lint_since" = all ]; then
  lint --all
else
  lint --since "$lint_since"
fi

# -O3 finds warnings that the debug build does not, and the tests may meet what the optimiser
# makes of undefined behaviour. The benchmarks are built, not run (scripts/bench runs them).
step "Release build and every test"
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j2 "$@"

# The Debian package from the release tree: lintian without errors, then unpacked into a
# temporary root and run from its read-only program folder as a user with a fresh home.
step "Package"
scripts/package --no-build
scripts/check-package build-release/packages/orvendal_*_amd64.deb

# Everything once more under the address and undefined-behaviour sanitizers, the windows included.
step "Sanitizer build and every test"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2 "$@"

# Every fuzz target once over its seed corpus (clang only; scripts/fuzz SECONDS fuzzes for real).
if command -v clang++ >/dev/null; then
  step "Fuzz targets over their seeds"
  scripts/fuzz --corpus
fi

step "Done"
