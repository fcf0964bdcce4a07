#!/usr/bin/env bash
# Builds the two include probes with the engine's settings: the engine
# header must compile, the screen header must fail because it is not on
# the engine's include path (and for no other reason).
#   include_guard.sh CMAKE BUILD_DIR
set -u
CMAKE=${1:?usage: include_guard.sh CMAKE BUILD_DIR}
BUILD=${2:?usage: include_guard.sh CMAKE BUILD_DIR}
if ! out=$("$CMAKE" --build "$BUILD" --target orvek_include_probe_engine_header 2>&1); then
    echo "FAIL: an engine header does not compile with the engine's settings:"
    echo "$out"
    exit 1
fi
if out=$("$CMAKE" --build "$BUILD" --target orvek_include_probe_screen_header 2>&1); then
    echo "FAIL: a screen header compiled with the engine's include path"
    exit 1
fi
if ! grep -q 'ui/screen.h: No such file' <<<"$out"; then
    echo "FAIL: the screen probe failed for another reason:"
    echo "$out"
    exit 1
fi
echo "ok: the engine's include path holds no screen header"
