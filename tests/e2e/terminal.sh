#!/usr/bin/env bash
# End-to-end run of the real program in a terminal: tmux gives it a pane of
# exactly 80 x 25, the script types at it and reads the pane back.
#
#   terminal.sh ORVEK_BINARY SOURCE_DIR
#
# Checks: the program draws something; Ctrl-C neither ends it nor leaves "^C"
# on the screen; QUIT_KEYS end it with exit code 0; afterwards the pane shows
# the sign-off line (ending in v4.01), the terminal settings are the ones it
# had before, and the pane is back on the normal screen with mouse reporting
# off.
#
# Settings from the environment:
#   QUIT_KEYS  tmux key names typed one at a time to leave (default: accept
#              the months, their confirmation and the tax file name, then Esc
#              twice and Yes)
#   DATA_DIR   files copied into the program's working directory first
#              (default: a fresh demo folder)
#   TIMEOUT    seconds to wait for each step (default: 10)
set -u

QUIT_KEYS=${QUIT_KEYS:-"Enter Enter Enter Escape Escape y"}
DATA_DIR=${DATA_DIR:-}
TIMEOUT=${TIMEOUT:-10}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" e2e "$@"
NAME=e2e
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"

pane_has_text() { pane | grep -q '[^[:space:]]'; }
program_ended() { [ -s "$TMP/rc" ]; }

if [ -n "$DATA_DIR" ]; then
    mkdir -p "$TMP/work" && cp -R "$DATA_DIR"/. "$TMP/work/" || { echo "FAIL: cannot copy $DATA_DIR"; exit 1; }
else
    # By default the run starts on the demo data, as `make run` does.
    make_demo "$TMP/work"
fi

pane_runner "$TMP/work"
start_pane --remain "$TMP/run.sh"

# 1. The program draws.
wait_until "the program to draw" pane_has_text || exit 1

# 2. Ctrl-C: no ^C echo, the program goes on.
sleep 0.5
if program_ended; then
    fail "the program ended by itself (exit code $(cat "$TMP/rc")) before any key"
    show_pane
    exit 1
fi
T send-keys -t "$SESSION" C-c
sleep 0.5
if pane | grep -q '\^C'; then
    fail "^C is visible after Ctrl-C"
    show_pane
fi
if program_ended; then
    fail "Ctrl-C ended the program (exit code $(cat "$TMP/rc"))"
    show_pane
    exit 1
fi

# 3. Leave. Keys go one at a time so that an Esc is not read as Alt with the
# key after it.
# shellcheck disable=SC2086
send_keys $QUIT_KEYS
wait_until "the program to end" program_ended || exit 1

rc=$(cat "$TMP/rc")
[ "$rc" = "0" ] || fail "exit code $rc, expected 0"

# 4. The terminal is given back.
if ! pane | sed 's/[[:space:]]*$//' | grep -q 'v4\.01$'; then
    fail "no line ending in v4.01 after the program ended"
    show_pane
fi
if ! cmp -s "$TMP/stty.before" "$TMP/stty.after"; then
    fail "terminal settings changed: $(cat "$TMP/stty.before") -> $(cat "$TMP/stty.after")"
fi
flags=$(T display-message -p -t "$SESSION" '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}')
[ "$flags" = "0 0 0" ] || fail "pane still in the program's modes (alternate screen, mouse, SGR mouse: $flags)"

finish "terminal run"
