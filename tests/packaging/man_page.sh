#!/usr/bin/env bash
# The manual page of orvendal-cli against the program's live --help: every command the usage
# lists has its section with every option of its own --help, and man reads the page without a
# warning (as lintian does).
set -euo pipefail
: "${ORV_BIN:?}" "${ORV_PACKAGING:?}"
cli=$ORV_BIN/orvendal-cli
page=$ORV_PACKAGING/orvendal-cli.1
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -s "$page" ] || fail "no $page"
[ -s "$ORV_PACKAGING/man/orvendal-cli.1.gz" ] || fail "no compressed page"
cmp -s <(gzip -dc "$ORV_PACKAGING/man/orvendal-cli.1.gz") "$page" ||
  fail "the compressed page is not the page"

commands=$("$cli" --help | awk '/^commands:/ {on = 1; next} on && /^$/ {exit} on {print $1}')
[ -n "$commands" ] || fail "no commands in orvendal-cli --help"
commands=$(printf '%s\n' $commands | awk '!seen[$0]++')
for c in $commands; do
  grep -qx "\.SS $c" "$page" || fail "the page has no section for the command $c"
  # Each command once, also where the usage lists it on two lines.
  [ "$(grep -cx "\.SS $c" "$page")" = 1 ] || fail "the page prints the command $c more than once"
  # The command's section: from its .SS line to the next.
  section=$(awk -v c="$c" '$0 == ".SS " c {on = 1; next} on && /^\.S[SH] / {exit} on' "$page")
  for option in $("$cli" "$c" --help | grep -oE -- '(^|[ [,])--[a-z][a-z-]*' | tr -d ' [,' |
                  sort -u); do
    grep -qF -- "${option//-/\\-}" <<<"$section" || grep -qF -- "$option" <<<"$section" ||
      fail "the section of $c does not name $option"
  done
  first=$("$cli" "$c" --help | head -1)
  grep -qF -- "$first" <<<"$section" || fail "the section of $c does not begin with its usage"
done

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
echo "the page follows orvendal-cli --help: $(echo $commands)"
