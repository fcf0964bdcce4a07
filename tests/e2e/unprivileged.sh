#!/usr/bin/env bash
# Permission tests skip when run as root, who may write anywhere. When the
# suite runs as root, run them again as an ordinary user so they count.
#   unprivileged.sh ORVEK_BINARY SOURCE_DIR
set -u
BUILD=$(cd "$(dirname "${1:?usage: unprivileged.sh ORVEK_BINARY SOURCE_DIR}")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the permission tests ran in the normal suite"
    exit 0
fi
if ! command -v setpriv >/dev/null 2>&1; then
    echo "SKIP: setpriv is not installed"
    exit 0
fi
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-unpriv.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
chmod 755 "$TMP"
FAILED=0
# run BINARY FILTER: a copy of the test binary, run as nobody in a folder it owns.
run() {
    cp "$BUILD/$1" "$TMP/$1" && chmod 755 "$TMP/$1" || { echo "FAIL: cannot copy $1"; FAILED=1; return; }
    mkdir -p "$TMP/work-$1" && chown 65534:65534 "$TMP/work-$1"
    local out
    out=$(cd "$TMP/work-$1" && setpriv --reuid=65534 --regid=65534 --clear-groups \
          env HOME="$TMP/work-$1" TMPDIR="$TMP/work-$1" "$TMP/$1" --gtest_filter="$2" 2>&1)
    local rc=$?
    echo "$out" | tail -3
    if [ $rc -ne 0 ]; then echo "$out"; echo "FAIL: $1 $2"; FAILED=1; fi
    if echo "$out" | grep -q '\[  SKIPPED \]'; then echo "FAIL: $1 still skips as an ordinary user"; FAILED=1; fi
}
run test_engine_platform 'FilesTest.ReadOnly*'
run test_screens_ui 'ProbeFile.FileInReadOnlyFolderIsNotWritable:CreateProbe.ReadOnlyFolderFails:LocateFile.FoundButCannotAccess:LocateFile.FileInReadOnlyFolderAsksAboutReadOnly:NewFilePlace.ReadOnlyFolderCannotTakeTheFile'
run test_engine_taxfile 'SaveInPlace.ReadOnlyFolderStillSaves'
[ "$FAILED" -eq 0 ] || exit 1
echo "PASS: permission tests as an ordinary user"
