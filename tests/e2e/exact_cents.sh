#!/usr/bin/env bash
# ORVEK's settings file and exact cents in the program: each line the file
# cannot use is said once on standard error before the screen starts, and
# with exact_cents = on the form editor marks its first status line; the
# worked 2023 example with the option and without; a Number past 32,767.
#   exact_cents.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" cents "$@"

MAIN="${START}2vm"             # Tax Forms, View/Edit Form, the Main form
LEAVE='<Esc><Esc><Esc>y'       # editor, menu, menu bar, exit question
CONFIG=$XDG_CONFIG_HOME/orvek/config
# shows TEXT PIECE...: every piece appears in the folded screen text.
shows() {
    local text=$1
    shift
    for piece in "$@"; do printf '%s\n' "$text" | grep -qF -- "$piece" || return 1; done
}
mkdir -p "$(dirname "$CONFIG")"
status1() { printf '%s\n' "$1" | sed -n 2p; }

# --- Lines the settings file cannot use: each once, the run goes on.
make_demo "$TMP/demo"
printf 'exact_cents = sometimes\nundo = 5\n' > "$CONFIG"
play "$TMP/demo" "$MAIN<snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "bad settings: exit code $RC"
[ "$(grep -c 'line 1: exact_cents takes on or off, not "sometimes"' "$ERR")" = 1 ] \
    || fail "bad settings: line 1 not said once: $(cat "$ERR")"
[ "$(grep -c 'line 2: unknown setting "undo"' "$ERR")" = 1 ] || fail "bad settings: line 2 not said once"
[ "$(wc -l < "$ERR")" = 2 ] || fail "bad settings: more on standard error: $(cat "$ERR")"
grep -q "^orvek: $CONFIG: line 1" "$ERR" || fail "bad settings: the file is not named"
status1 "$(dump_block "$DUMP" 1)" | grep -q '║        Edit mode: Browse' || fail "bad settings: status line 1 marked"

# --- exact_cents = on: the mark after CALC's place, and nothing else moves.
printf '# amounts to the cent\nexact_cents = on\n' > "$CONFIG"
play "$TMP/demo" "$MAIN<snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "exact cents: exit code $RC"
[ -s "$ERR" ] && fail "exact cents: standard error: $(cat "$ERR")"
status1 "$(dump_block "$DUMP" 1)" | grep -q '║     ¢  Edit mode: Browse           Cursor line:' \
    || fail "exact cents: status line 1 is $(status1 "$(dump_block "$DUMP" 1)")"

# --- The worked 2023 example (orvek_make_demo --us2023, as make demo makes
# it): an amount typed past 131,072 keeps its cents, and the joint tax on
# 721,449.99 is 186,601, with the option; without, 721,450.00 and 186,602.
RETURN='<Esc>y<Enter>2vr'  # go on without TELMIR.REG, the tax file, Tax Forms, View/Edit, Return
INCOME='<click:8,68>'      # the cursor onto line 1's cell
# amount SCREEN LABEL: the last amount with cents on the line holding LABEL.
amount() { printf '%s\n' "$1" | grep -F -- "$2" | head -1 | sed -E 's/.*_+(-?[0-9]+\.[0-9][0-9]) .*/\1/'; }
us2023() {
    rm -rf "$TMP/us2023"
    "$MAKE_DEMO" --us2023="$TMP/us2023" >/dev/null 2>&1 || fail "cannot make the 2023 example"
}
us2023
# The cursor stays on the cell: the second amount is typed over it at once
# (a click on the cell under the cursor would open the cell edit window).
play "$TMP/us2023" "$RETURN${INCOME}95000.5<Enter><A-R><snap>721449.99<Enter><A-R><snap><PgDn><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "2023 exact: exit code $RC"
top=$(dump_block "$DUMP" 1)
[ "$(amount "$top" 'Total income')" = 95000.50 ] || fail "2023 exact: income $(amount "$top" 'Total income')"
[ "$(amount "$top" 'Taxable income')" = 67300.50 ] || fail "2023 exact: taxable $(amount "$top" 'Taxable income')"
top=$(dump_block "$DUMP" 2)
status1 "$top" | grep -q '║     ¢  Edit mode' || fail "2023 exact: no mark on status line 1"
sed -n 3p <<<"$top" | grep -q 'INCOME  :721449.99 ' || fail "2023 exact: status line 2 is $(sed -n 3p <<<"$top")"
[ "$(amount "$top" 'Total income')" = 721449.99 ] || fail "2023 exact: income shows $(amount "$top" 'Total income')"
[ "$(amount "$top" 'Taxable income')" = 693749.99 ] || fail "2023 exact: taxable $(amount "$top" 'Taxable income')"
[ "$(amount "$top" ' 4  Schedule tax')" = 186601.50 ] || fail "2023 exact: schedule $(amount "$top" ' 4  Schedule tax')"
bottom=$(dump_block "$DUMP" 3)
[ "$(amount "$bottom" ' 7  Tax')" = 186601.00 ] || fail "2023 exact: the joint tax is $(amount "$bottom" ' 7  Tax')"
(cd "$TMP/us2023" && "$BIN" --export=csv TELMIR.TAX) > "$TMP/exact.csv" 2>/dev/null
[ "$(value Return TAX "$TMP/exact.csv")" = 186601.00 ] || fail "2023 exact: the export's tax $(value Return TAX "$TMP/exact.csv")"

printf 'exact_cents = off\n' > "$CONFIG"
us2023
play "$TMP/us2023" "$RETURN${INCOME}95000.5<Enter><A-R>721449.99<Enter><A-R><snap><PgDn><snap>$LEAVE"
[ "$RC" -eq 0 ] || fail "2023 single precision: exit code $RC"
top=$(dump_block "$DUMP" 1)
status1 "$top" | grep -q '║        Edit mode' || fail "2023 single precision: status line 1 is $(status1 "$top")"
[ "$(amount "$top" 'Total income')" = 721450.00 ] || fail "2023 single precision: income $(amount "$top" 'Total income')"
[ "$(amount "$(dump_block "$DUMP" 2)" ' 7  Tax')" = 186602.00 ] || fail "2023 single precision: the tax"

# --- A Number past 32,767 fails with its value named, where it is, and
# what reads it stays pending; it is never stored wrapped.
printf 'exact_cents = on\n' > "$CONFIG"
us2023
B50='<PgDn><click:10,70>'  # line 6a's Number of bands of 50
# Recorded anyway: Recalc says it again, then how many cells failed and
# that the file wants validating.
play "$TMP/us2023" "$RETURN$B50<snap>40000<Enter><snap><Enter>i<A-R><snap><Enter><Enter><Enter>$LEAVE"
[ "$RC" -eq 0 ] || fail "number: exit code $RC"
sed -n 3p <<<"$(dump_block "$DUMP" 1)" | grep -q '^║B50     :@min' || fail "number: the cursor is not on B50"
# (the box wraps the message: the pieces as they fall on its lines)
shows "$(words 2)" "Cell: 'B50' of Form: 'Return'" "Value 40000 is outside the range" "of a Number cell, -32768 to" \
    || fail "number: no message when the content is checked: $(words 2)"
shows "$(words 3)" "Cell: 'B50' of Form: 'Return'" "Value 40000 is outside the range" \
    || fail "number: no message at Recalc: $(words 3)"
printf '%s\n' "$(dump_block "$DUMP" 3)" | grep -F ' 6a Band' | grep -q '????????????' || fail "number: B50 not pending"
(cd "$TMP/us2023" && "$BIN" --export=csv TELMIR.TAX) > "$TMP/number.csv" 2>/dev/null
grep -q '^Return,B50,Number,,' "$TMP/number.csv" || fail "number: the export holds $(grep B50 "$TMP/number.csv")"

finish "exact cents and the settings file"
