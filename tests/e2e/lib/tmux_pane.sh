# Sourced by the scripts that run the real program in a tmux pane. Before
# sourcing, set NAME (a short word for the folder, socket and session) and
# TIMEOUT (seconds per wait). Gives TMP (removed at exit with the tmux
# server), T (tmux on this script's own socket), fail and FAILED, pane,
# show_pane and wait_until.

TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-$NAME.XXXXXX")
SOCK="orvek-$NAME-$$"
SESSION=$NAME
T() { tmux -L "$SOCK" "$@"; }
cleanup() {
    T kill-server >/dev/null 2>&1
    rm -rf "$TMP"
}
trap cleanup EXIT

FAILED=0
fail() {
    echo "FAIL: $*"
    FAILED=1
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
