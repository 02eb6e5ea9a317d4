#!/usr/bin/env bash
# Installs what is missing, then checks what CI checks: the sources' form (clang-format), the
# release build and every test (the windows under the offscreen platform), clang-tidy, the Debian
# package (lintian, then run unpacked), the sanitizer build (address and undefined-behaviour
# sanitizers and the standard library's checks) and every test again under it, each fuzz target
# over its seed corpus among them, and clang's warnings over the core. Arguments go to ctest.
#
# Two full builds, not four: the debug pass's only addition, _GLIBCXX_ASSERTIONS, is part of the
# sanitizer build; clang-tidy reads the release tree's compile commands; the fuzz targets are built
# in the sanitizer tree from its objects (fuzz/CMakeLists.txt), and clang's second opinion on the
# warnings compiles syntax only (scripts/clang-warnings).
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

# -O3 finds warnings that an unoptimised build does not, and the tests may meet what the optimiser
# makes of undefined behaviour. The benchmarks are built, not run (scripts/bench runs them).
step "Release build and every test"
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j2 "$@"

# The files of the last commit (of a merge: all that it brings to the first parent) and any
# uncommitted change; the release tree gives the compile commands. Every file (some 150, 3 to 9 s
# of CPU each, a window's the most) takes about a quarter of an hour of CPU:
# ORVENDAL_LINT_SINCE=all asks for them, ORVENDAL_LINT_SINCE=BASE for the files changed since the
# commit BASE. Without the last commit's parent (a shallow clone), all.
step "clang-tidy"
export ORVENDAL_LINT_TREE=build-release
lint_since=${ORVENDAL_LINT_SINCE:-}
if [ -z "$lint_since" ] && git rev-parse -q --verify 'HEAD^1^{commit}' >/dev/null 2>&1; then
  lint_since=HEAD^1
fi
if [ -z "$lint_since" ] || [ "$lint_since" = all ]; then
  lint --all
else
  lint --since "$lint_since"
fi

# The Debian package from the release tree: lintian without errors, then unpacked into a
# temporary root and run from its read-only program folder as a user with a fresh home.
step "Package"
scripts/package --no-build
scripts/check-package build-release/packages/orvendal_*_amd64.deb

# Everything once more under the address and undefined-behaviour sanitizers with the standard
# library's checks, the windows included, and every fuzz target once over its seed corpus
# (scripts/fuzz SECONDS fuzzes for real, with clang). Each GoogleTest program runs once there with
# all its cases: a sanitized process costs a third of a second to start.
step "Sanitizer build and every test"
cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan -j2 "$@"

# clang's warnings as errors over the core, the command-line library and the fuzz targets.
if command -v clang++ >/dev/null; then
  step "clang's warnings"
  scripts/clang-warnings build-asan
fi

step "Done"
