#!/usr/bin/env bash
# The tax table editor in the real program on the demo: a row edited and
# the table left, a rename, and a table whose taxes would fall refused
# until it is put right. The figures that reached TELMIR.TAX are read back
# through batch mode's export, the equations from the file itself.
# (Random keys in the table editor: random_keys.sh.)
#   tables.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" tables "$@"

EDITOR="$START""3<Enter>"  # Tax Tables / View/Edit Table
QUIT='<Esc><Esc>'
DOWN16=$(printf '<Down>%.0s' $(seq 16))  # row 1 to row 17 of the grid
# run NAME SCRIPT: the program on a fresh demo, then the figures exported
# into VALUES; main_value CELL reads a Main cell's value from them.
run() {
    local dir="$TMP/$1"
    make_demo "$dir"
    # Print Form(s) writes TELMIR.OUT; leaving is not confirmed.
    write_prefs "$dir" 'Verify exit-to-system=No ' 'Printout destination=File'
    play "$dir" "$2"
    export_csv "$dir" > "$dir/values.csv" || fail "$1: export failed: $(cat "$dir/export.err")"
    VALUES="$dir/values.csv"
    TAXFILE="$dir/TELMIR.TAX"
}
main_value() { value Main "$1" "$VALUES"; }
# has TEXT: how many times TEXT stands in the tax file.
has() { grep -a -o -F -- "$1" "$TAXFILE" | wc -l; }
# lookup X ROWS: taxes at X by interpolation between "taxable:taxes" rows,
# rounded to cents and then to whole dollars as the demo's forms round.
lookup() {
    awk -v x="$1" -v rows="$2" 'BEGIN {
        n = split(rows, r, " "); for (i = 1; i <= n; i++) { split(r[i], p, ":"); a[i] = p[1]; t[i] = p[2] }
        for (i = 1; i < n; i++) if (x >= a[i] && x <= a[i + 1]) {
            v = t[i] + (t[i + 1] - t[i]) * (x - a[i]) / (a[i + 1] - a[i]); break }
        v = int((v + 0.005) * 100) / 100; printf "%.2f", int(v + 0.5) }'
}

# The Single table's second row (20000, 2000) becomes (20000, 3000); on
# leaving, the cell that looks the Single tax up is pending, so Print
# Form(s) offers to recalculate first (Yes), then prints the new figure
# (the snap holds the keys after it back, which would interrupt the
# printing); the file has it too.
run edit "$EDITOR<Enter>$DOWN16<Right>3000<Enter><snap><Esc><snap>2p<snap>y<Enter><Enter><snap>$QUIT"
[ "$RC" -eq 0 ] || fail "edit: exit code $RC"
dump_block "$DUMP" 1 | grep -q '20000            3000         11.7' || fail "edit: the grid does not show the new row and bracket"
dump_block "$DUMP" 2 | sed -n 3p | grep -q 'Tax Tables' || fail "edit: the editor did not close"
words 3 | grep -q "Re-calculate before printing" || fail "edit: Print Form(s) did not offer the recalculation"
taxable=$(main_value TAXABLE)
want=$(lookup "$taxable" "0:0 20000:3000 50000:6500 100000:19000 250000:64000")
[ "$(main_value TAXS)" = "$want" ] || fail "edit: TAXS is $(main_value TAXS), want $want at $taxable"
[ "$want" != "$(lookup "$taxable" "0:0 20000:2000 50000:6500")" ] || fail "edit: the figure would not have changed"
printed=$(grep -a 'Tax from the table for single filers' "$TMP/edit/TELMIR.OUT" 2>/dev/null | tr -d '\r' | awk '{ print $NF }')
[ "$printed.00" = "$want" ] || fail "edit: printed TAXS is '$printed', want $want"

# Joint becomes Married through its button, after the caution; both cells
# that use it have the new name in their equations and still calculate.
run rename "$EDITOR""j<A-r><snap><Enter><snap>Married<Enter><snap><Esc>$QUIT"
[ "$RC" -eq 0 ] || fail "rename: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Changing the name of a tax table' || fail "rename: no caution"
dump_block "$DUMP" 2 | grep -q 'Rename "Joint" to:' || fail "rename: no prompt"
dump_block "$DUMP" 3 | sed -n 1p | grep -q ' Married ' || fail "rename: title not redrawn"
[ "$(has '@lookup(Married,TAXABLE)')" -eq 1 ] || fail "rename: TAXJ not rewritten"
[ "$(has '@%lookup(Married,TAXABLE)')" -eq 1 ] || fail "rename: RATE not rewritten"
[ "$(has 'lookup(Joint')" -eq 0 ] || fail "rename: a reference to Joint is left"
[ "$(has '@lookup(Single,TAXABLE)')" -eq 1 ] || fail "rename: TAXS was touched"
want=$(lookup "$(main_value TAXABLE)" "0:0 40000:4000 100000:13000")
[ "$(main_value TAXJ)" = "$want" ] || fail "rename: TAXJ is $(main_value TAXJ), want $want"

# Taxes of 9000 at 20000 would fall to 6500 at 50000: Esc is refused and
# the editor stays; with 3000 there it can be left.
run falling "$EDITOR<Enter>$DOWN16<Right>9000<Enter><Esc><snap><Enter><snap><Up>3000<Enter><Esc><snap>$QUIT"
[ "$RC" -eq 0 ] || fail "falling: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Puttting the taxable amounts in' || fail "falling: no refusal"
dump_block "$DUMP" 2 | grep -q '20000            9000          -' || fail "falling: the editor did not stay on the table"
dump_block "$DUMP" 3 | sed -n 3p | grep -q 'Tax Tables' || fail "falling: the editor did not close once put right"
want=$(lookup "$(main_value TAXABLE)" "0:0 20000:3000 50000:6500")
[ "$(main_value TAXS)" = "$want" ] || fail "falling: TAXS is $(main_value TAXS), want $want"

finish "table editor runs"
