#!/usr/bin/env bash
# The browser page of the demo return in headless Chromium (see
# browser_page.py); the screenshot of the Main form is left in the build
# folder as browser_main_form.png.
#   browser.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" browser "$@"
need chromium chromedriver
# Debian's python3-selenium lives with the system's Python.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
"$PY" -c 'import selenium' 2>/dev/null || { echo "SKIP: python3-selenium is not installed"; exit "$SKIP_CODE"; }
make_demo "$TMP/demo"
"$PY" "$SRC/tests/e2e/browser_page.py" "$BIN" "$TMP/demo" "$BUILD" || fail "the browser page"
[ -s "$BUILD/browser_main_form.png" ] || fail "no screenshot of the Main form"
finish "the browser page"
