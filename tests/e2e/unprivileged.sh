#!/usr/bin/env bash
# Permission tests skip when run as root, who may write anywhere. When the
# suite runs as root, run them again as an ordinary user so they count.
#   unprivileged.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" unpriv "$@"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: not root: the permission tests ran in the normal suite"
    exit "$SKIP_CODE"
fi
need setpriv
chmod 755 "$TMP"
# run BINARY FILTER: a copy of the test binary, run as nobody in a folder it owns.
run() {
    cp "$BUILD/$1" "$TMP/$1" && chmod 755 "$TMP/$1" || { fail "cannot copy $1"; return; }
    mkdir -p "$TMP/work-$1" && chown 65534:65534 "$TMP/work-$1"
    local out
    out=$(cd "$TMP/work-$1" && setpriv --reuid=65534 --regid=65534 --clear-groups \
          env HOME="$TMP/work-$1" TMPDIR="$TMP/work-$1" "$TMP/$1" --gtest_filter="$2" 2>&1)
    local rc=$?
    echo "$out" | tail -3
    if [ $rc -ne 0 ]; then echo "$out"; fail "$1 $2"; fi
    if echo "$out" | grep -q '\[  SKIPPED \]'; then fail "$1 still skips as an ordinary user"; fi
}
run test_engine_platform 'FilesTest.ReadOnly*'
run test_screens_ui 'ProbeFile.FileInReadOnlyFolderIsNotWritable:CreateProbe.ReadOnlyFolderFails:LocateFile.FoundButCannotAccess:LocateFile.FileInReadOnlyFolderAsksAboutReadOnly:NewFilePlace.ReadOnlyFolderCannotTakeTheFile'
run test_engine_taxfile 'SaveInPlace.ReadOnlyFolderStillSaves'
finish "permission tests as an ordinary user"
