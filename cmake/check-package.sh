#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it as a user meets it:
# its control fields and dependencies (against what the binaries really link),
# the files it installs (desktop entry, AppStream description, icons,
# translations, the stamped database), and the installed program, which must
# answer --version without a display and, started, keep every file it writes
# in the user's folders.
#   cmake/check-package.sh BUILD_DIR
# Leaves the package in BUILD_DIR/package/.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
work=$(mktemp -d)
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

rm -f "$build"/package/tavro_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/package/tavro_*.deb)
echo "package: $deb"

# The version the program reports, without its "V", is the package's.
version=$(sed -n 's/.*kSoftwareVersion = "V\([0-9.]*\)".*/\1/p' "$(dirname "$0")/../core/version.h")
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tavro ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version is $(field Version), not $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
depends=$(field Depends)
echo "Depends: $depends"

root=$work/root
dpkg-deb -x "$deb" "$root"
app=$root/usr/lib/tavro

# Every library the binaries link (their own NEEDED entries: what those
# libraries need in turn is their packages' business) comes from a package
# the Depends line names, alternatives counting.
depends_names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//' | tr -d ' ' | tr '\n' ' ') "
declare -A checked=()
linked=()
for binary in "$app/tavro" "$app/tavro-cli" "$app/update/update"; do
    [ -x "$binary" ] || { fail "${binary#"$root"} missing"; continue; }
    resolved=$(ldd "$binary")
    for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        [ -n "${checked[$needed]:-}" ] && continue
        checked[$needed]=1
        # "name => path", or the dynamic loader, which ldd lists by its path.
        lib=$(echo "$resolved" | awk -v n="$needed" '$1 == n && $3 ~ /^\// { print $3; exit }
            $1 ~ /^\// && substr($1, length($1) - length(n)) == "/" n { print $1; exit }')
        if [ -z "$lib" ]; then
            fail "${binary#"$root"} needs $needed, which is not found"
            continue
        fi
        linked+=("${binary#"$root"}|$lib")
    done
done
# One search for all of them, by the linked path and by the file behind it: a
# search reads the whole package database, which takes a good part of a
# second on every call.
declare -A owners=()
if [ ${#linked[@]} -gt 0 ]; then
    paths=()
    for entry in "${linked[@]}"; do
        paths+=("${entry#*|}" "$(readlink -f "${entry#*|}")")
    done
    while IFS= read -r line; do
        path=${line##*: }
        [ -z "${owners[$path]:-}" ] && owners[$path]=${line%%:*}
    done < <(dpkg-query -S "${paths[@]}" 2>/dev/null || true)
fi
for entry in "${linked[@]}"; do
    binary=${entry%%|*}
    lib=${entry#*|}
    owner=${owners[$lib]:-${owners[$(readlink -f "$lib")]:-}}
    if [ -z "$owner" ]; then
        fail "$binary links $lib, which no package owns"
    elif [[ "$depends_names" != *" $owner "* ]]; then
        fail "$binary links $lib from $owner, which Depends does not name"
    fi
done
[[ "$depends_names" == *" libqt5sql5-sqlite "* ]] || fail "Depends lacks libqt5sql5-sqlite"

# The files, where the desktop looks for them.
[ "$(readlink "$root/usr/bin/tavro")" = ../lib/tavro/tavro ] || fail "usr/bin/tavro is not a link to ../lib/tavro/tavro"
for file in .installed data/tavro.db data/tavro.ini translations/tavro_zh_CN.qm; do
    [ -s "$app/$file" ] || fail "usr/lib/tavro/$file missing"
done
[ ! -e "$app/data/config.xml" ] || fail "the package installs a config.xml"
ls "$app"/document/*.html >/dev/null 2>&1 || fail "no documents in usr/lib/tavro/document"
stamp=$(sqlite3 "$app/data/tavro.db" "select value from mapTable where key='software_ver'")
[ "$stamp" = "V$version" ] || fail "the installed database carries $stamp, not V$version"

desktop=$root/usr/share/applications/org.tavro.tavro.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses ${desktop#"$root"}"
grep -qx 'Icon=org.tavro.tavro' "$desktop" || fail "the desktop entry names another icon"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.tavro.tavro.metainfo.xml" \
    || fail "appstreamcli refuses the metainfo"
echo
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.tavro.tavro.metainfo.xml" \
    || fail "the metainfo does not name release $version"
# The PNG signature, then width and height (big-endian) in the IHDR chunk.
is_png_of_size() { # file, size
    local head
    head=$(od -An -v -tx1 -N24 "$1" 2>/dev/null | tr -d ' \n') || return 1
    [ "${#head}" -eq 48 ] && [ "${head:0:16}" = 89504e470d0a1a0a ] \
        && [ $((16#${head:32:8})) -eq "$2" ] && [ $((16#${head:40:8})) -eq "$2" ]
}
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x$size/apps/org.tavro.tavro.png
    is_png_of_size "$icon" "$size" || fail "${icon#"$root"} is not a ${size}x$size PNG"
done

# The installed program: --version needs no display.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/tavro" --version) \
    || fail "tavro --version failed"
[ "$answer" = "tavro V$version" ] || fail "tavro --version says \"$answer\""
# The command line program, linked beside it, reads the installed catalogue.
[ "$(readlink "$root/usr/bin/tavro-cli")" = ../lib/tavro/tavro-cli ] || fail "usr/bin/tavro-cli is not a link to ../lib/tavro/tavro-cli"
"$root/usr/bin/tavro-cli" chips | grep -q KQ3530A || fail "tavro-cli chips does not list the installed catalogue"

# Started, it writes its configuration and lock into the user's folders and
# nothing into its own folder (which root could write to: the marker rules).
home=$work/home
mkdir -p "$home"
before=$(cd "$app" && find . | sort)
HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/tavro" >"$work/tavro.log" 2>&1 &
program_pid=$!
for _ in $(seq 300); do
    [ -s "$home/config/tavro/config.xml" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$home/config/tavro/config.xml" ] || { cat "$work/tavro.log" >&2; fail "no config.xml in the user's configuration folder"; }
kill -0 "$program_pid" 2>/dev/null || fail "the installed program did not keep running"
[ -e "$home/cache/tavro/tavro.lock" ] || fail "no lock file in the user's cache folder"
after=$(cd "$app" && find . | sort)
[ "$before" = "$after" ] || fail "the program wrote into its installed folder: $(diff <(echo "$before") <(echo "$after") | grep '^>' | tr '\n' ' ')"
kill "$program_pid" && wait "$program_pid" 2>/dev/null || true
program_pid=

if [ "$failures" -ne 0 ]; then
    echo "$failures package check(s) failed" >&2
    exit 1
fi
echo "package checks passed"
