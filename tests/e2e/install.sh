#!/usr/bin/env bash
# The install of this build as `make install DESTDIR=...` does it, from the
# program as built (nothing is built or linked here): the program stripped,
# its manual page and the README, into a staging root. The installed program,
# run from another folder, answers --version, its manual page renders, and a
# headless run keeps its files in the folder it is started in. With the
# packaging tools, cpack makes the package `make deb` makes, into a folder of
# this test's, with its runtime dependencies; without them that part is
# skipped.
#   install.sh ORVEK_BINARY SOURCE_DIR
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh" install "$@"
need cmake readelf
ROOT=$TMP/root

# stripped FILE: no symbol table and no debugging sections left.
stripped() { ! readelf -S -W "$1" | grep -qE ' \.(symtab|debug_[a-z_]+) '; }

DESTDIR="$ROOT" cmake --install "$BUILD" --prefix /usr --strip >"$TMP/install.log" 2>&1 \
    || { cat "$TMP/install.log"; echo "FAIL: cmake --install"; exit 1; }
for f in usr/bin/orvek usr/share/doc/orvek/README.md; do
    [ -f "$ROOT/$f" ] || fail "not installed: /$f"
done
man_page=$(ls "$ROOT"/usr/share/man/man1/orvek.1* 2>/dev/null | head -1)
[ -n "$man_page" ] || fail "no manual page installed"
[ -x "$ROOT/usr/bin/orvek" ] || fail "the program is not executable"
stripped "$ROOT/usr/bin/orvek" || fail "the installed program is not stripped"
# Nothing but those (and their folders) lands in the root.
extra=$(cd "$ROOT" && find . -type f | grep -v -e '^./usr/bin/orvek$' -e '^./usr/share/man/man1/orvek.1' \
        -e '^./usr/share/doc/orvek/README.md$')
[ -z "$extra" ] || fail "installed beyond the program, manual and README: $extra"

INSTALLED=$ROOT/usr/bin/orvek
mkdir -p "$TMP/elsewhere" && cd "$TMP/elsewhere" || exit 1
[ "$("$INSTALLED" --version)" = "orvek 4.01" ] || fail "installed --version: $("$INSTALLED" --version)"
if have "the installed manual page" man && [ -n "$man_page" ]; then
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all -l "$man_page" >man.txt 2>man.err
    [ -s man.err ] && fail "the installed manual page warns: $(cat man.err)"
    grep -q '^NAME' man.txt || fail "the installed manual page does not render"
fi

# A headless run of the installed program on the demo in another folder:
# the preferences file it writes goes there, nothing beside the program.
make_demo "$TMP/work"
BIN=$INSTALLED play "$TMP/work" "$START<snap><Esc><Esc>y"
[ "$RC" = 0 ] || fail "installed program: exit $RC: $(cat "$ERR")"
grep -q 'File      Tax Forms' "$DUMP" || fail "the installed program showed no main menu"
[ "$(ls "$ROOT/usr/bin")" = "orvek" ] || fail "files appeared beside the program: $(ls "$ROOT/usr/bin")"

# The package, where the Debian tools are there: the build's own package
# configuration, written here. (With Ninja cpack has no build step of its
# own: the package holds the program as built, stripped.)
if have "the package" cpack dpkg-deb dpkg-shlibdeps file objdump; then
    (cd "$TMP" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$TMP/pkg") >"$TMP/deb.log" 2>&1 \
        || { cat "$TMP/deb.log"; fail "cpack"; }
    deb=$(ls "$TMP"/pkg/orvek_4.01_*.deb 2>/dev/null | head -1)
    if [ -n "$deb" ]; then
        depends=$(dpkg-deb -f "$deb" Depends)
        mkdir -p "$TMP/deb" && dpkg-deb -x "$deb" "$TMP/deb"
        # A program that loads shared libraries loads the C library; one
        # linked statically loads none.
        if objdump -p "$TMP/deb/usr/bin/orvek" | awk '$1 == "NEEDED"' | grep -q .; then
            printf '%s' "$depends" | grep -q 'libc6' || fail "the package does not depend on libc6: $depends"
        elif ! file "$TMP/deb/usr/bin/orvek" | grep -q 'statically linked'; then
            fail "the packaged program names no shared library and is not linked statically"
        fi
        # It depends on the package of each shared library the program
        # names, and on no library package besides (a library linked into
        # the program is no dependency).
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
        stripped "$TMP/deb/usr/bin/orvek" || fail "the packaged program is not stripped"
    else
        fail "cpack left no package"
    fi
fi

finish "install"
