#!/usr/bin/env bash
# The bash completion of orvendal-cli against the program's live --help: the commands, each
# command's options, the values of --product-type, and file names for the operands.
set -uo pipefail
: "${ORV_BIN:?}" "${ORV_SOURCE:?}"
cli=$ORV_BIN/orvendal-cli
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=/dev/null
source "$ORV_SOURCE/packaging/orvendal-cli.bash"

complete_words() {  # the words after the program; the last is the one being completed
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _orvendal_cli
  printf '%s\n' "${COMPREPLY[@]}"
}

offered=$(complete_words "")
commands=$("$cli" --help | awk '/^commands:/ {on = 1; next} on && /^$/ {exit} on {print $1}')
[ -n "$commands" ] || fail "no commands in orvendal-cli --help"
for c in $commands --help --version; do
  grep -qx -- "$c" <<<"$offered" || fail "\"$c\" is not offered as a command: $offered"
done
[ "$(complete_words com)" = compile ] || fail "\"com\" does not complete to compile"

for c in $commands; do
  offered=$(complete_words "$c" --)
  for option in $("$cli" "$c" --help | grep -oE -- '(^|[ [,])--[a-z][a-z-]*' | tr -d ' [,' |
                  sort -u); do
    grep -qx -- "$option" <<<"$offered" || fail "$c: $option is not offered: $offered"
  done
done

types=$(complete_words compile --product-type "")
for t in 1 2 3 4 1001 1003; do
  grep -qx "$t" <<<"$types" || fail "--product-type does not offer $t: $types"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Plant A"
[ "$(complete_words compile "$work/Pla")" = "$work/Plant A" ] ||
  fail "the configuration folder is not completed"
echo "completion follows orvendal-cli --help"
