#!/usr/bin/env bash
# check_examples.sh PAGE TOOL_DIR
#
# Runs every example of a Markdown page against the built tool: in each
# ```console block, a line "$ command" is run by sh, with TOOL_DIR first on
# PATH, and must print the lines that follow it, standard error included.
set -euo pipefail
page=$1
export PATH="$2:$PATH"

examples=0
failures=0
command=
expected=

check() {
    [ -n "$command" ] || return 0
    examples=$((examples + 1))
    local actual
    actual=$(sh -c "$command" 2>&1) || true
    # $(...) drops the last newlines of both alike.
    if [ "$actual" != "$(printf '%s' "$expected")" ]; then
        failures=$((failures + 1))
        printf 'FAIL: $ %s\n--- the page shows\n%s\n--- it printed\n%s\n' \
            "$command" "$expected" "$actual"
    fi
    command=
}

in_block=false
while IFS= read -r line; do
    if ! $in_block; then
        [ "$line" = '```console' ] && in_block=true
        continue
    fi
    if [ "$line" = '```' ]; then
        check
        in_block=false
    elif [[ $line == '$ '* ]]; then
        check
        command=${line#'$ '}
        expected=
    else
        expected+="$line"$'\n'
    fi
done <"$page"

if [ "$examples" -eq 0 ]; then
    echo "no examples in $page"
    exit 1
fi
echo "$examples examples, $failures failed"
[ "$failures" -eq 0 ]
