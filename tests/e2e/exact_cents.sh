#!/usr/bin/env bash
# ORVEK's settings file and exact cents in the program: each line the file
# cannot use is said once on standard error before the screen starts, and
# with exact_cents = on the form editor marks its first status line.
#   exact_cents.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" cents "$@"

MAIN="${START}2vm"             # Tax Forms, View/Edit Form, the Main form
LEAVE='<Esc><Esc><Esc>y'       # editor, menu, menu bar, exit question
CONFIG=$XDG_CONFIG_HOME/orvek/config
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

finish "exact cents and the settings file"
