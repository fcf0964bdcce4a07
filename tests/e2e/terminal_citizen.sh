#!/usr/bin/env bash
# The real program in a tmux pane under an interactive shell, as a user
# runs it: Ctrl-Z gives the terminal back to the shell and `fg` brings the
# same screen back with nothing lost; with NO_COLOR the pane carries no
# colours, only reverse video and bold.
#   terminal_citizen.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: terminal_citizen.sh ORVEK_BINARY SOURCE_DIR}
TIMEOUT=${TIMEOUT:-10}
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
fi
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
MAKE_DEMO=$(dirname "$BIN")/orvek_make_demo
NAME=citizen
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"
pane_escapes() { T capture-pane -p -e -t "$SESSION" 2>/dev/null; }
shows() { pane | grep -q -- "$1"; }
type_line() { T send-keys -t "$SESSION" -l "$1"; T send-keys -t "$SESSION" Enter; }
key() { T send-keys -t "$SESSION" "$1"; sleep 0.4; }

export ORVEK_TODAY=2026-12-22
"$MAKE_DEMO" "$TMP/work" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
# The preferences ask for a colour set: NO_COLOR must win over them.
printf '%s\r\n' 'Color Choice=2 - Color Set 2' 'Force unique category=Yes' 'Date Format=Month first' \
    'Automatic Occasions=No ' 'Plotting symbol=<178>' 'Verify exit-to-system=Yes' 'Register file location=' \
    'Tax file location=' 'List files location=' 'Printout destination=File' 'Printer type=Daisy Wheel' \
    > "$TMP/work/TELMIR.CFG"

TERMTYPE=screen
if infocmp tmux-256color >/dev/null 2>&1; then TERMTYPE=tmux-256color; fi
cat >"$TMP/tmux.conf" <<CONF
set -g status off
set -g default-terminal $TERMTYPE
set -g escape-time 0
CONF
export LANG=C.UTF-8 LC_ALL=C.UTF-8
T -u -f "$TMP/tmux.conf" new-session -d -s "$SESSION" -x 80 -y 25 \
    "env -u ORVEK_KEYS -u ORVEK_SCREEN PS1='$ ' bash --norc --noprofile -i" || { echo "FAIL: cannot start tmux"; exit 1; }
wait_until "the shell" shows '^\$' || exit 1
type_line "cd '$TMP/work' && stty -g > '$TMP/stty.before'"
type_line "NO_COLOR=1 '$BIN'"
wait_until "the months prompt" shows 'Months with ACTUAL' || exit 1
key Enter; key Enter; key Enter
wait_until "the main menu" shows 'File      Tax Forms' || exit 1

# NO_COLOR: the menu bar in reverse video, no colour anywhere, although
# the preferences chose colour set 2.
esc=$(pane_escapes)
if printf '%s' "$esc" | grep -qE $'\x1b\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m'; then
    fail "colours on the screen with NO_COLOR: $(printf '%s' "$esc" | grep -oE $'\x1b\\[[0-9;]*m' | sort -u | tr '\n' ' ' | cat -v)"
fi
printf '%s' "$esc" | grep -q $'\x1b\\[[0-9;]*7[0-9;]*m' || fail "no reverse video with NO_COLOR"

# Ctrl-Z with the Budget menu open on its second entry.
key 4; key Down
wait_until "the Budget menu" shows 'Change Actual/Budget Months' || exit 1
key C-z
wait_until "the shell after Ctrl-Z" shows 'Stopped' || exit 1
flags=$(T display-message -p -t "$SESSION" '#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag}')
[ "$flags" = "0 0 0" ] || fail "stopped, the pane keeps the program's modes (alternate screen, mouse, SGR: $flags)"
type_line "stty -g > '$TMP/stty.stopped'"
sleep 0.5
cmp -s "$TMP/stty.before" "$TMP/stty.stopped" || fail "stopped, the terminal settings are not the shell's"
type_line "fg"
wait_until "the screen after fg" shows 'Change Actual/Budget Months' || exit 1
shows 'File      Tax Forms' || fail "fg did not redraw the menu bar"
# The entry is still the highlighted one: Enter runs it.
key Enter
wait_until "the months prompt from the menu" shows 'Months with ACTUAL' || exit 1
key Escape
sleep 0.5
# A SIGTSTP from elsewhere stops it the same way.
pid=$(pgrep -n -f "^$BIN\$" || true)
if [ -n "$pid" ]; then
    kill -TSTP "$pid"
    wait_until "the shell after SIGTSTP" shows 'Stopped' || exit 1
    type_line "fg"
    wait_until "the menu after the second fg" shows 'File      Tax Forms' || exit 1
else
    fail "cannot find the program's process"
fi
key Escape; key Escape; key Escape; key y
type_line "echo rc=\$? > '$TMP/rc'; stty -g > '$TMP/stty.after'"
wait_until "the program to end" test -s "$TMP/rc" || exit 1
[ "$(cat "$TMP/rc")" = "rc=0" ] || fail "exit: $(cat "$TMP/rc")"
sleep 0.3
cmp -s "$TMP/stty.before" "$TMP/stty.after" || fail "terminal settings changed after the run"

[ "$FAILED" = 0 ] && echo "PASS: Ctrl-Z, fg and NO_COLOR"
exit "$FAILED"
