#!/usr/bin/env bash
# The calculator in the real program on the headless device: F2 over the
# main menu with a failed and a good evaluation, and a result pasted into a
# numeric field of the loan analysis, which then calculates with it.
# (Random keys in the calculator: random_keys.sh.)
#   calculator.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" calc "$@"

# run NAME SCRIPT: the program on a fresh demo in $TMP/NAME.
run() {
    make_demo "$TMP/$1"
    play "$TMP/$1" "$2"
}
row() { dump_block "$1" "$2" | sed -n "$3p"; }

# Over the main menu: a division by zero (x is set all the same), then,
# opened again, an expression with x; Esc
# leaves the last display on row 25.
run menu "$START<F2>x = 5/0<Enter><snap><Enter><Esc><F2>x*(2+3)*4<Enter><snap><Esc><snap><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "menu: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Division by zero' || fail "menu: no division message"
row "$DUMP" 2 25 | grep -q '^EXPRSN: 100.00_* RSLT:    100.00 ' || fail "menu: row 25 is '$(row "$DUMP" 2 25)'"
row "$DUMP" 3 25 | grep -q 'RSLT:    100.00' || fail "menu: last display not left on row 25"

# Loan analysis: the House loan's principal is emptied, the calculator
# works out 1234.567 * 2 and "Paste result" puts 2469.13 (whole cents, cut)
# into the field; Enter takes it and the payment follows from it.
run paste "$START""5l<Down><Down>9<BS><F2>1234.567*2<Enter><F1><snap>p<snap><Enter><snap><Esc><Esc><Esc>y"
[ "$RC" -eq 0 ] || fail "paste: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'P-Paste result' || fail "paste: no Paste result entry"
row "$DUMP" 2 9 | grep -q 'Original Principal   2469.13 ' || fail "paste: field shows '$(row "$DUMP" 2 9)'"
row "$DUMP" 3 9 | grep -q 'Original Principal      \$2469.13' || fail "paste: principal '$(row "$DUMP" 3 9)'"
# 2469.13 at 8.25 % over 360 monthly payments, worked out here.
want=$(awk 'BEGIN { p = 2469.13; r = 0.0825 / 12; printf "$%.2f", p * r / (1 - (1 + r) ^ -360) }')
row "$DUMP" 3 15 | grep -qF "Payment (each)            $want" || fail "paste: payment '$(row "$DUMP" 3 15)', want $want"

finish "calculator runs"
