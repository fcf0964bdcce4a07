#!/usr/bin/env bash
# The command line as a user meets it first: --help and -h, --version, an
# unknown option. None of them may touch the terminal or any file.
#   cli.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" cli "$@"
cd "$TMP" || exit 1

# run ARGS...: stdout, stderr and exit code, with no terminal at all.
run() {
    env -u TERM "$BIN" "$@" >out.txt 2>err.txt </dev/null
    RC=$?
}
no_escapes() { ! LC_ALL=C grep -q $'\x1b' "$1"; }

for opt in --help -h; do
    run "$opt"
    [ "$RC" = 0 ] || fail "$opt: exit $RC"
    [ -s err.txt ] && fail "$opt wrote to standard error: $(cat err.txt)"
    no_escapes out.txt || fail "$opt sent terminal control sequences"
    for word in 'Usage: orvek \[TAXFILE\] \[G\]' --export=csv --export=json --recalc --form=NAME --register=PATH \
                --version ORVEK_KEYS ORVEK_SCREEN ORVEK_TODAY NO_COLOR TELMIR.TAX TELMIR.REG TELMIR.CFG TELMIR.OUT \
                'Exit status'; do
        grep -q -- "$word" out.txt || fail "$opt: the usage does not mention $word"
    done
    long=$(awk 'length > 79' out.txt | wc -l)
    [ "$long" = 0 ] || fail "$opt: $long lines wider than 79 columns"
done
cp out.txt help.txt

run --version
[ "$RC" = 0 ] || fail "--version: exit $RC"
[ "$(cat out.txt)" = "orvek 4.01" ] || fail "--version printed: $(cat out.txt)"
[ -s err.txt ] && fail "--version wrote to standard error"

# --help wins wherever it stands.
run --export=csv --help
[ "$RC" = 0 ] && cmp -s out.txt help.txt || fail "--help after another option: exit $RC"

# Unknown options: exit 2, one line naming it and a hint, never a file name.
for bad in --bogus --graphics=on "--export=csv --frobnicate TELMIR.TAX" "--colour TELMIR.TAX"; do
    # shellcheck disable=SC2086
    run $bad
    [ "$RC" = 2 ] || fail "$bad: exit $RC"
    [ -s out.txt ] && fail "$bad wrote to standard output"
    grep -q "^orvek: unknown option --" err.txt || fail "$bad: $(cat err.txt)"
    grep -q -- "Try 'orvek --help'" err.txt || fail "$bad: no hint to --help"
    [ "$(wc -l < err.txt)" = 2 ] || fail "$bad: more than the message and the hint"
    no_escapes err.txt || fail "$bad sent terminal control sequences"
done
[ -z "$(ls -A | grep -v -e '^out.txt$' -e '^err.txt$' -e '^help.txt$')" ] || fail "files were created: $(ls -A)"

# Other bad usage says what is wrong, with the same hint.
run --export=csv
[ "$RC" = 2 ] && grep -q 'no tax file named' err.txt && grep -q -- '--help' err.txt || fail "no tax file: exit $RC"

# Without a terminal and without a key script the program says so.
run TELMIR.TAX
[ "$RC" = 2 ] && grep -q 'must be a terminal' err.txt || fail "no terminal: exit $RC: $(cat err.txt)"

# The manual page renders without a warning and covers what --help does.
if have "the manual page" man; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$SRC/orvek.1" >man.txt 2>man.err
    [ -s man.err ] && fail "man ./orvek.1 warns: $(cat man.err)"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS SCREENS FILES ENVIRONMENT 'EXIT STATUS' EXAMPLES; do
        grep -q "^$section" man.txt || fail "the manual page has no $section section"
    done
    for word in --export=csv --recalc --version ORVEK_KEYS ORVEK_SCREEN ORVEK_TODAY NO_COLOR TELMIR.TAX Ctrl+Z; do
        grep -q -- "$word" man.txt || fail "the manual page does not mention $word"
    done
fi

finish "the command line"
