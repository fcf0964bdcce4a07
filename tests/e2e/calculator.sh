#!/usr/bin/env bash
# The calculator in the real program on the headless device: F2 over the
# main menu with a failed and a good evaluation, and a result pasted into a
# numeric field of the loan analysis, which then calculates with it.
#   calculator.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: calculator.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
export ORVEK_TODAY=2026-12-22
# Printing never reaches a real spooler queue (random keys can reach Print Form(s)).
export ORVEK_LP=true
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-calc.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

DEMO_START='<Enter><Enter><Enter>'
run() {
    local dir="$TMP/$1"
    "$MAKE_DEMO" "$dir" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
    printf '%s' "$2" > "$dir/keys.txt"
    (cd "$dir" && ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt \
        timeout 60 "$BIN" >"$dir/out.txt" 2>"$dir/err.txt" </dev/null)
    RC=$?
    DUMP="$dir/dump.txt"
}
dump_block() { awk -v n="$2" 'BEGIN{b=1} {if (b==n) print} /^-- beeps: /{b++}' "$1"; }
row() { dump_block "$1" "$2" | sed -n "$3p"; }

# Over the main menu: a division by zero (x is set all the same), then,
# opened again, an expression with x; Esc
# leaves the last display on row 25.
run menu "$DEMO_START<F2>x = 5/0<Enter><snap><Enter><Esc><F2>x*(2+3)*4<Enter><snap><Esc><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "menu: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Division by zero' || fail "menu: no division message"
row "$DUMP" 2 25 | grep -q '^EXPRSN: 100.00_* RSLT:    100.00 ' || fail "menu: row 25 is '$(row "$DUMP" 2 25)'"
row "$DUMP" 3 25 | grep -q 'RSLT:    100.00' || fail "menu: last display not left on row 25"

# Loan analysis: the House loan's principal is emptied, the calculator
# works out 1234.567 * 2 and "Paste result" puts 2469.13 (whole cents, cut)
# into the field; Enter takes it and the payment follows from it.
run paste "$DEMO_START""5l<Down><Down>9<BS><F2>1234.567*2<Enter><F1><snap>p<snap><Enter><snap><Esc><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "paste: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'P-Paste result' || fail "paste: no Paste result entry"
row "$DUMP" 2 9 | grep -q 'Original Principal   2469.13 ' || fail "paste: field shows '$(row "$DUMP" 2 9)'"
row "$DUMP" 3 9 | grep -q 'Original Principal      \$2469.13' || fail "paste: principal '$(row "$DUMP" 3 9)'"
# 2469.13 at 8.25 % over 360 monthly payments, worked out here.
want=$(awk 'BEGIN { p = 2469.13; r = 0.0825 / 12; printf "$%.2f", p * r / (1 - (1 + r) ^ -360) }')
row "$DUMP" 3 15 | grep -qF "Payment (each)            $want" || fail "paste: payment '$(row "$DUMP" 3 15)', want $want"

# Random keys and clicks in the calculator, over the menu and over a field,
# with fixed seeds: the program leaves in order or runs out of keys.
KEYS=('<Enter>' '<Esc>' '<BS>' '<Left>' '<Right>' '<Home>' '<End>' '<Del>' '<F1>' '<F2>' '<C-L>'
      '<click:9,25>' '<click:25,57>' '<click:25,20>' '<click:4,30>' p q s x t = 1 2 0 5 . , - + '*' / '(' ')')
for seed in $(seq 1 10); do
    RANDOM=$seed
    script="$DEMO_START"
    [ $((seed % 2)) -eq 0 ] && script+="5l<Down><Down>9<BS>"
    script+="<F2>"
    for _ in $(seq 1 300); do script+=${KEYS[RANDOM % ${#KEYS[@]}]}; done
    run "random$seed" "$script"
    [ "$RC" -eq 0 ] || [ "$RC" -eq 3 ] || fail "random keys, seed $seed: exit code $RC"
done

if [ "$FAILED" -ne 0 ]; then exit 1; fi
echo "PASS: calculator runs"
