#!/usr/bin/env bash
# The real program in a tmux pane under an interactive shell, as a user
# runs it: Ctrl-Z gives the terminal back to the shell and `fg` brings the
# same screen back with nothing lost; with NO_COLOR the pane carries no
# colours, only reverse video and bold.
#   terminal_citizen.sh ORVEK_BINARY SOURCE_DIR
set -u
TIMEOUT=${TIMEOUT:-10}
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" citizen "$@"
need pgrep
NAME=citizen
source "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_pane.sh"
pane_escapes() { T capture-pane -p -e -t "$SESSION" 2>/dev/null; }
shows() { pane | grep -q -- "$1"; }
type_line() { T send-keys -t "$SESSION" -l "$1"; T send-keys -t "$SESSION" Enter; }

make_demo "$TMP/work"
# The preferences ask for a colour set: NO_COLOR must win over them.
write_prefs "$TMP/work" 'Color Choice=2 - Color Set 2' 'Printout destination=File'

start_pane "env -u ORVEK_KEYS -u ORVEK_SCREEN PS1='$ ' bash --norc --noprofile -i"
wait_until "the shell" shows '^\$' || exit 1
type_line "cd '$TMP/work' && stty -g > '$TMP/stty.before'"
type_line "NO_COLOR=1 '$BIN'"
wait_until "the months prompt" shows 'Months with ACTUAL' || exit 1
send_keys Enter Enter Enter
wait_until "the main menu" shows 'File      Tax Forms' || exit 1

# NO_COLOR: the menu bar in reverse video, no colour anywhere, although
# the preferences chose colour set 2.
esc=$(pane_escapes)
if printf '%s' "$esc" | grep -qE $'\x1b\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m'; then
    fail "colours on the screen with NO_COLOR: $(printf '%s' "$esc" | grep -oE $'\x1b\\[[0-9;]*m' | sort -u | tr '\n' ' ' | cat -v)"
fi
printf '%s' "$esc" | grep -q $'\x1b\\[[0-9;]*7[0-9;]*m' || fail "no reverse video with NO_COLOR"

# Ctrl-Z with the Budget menu open on its second entry.
send_keys 4 Down
wait_until "the Budget menu" shows 'Change Actual/Budget Months' || exit 1
send_keys C-z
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
send_keys Enter
wait_until "the months prompt from the menu" shows 'Months with ACTUAL' || exit 1
send_keys Escape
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
send_keys Escape Escape Escape y
type_line "echo rc=\$? > '$TMP/rc'; stty -g > '$TMP/stty.after'"
wait_until "the program to end" test -s "$TMP/rc" || exit 1
[ "$(cat "$TMP/rc")" = "rc=0" ] || fail "exit: $(cat "$TMP/rc")"
sleep 0.3
cmp -s "$TMP/stty.before" "$TMP/stty.after" || fail "terminal settings changed after the run"

finish "Ctrl-Z, fg and NO_COLOR"
