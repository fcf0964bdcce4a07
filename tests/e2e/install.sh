#!/usr/bin/env bash
# `make install DESTDIR=...` into a staging root, then the installed program
# run from another folder: it answers --version, its manual page renders,
# and a headless run keeps its files in the folder it is started in.
# `make deb` gives a package with its runtime dependencies.
#   install.sh ORVEK_BINARY SOURCE_DIR
set -u
BIN=${1:?usage: install.sh ORVEK_BINARY SOURCE_DIR}
BUILD=$(cd "$(dirname "$BIN")" && pwd)
SRC=$(cd "${2:-.}" && pwd)
MAKE_DEMO=$BUILD/orvek_make_demo
TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvek-install.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
FAILED=0
fail() { echo "FAIL: $*"; FAILED=1; }
ROOT=$TMP/root

env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$SRC" install BUILD="$BUILD" DESTDIR="$ROOT" PREFIX=/usr JOBS=2 >"$TMP/install.log" 2>&1 \
    || { cat "$TMP/install.log"; echo "FAIL: make install"; exit 1; }
for f in usr/bin/orvek usr/share/doc/orvek/README.md; do
    [ -f "$ROOT/$f" ] || fail "not installed: /$f"
done
man_page=$(ls "$ROOT"/usr/share/man/man1/orvek.1* 2>/dev/null | head -1)
[ -n "$man_page" ] || fail "no manual page installed"
[ -x "$ROOT/usr/bin/orvek" ] || fail "the program is not executable"
# Nothing but those (and their folders) lands in the root.
extra=$(cd "$ROOT" && find . -type f | grep -v -e '^./usr/bin/orvek$' -e '^./usr/share/man/man1/orvek.1' \
        -e '^./usr/share/doc/orvek/README.md$')
[ -z "$extra" ] || fail "installed beyond the program, manual and README: $extra"

INSTALLED=$ROOT/usr/bin/orvek
mkdir -p "$TMP/elsewhere" && cd "$TMP/elsewhere" || exit 1
[ "$("$INSTALLED" --version)" = "orvek 4.01" ] || fail "installed --version: $("$INSTALLED" --version)"
if command -v man >/dev/null 2>&1 && [ -n "$man_page" ]; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$man_page" >man.txt 2>man.err
    [ -s man.err ] && fail "the installed manual page warns: $(cat man.err)"
    grep -q '^NAME' man.txt || fail "the installed manual page does not render"
fi

# A headless run of the installed program on the demo in another folder:
# the preferences file it writes goes there, nothing beside the program.
export ORVEK_TODAY=2026-12-22
"$MAKE_DEMO" "$TMP/work" >/dev/null 2>&1 || { echo "FAIL: cannot make the demo"; exit 1; }
cd "$TMP/work" || exit 1
cp TELMIR.TAX "$TMP/original.tax"
printf '%s' '<Enter><Enter><Enter><snap><Esc><Esc>y' > keys.txt
ORVEK_KEYS=keys.txt ORVEK_SCREEN=dump.txt timeout 60 "$INSTALLED" >out.txt 2>err.txt </dev/null
rc=$?
[ "$rc" = 0 ] || fail "installed program: exit $rc: $(cat err.txt)"
grep -q 'File      Tax Forms' dump.txt || fail "the installed program showed no main menu"
[ "$(ls "$ROOT/usr/bin")" = "orvek" ] || fail "files appeared beside the program: $(ls "$ROOT/usr/bin")"

# make deb, where the Debian tools are there.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null \
   && command -v file >/dev/null; then
    env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C "$SRC" deb BUILD="$BUILD" JOBS=2 >"$TMP/deb.log" 2>&1 || { cat "$TMP/deb.log"; fail "make deb"; }
    deb=$(ls "$BUILD"/orvek_4.01_*.deb 2>/dev/null | head -1)
    if [ -n "$deb" ]; then
        depends=$(dpkg-deb -f "$deb" Depends)
        printf '%s' "$depends" | grep -q 'libc6' || fail "the package does not depend on libc6: $depends"
        # It depends on the package of each shared library the program
        # names, and on no library package besides (a library linked into
        # the program is no dependency).
        mkdir -p "$TMP/deb" && dpkg-deb -x "$deb" "$TMP/deb"
        names=" $(printf '%s' "$depends" | tr ',|' '\n\n' | awk '{ printf "%s ", $1 }')"
        wanted=" "
        for lib in $(objdump -p "$TMP/deb/usr/bin/orvek" | awk '$1 == "NEEDED" { print $2 }'); do
            case $lib in ld-linux*) continue;; esac  # the loader, which is libc6's
            path=$(ldd "$TMP/deb/usr/bin/orvek" | awk -v l="$lib" '$1 == l && $3 ~ /^\// { print $3 }')
            if [ -z "$path" ]; then fail "the loader does not find $lib"; continue; fi
            owner=""
            for p in "$path" "/usr$path" "$(readlink -f "$path")"; do
                owner=$(dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1)
                [ -n "$owner" ] && break
            done
            if [ -z "$owner" ]; then fail "no package owns $path"; continue; fi
            wanted="$wanted$owner "
            case $names in *" $owner "*) ;; *) fail "the package does not depend on $owner for $lib: $depends";; esac
        done
        for dep in $names; do
            case $dep in lib*) case $wanted in *" $dep "*) ;; *) fail "the package depends on $dep, which the program does not load";; esac;; esac
        done
        [ "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" = "orvek 4.01" ] || fail "package name or version"
        contents=$(dpkg-deb -c "$deb")
        printf '%s\n' "$contents" | grep -q ' ./usr/bin/orvek$' || fail "the package has no /usr/bin/orvek"
        printf '%s\n' "$contents" | grep -q ' ./usr/share/man/man1/orvek.1' || fail "the package has no manual page"
        [ "$("$TMP/deb/usr/bin/orvek" --version)" = "orvek 4.01" ] || fail "the packaged program"
    else
        fail "make deb left no package"
    fi
else
    echo "SKIP: make deb (cpack, dpkg-deb, dpkg-shlibdeps or file missing)"
fi

[ "$FAILED" = 0 ] && echo "install: all passed"
exit "$FAILED"
