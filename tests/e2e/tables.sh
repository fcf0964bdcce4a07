#!/usr/bin/env bash
# The tax table editor in the real program on the demo: a row edited and
# the table left, a rename, and a table whose taxes would fall refused
# until it is put right. What reached TELMIR.TAX is read back with
# orvek_cell_values, which loads the file as the program does.
#   tables.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: tables.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
TOOLS=$(dirname "$BIN")
export ORVEK_TODAY=2026-12-22
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-tables.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }

DEMO_START='<Enter><Enter><Enter>'
EDITOR="$DEMO_START""3<Enter>"  # Tax Tables / View/Edit Table
QUIT='<Esc><Esc>y'
DOWN16=$(printf '<Down>%.0s' $(seq 16))  # row 1 to row 17 of the grid
run() {
    local dir="$TMP/$1"
    "$TOOLS/orvek_make_demo" "$dir" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
    printf '%s' "$2" > "$dir/keys.txt"
    (cd "$dir" && ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt \
        timeout 60 "$BIN" >"$dir/out.txt" 2>"$dir/err.txt" </dev/null)
    RC=$?
    DUMP="$dir/dump.txt"
    "$TOOLS/orvek_cell_values" "$dir" >"$dir/values.txt" 2>"$dir/values_err.txt" || fail "$1: cannot read the tax file back"
    VALUES="$dir/values.txt"
}
dump_block() { awk -v n="$2" 'BEGIN{b=1} {if (b==n) print} /^-- beeps: /{b++}' "$1"; }
# field FILE KIND NAME N: field N (tab-separated) of the line "KIND NAME".
field() { awk -F'\t' -v key="$2 $3" -v n="$4" '$1 == key { print $n }' "$1"; }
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
# leaving, the cell that looks the Single tax up has a new figure.
run edit "$EDITOR<Enter>$DOWN16<Right>3000<Enter><snap><Esc><snap>$QUIT"
[ "$RC" -eq 0 ] || fail "edit: exit code $RC"
dump_block "$DUMP" 1 | grep -q '20000            3000         11.7' || fail "edit: the grid does not show the new row and bracket"
dump_block "$DUMP" 2 | sed -n 3p | grep -q 'Tax Tables' || fail "edit: the editor did not close"
[ "$(field "$VALUES" table Single 2)" = " 20000.00:3000.00 50000.00:6500.00 100000.00:19000.00 250000.00:64000.00" ] \
    || fail "edit: Single is '$(field "$VALUES" table Single 2)'"
taxable=$(field "$VALUES" cell Main.TAXABLE 2)
want=$(lookup "$taxable" "0:0 20000:3000 50000:6500 100000:19000 250000:64000")
[ "$(field "$VALUES" cell Main.TAXS 2)" = "$want" ] || fail "edit: TAXS is $(field "$VALUES" cell Main.TAXS 2), want $want at $taxable"
[ "$want" != "$(lookup "$taxable" "0:0 20000:2000 50000:6500")" ] || fail "edit: the figure would not have changed"

# Joint becomes Married through its button, after the caution; both cells
# that use it have the new name in their equations and still calculate.
run rename "$EDITOR""j<A-r><snap><Enter><snap>Married<Enter><snap><Esc>$QUIT"
[ "$RC" -eq 0 ] || fail "rename: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Changing the name of a tax table' || fail "rename: no caution"
dump_block "$DUMP" 2 | grep -q 'Rename "Joint" to:' || fail "rename: no prompt"
dump_block "$DUMP" 3 | sed -n 1p | grep -q ' Married ' || fail "rename: title not redrawn"
[ "$(field "$VALUES" cell Main.TAXJ 3)" = "@lookup(Married,TAXABLE)" ] || fail "rename: TAXJ is '$(field "$VALUES" cell Main.TAXJ 3)'"
[ "$(field "$VALUES" cell Main.RATE 3)" = "@%lookup(Married,TAXABLE)" ] || fail "rename: RATE is '$(field "$VALUES" cell Main.RATE 3)'"
[ "$(field "$VALUES" cell Main.TAXS 3)" = "@lookup(Single,TAXABLE)" ] || fail "rename: TAXS was touched"
[ -n "$(field "$VALUES" table Married 2)" ] && [ -z "$(field "$VALUES" table Joint 2)" ] || fail "rename: table names"
want=$(lookup "$(field "$VALUES" cell Main.TAXABLE 2)" "0:0 40000:4000 100000:13000")
[ "$(field "$VALUES" cell Main.TAXJ 2)" = "$want" ] || fail "rename: TAXJ is $(field "$VALUES" cell Main.TAXJ 2), want $want"

# Taxes of 9000 at 20000 would fall to 6500 at 50000: Esc is refused and
# the editor stays; with 3000 there it can be left.
run falling "$EDITOR<Enter>$DOWN16<Right>9000<Enter><Esc><snap><Enter><snap><Up>3000<Enter><Esc><snap>$QUIT"
[ "$RC" -eq 0 ] || fail "falling: exit code $RC"
dump_block "$DUMP" 1 | grep -q 'Puttting the taxable amounts in' || fail "falling: no refusal"
dump_block "$DUMP" 2 | grep -q '20000            9000          -' || fail "falling: the editor did not stay on the table"
dump_block "$DUMP" 3 | sed -n 3p | grep -q 'Tax Tables' || fail "falling: the editor did not close once put right"
[ "$(field "$VALUES" table Single 2)" = " 20000.00:3000.00 50000.00:6500.00 100000.00:19000.00 250000.00:64000.00" ] \
    || fail "falling: Single is '$(field "$VALUES" table Single 2)'"

if [ "$FAILED" -ne 0 ]; then exit 1; fi
echo "PASS: table editor runs"
