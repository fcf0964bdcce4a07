# shellcheck shell=bash
# Sourced after common.sh by the scripts that run the real program in a
# tmux pane; without tmux they end as skipped. Before sourcing, set NAME (a
# short word for the socket and session) and TIMEOUT (seconds per wait).
# Gives T (tmux on this script's own socket, its server ended at exit),
# start_pane, pane_runner, send_keys, pane, show_pane and wait_until.

need tmux
SOCK="orvek-$NAME-$$"
SESSION=$NAME
T() { tmux -L "$SOCK" "$@"; }
trap 'T kill-server >/dev/null 2>&1; cleanup' EXIT

# start_pane [--remain] COMMAND: a session of exactly 80 x 25 running
# COMMAND; --remain keeps the pane when it ends. PANE_TERM overrides the
# terminal type (tmux-256color where its description is installed).
start_pane() {
    local remain=""
    if [ "$1" = --remain ]; then remain="set -g remain-on-exit on"; shift; fi
    local term=${PANE_TERM:-screen}
    if [ -z "${PANE_TERM:-}" ] && infocmp tmux-256color >/dev/null 2>&1; then term=tmux-256color; fi
    printf '%s\n' 'set -g status off' "set -g default-terminal $term" 'set -g escape-time 0' "$remain" \
        > "$TMP/tmux.conf"
    export LANG=C.UTF-8 LC_ALL=C.UTF-8
    T -u -f "$TMP/tmux.conf" new-session -d -s "$SESSION" -x 80 -y 25 "$1" || { echo "FAIL: cannot start tmux"; exit 1; }
    local size
    size=$(T display-message -p -t "$SESSION" '#{pane_width}x#{pane_height}')
    [ "$size" = "80x25" ] || fail "pane is $size, not 80x25"
}

# pane_runner DIR: $TMP/run.sh, which runs the program in DIR and records the
# terminal settings before and after ($TMP/stty.before, $TMP/stty.after) and
# its exit code ($TMP/rc, written last), then keeps the pane open to be read.
pane_runner() {
    cat >"$TMP/run.sh" <<EOF
#!/bin/sh
unset ORVEK_KEYS ORVEK_SCREEN
export ORVEK_TODAY=$ORVEK_TODAY
cd "$1" || exit 1
stty -g >"$TMP/stty.before"
"$BIN"
echo \$? >"$TMP/rc.part"
stty -g >"$TMP/stty.after"
mv "$TMP/rc.part" "$TMP/rc"
trap '' INT
exec sleep 600
EOF
    chmod +x "$TMP/run.sh"
}

# send_keys KEY...: tmux key names typed one at a time, KEY_DELAY seconds
# apart (0.4), so that an Esc is not read as Alt with the key after it.
send_keys() {
    local key
    for key; do
        T send-keys -t "$SESSION" "$key"
        sleep "${KEY_DELAY:-0.4}"
    done
}

pane() { T capture-pane -p -t "$SESSION" 2>/dev/null; }

show_pane() {
    echo "---- pane ----"
    pane | sed 's/^/| /'
    echo "--------------"
}

# wait_until DESCRIPTION COMMAND...: retries the command for up to TIMEOUT seconds.
wait_until() {
    local what=$1
    shift
    local tries=$((TIMEOUT * 10))
    while [ "$tries" -gt 0 ]; do
        if "$@"; then return 0; fi
        sleep 0.1
        tries=$((tries - 1))
    done
    fail "timed out waiting for $what"
    show_pane
    return 1
}
