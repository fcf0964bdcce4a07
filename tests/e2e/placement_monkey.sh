#!/usr/bin/env bash
# Random key sessions in the form editor's insert/delete modes on the demo,
# with fixed seeds: characters, cells and lines inserted, deleted, moved and
# put back at random. The program must leave in order (exit 0) or run out of
# keys (exit 3), never report a record freed twice, and leave a tax file the
# structure check passes, the batch export loads and a second session opens.
#   placement_monkey.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: placement_monkey.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
CHECK=$(dirname "$BIN")/orvek_check_tax_file
export ORVEK_TODAY=2026-12-22 ORVEK_LP=true
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-placement-monkey.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
KEYS=('<F3>' '<F4>' '<F5>' '<F5>' '<F6>' '<F7>' '<F8>' '<Ins>' '<Del>' '<A-P>' '<A-P>' '<A-P>' '<A-L>' '<A-C>'
      '<A-O>' '<F1>'
      '<Enter>' '<Enter>' '<Esc>' '<Up>' '<Down>' '<Left>' '<Right>' '<Up>' '<Down>' '<Left>' '<Right>'
      '<Tab>' '<PgDn>' '<PgUp>' '<Home>' '<End>' '<BS>' y y n n u q a b 7 '+' .)
FAILED=0
checked=0
for seed in $(seq 1 25); do
    RANDOM=$seed
    dir="$TMP/$seed"
    "$MAKE_DEMO" "$dir" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
    # Leaving is confirmed, so that a stray Esc does not end the session at once.
    printf '%s\r\n' 'Color Choice=0 - Monochrome' 'Force unique category=Yes' 'Date Format=Month first' \
        'Automatic Occasions=No ' 'Plotting symbol=<178>' 'Verify exit-to-system=Yes' 'Register file location=' \
        'Tax file location=' 'List files location=' 'Printout destination=Printer' 'Printer type=Daisy Wheel' \
        > "$dir/TELMIR.CFG"
    script='<Enter><Enter><Enter>2vi<A-M>c'
    for _ in $(seq 1 400); do script+=${KEYS[RANDOM % ${#KEYS[@]}]}; done
    # A way out of most states: a cell on the move is put down or back, a
    # question answered, a window left; then the editor and the program.
    for _ in 1 2 3 4 5 6; do script+='<Down><Enter><Esc>y'; done
    script+='<Esc><Esc><Esc><Esc>y<Esc><Esc><Esc><Esc>y'
    printf '%s' "$script" > "$dir/keys.txt"
    (cd "$dir" && ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 120 "$BIN" >out.txt 2>err.txt </dev/null)
    rc=$?
    session=$rc
    [ -n "${MONKEY_VERBOSE:-}" ] && echo "seed $seed: exit $rc"
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
        echo "FAIL: seed $seed ended with exit code $rc"
        tail -20 "$dir/err.txt"
        FAILED=1
        continue
    fi
    if tr -s ' \n' ' ' < "$dir/dump.txt" | grep -q 'already-free'; then
        echo "FAIL: seed $seed freed a record twice"
        FAILED=1
    fi
    # Cells deleted under other cells' equations may leave those failing
    # (exit 1); a file the engine cannot read gives 2, a crash more.
    (cd "$dir" && "$BIN" --export=csv --register=TELMIR.REG TELMIR.TAX >export.txt 2>export_err.txt)
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 1 ]; then
        echo "FAIL: seed $seed left a tax file the export cannot load (exit $rc)"
        head -5 "$dir/export_err.txt"
        FAILED=1
    fi
    # After an orderly end the structure holds: every record owned once or
    # free, every live cell on one line of its form. (Dependents lists are
    # left out: a cell deleted under an equation leaves it failing, and the
    # check cannot tell what such an equation references.) A session cut off
    # by the end of its keys ends as a crash would, which validation repairs.
    if [ "$session" -eq 0 ]; then
        "$CHECK" "$dir/TELMIR.TAX" > "$dir/check.txt" 2>&1
        if grep -v '^dependents mismatch:' "$dir/check.txt" | grep -q .; then
            echo "FAIL: seed $seed: the structure check found"
            grep -v '^dependents mismatch:' "$dir/check.txt" | head -5
            FAILED=1
        fi
        checked=$((checked + 1))
    fi
    printf '%s' '<Enter><Enter><Enter>2vi<snap><Esc><Esc><Esc>y' > "$dir/keys2.txt"
    (cd "$dir" && ORVEK_KEYS=keys2.txt ORVEK_SCREEN=dump2.txt timeout 60 "$BIN" >/dev/null 2>&1 </dev/null)
    rc=$?
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
        echo "FAIL: seed $seed: the next session ended with exit code $rc"
        FAILED=1
    fi
done
[ "$checked" -ge 15 ] || { echo "FAIL: only $checked sessions ended in order"; FAILED=1; }
[ "$FAILED" -eq 0 ] || exit 1
echo "PASS: random structural edits ($checked of 25 checked after an orderly end)"
