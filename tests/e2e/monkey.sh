#!/usr/bin/env bash
# Random key sessions over the whole program on the demo data, with fixed
# seeds: whatever is typed, the program must either leave in order (exit 0)
# or run out of keys (exit 3) — never crash, hang or trip a sanitizer.
#   monkey.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: monkey.sh ORVEK_BINARY SOURCE_DIR}
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
export ORVEK_TODAY=2026-12-22
# Printing never reaches a real spooler queue.
export ORVEK_LP=true
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-monkey.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
KEYS=('<Enter>' '<Esc>' '<Tab>' '<S-Tab>' '<BS>' '<Up>' '<Down>' '<Left>' '<Right>' '<Home>' '<End>'
      '<PgUp>' '<PgDn>' '<Ins>' '<Del>' '<F1>' '<F2>' '<F10>' '<C-M>' '<C-L>' '<C-Break>' '<A-q>'
      '<click:3,8>' '<click:10,20>' '<click:6,16>' '<rclick>' 1 2 3 4 5 y n l s c d a q v e i u x 9 . / -)
FAILED=0
for seed in $(seq 1 40); do
    RANDOM=$seed
    dir="$TMP/$seed"
    "$MAKE_DEMO" "$dir" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
    # Leaving is confirmed, so that a stray Esc does not end the session at once.
    printf '%s\r\n' 'Color Choice=0 - Monochrome' 'Force unique category=Yes' 'Date Format=Month first' \
        'Automatic Occasions=No ' 'Plotting symbol=<178>' 'Verify exit-to-system=Yes' 'Register file location=' \
        'Tax file location=' 'List files location=' 'Printout destination=Printer' 'Printer type=Daisy Wheel' \
        > "$dir/TELMIR.CFG"
    script='<Enter><Enter><Enter>'
    for _ in $(seq 1 400); do script+=${KEYS[RANDOM % ${#KEYS[@]}]}; done
    printf '%s' "$script" > "$dir/keys.txt"
    (cd "$dir" && ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 120 "$BIN" >out.txt 2>err.txt </dev/null)
    rc=$?
    [ -n "${MONKEY_VERBOSE:-}" ] && echo "seed $seed: exit $rc"
    if [ "$rc" -ne 0 ] && [ "$rc" -ne 3 ]; then
        echo "FAIL: seed $seed ended with exit code $rc"
        tail -20 "$dir/err.txt"
        FAILED=1
    elif ! tail -1 "$dir/dump.txt" | grep -q '^-- beeps: '; then
        echo "FAIL: seed $seed left no final screen"
        FAILED=1
    fi
done
[ "$FAILED" -eq 0 ] || exit 1
echo "PASS: random sessions"
