#!/usr/bin/env bash
# Checks what Runel gives the desktop and Debian, on a built tree (default build/):
#  - the desktop entry, the AppStream metainfo and the manual pages pass Debian's validators;
#  - the manual page of runel-cli names every command and option the tool itself lists;
#  - the bash completion offers the commands, the options and the area tags of a home;
#  - cmake --install into a temporary prefix puts every file in place;
#  - cpack -G DEB builds a package that holds those files and depends on Qt; unpacked, its
#    programs run; run as root, dpkg installs it into a scratch root and removes it again;
#  - the README shows the committed screenshots, and their renderer draws both windows.
# Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli=$build/runel-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-desktop: $*" >&2; exit 1; }

echo "check-desktop: validators"
desktop-file-validate data/runel.desktop || fail "desktop-file-validate found faults"
appstreamcli validate --no-net data/org.example.runel.metainfo.xml ||
    fail "appstreamcli found faults"
for page in doc/runel.1 doc/runel-cli.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page: $warnings"
done

echo "check-desktop: manual page of runel-cli against the tool"
# In roff a minus is written \- ; the page's text with that undone.
page_text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' doc/runel-cli.1)
commands=$("$cli" --help | sed -n '/^commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\).*/\1/p' | sort -u)
[ -n "$commands" ] || fail "runel-cli --help lists no commands"
for c in $commands; do
    grep -Eq "^\.(B|BI|BR|TP)? ?\"?$c\b|^\.B[IR]? \"?$c " <<<"$page_text" ||
        fail "doc/runel-cli.1 does not describe the command '$c'"
done
options=$( { "$cli" --help; for c in $commands; do "$cli" "$c" --help; done; } |
           grep -oE -- '--[a-z][a-z-]*' | sort -u)
for o in $options; do
    grep -q -- "$o" <<<"$page_text" || fail "doc/runel-cli.1 does not describe the option $o"
done

echo "check-desktop: bash completion"
home=$work/home
"$cli" demo "$home" >/dev/null
complete_line() { # the words offered for the line "$@" (the last word being completed)
    bash -c 'source data/runel-cli.bash
             COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
             _runel_cli; printf "%s\n" "${COMPREPLY[@]}"' complete "$@"
}
complete_line runel-cli "" | grep -qx nodelist || fail "completion does not offer the commands"
complete_line runel-cli post --s | grep -qx -- --subject || fail "completion misses post's options"
tags=$("$cli" --home "$home" areas | cut -f2)
offered=$(complete_line "$cli" --home "$home" list "")
for t in $tags; do
    grep -qx -- "$t" <<<"$offered" || fail "completion does not offer the area $t"
done
complete_line "$cli" --home "$home" copy "$(head -n1 <<<"$tags")" 1 "" |
    grep -qx -- "$(tail -n1 <<<"$tags")" || fail "completion does not offer the target area"

echo "check-desktop: screenshots"
for png in doc/screenshots/main-window.png doc/screenshots/composer.png; do
    grep -q "]($png)" README.md || fail "README.md does not show $png"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
        fail "$png is not a PNG image (run scripts/screenshots.sh)"
done
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/xdg" XDG_RUNTIME_DIR="$work" \
    "$build/runel-screenshots" "$home" "$work/shots" >/dev/null 2>"$work/shots.err" ||
    fail "runel-screenshots failed: $(cat "$work/shots.err")"
for png in main-window.png composer.png; do
    [ "$(head -c 8 "$work/shots/$png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
        fail "runel-screenshots drew no $png"
done

expected=(
    bin/runel bin/runel-cli
    share/applications/runel.desktop
    share/metainfo/org.example.runel.metainfo.xml
    share/icons/hicolor/scalable/apps/runel.svg
    share/man/man1/runel.1 share/man/man1/runel-cli.1
    share/bash-completion/completions/runel-cli
    share/doc/Runel/LICENSE
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/runel.png)
done

echo "check-desktop: cmake --install"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in "${expected[@]}"; do
    [ -s "$work/prefix/$f" ] || fail "cmake --install did not put $f in place"
done
[ -x "$work/prefix/bin/runel" ] && [ -x "$work/prefix/bin/runel-cli" ] || fail "programs not executable"
desktop-file-validate "$work/prefix/share/applications/runel.desktop" || fail "installed desktop entry"
MANPATH=$work/prefix/share/man man -w runel-cli >/dev/null || fail "man runel-cli finds no page"

echo "check-desktop: cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/deb/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb"
listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/||')
for f in "${expected[@]}"; do
    grep -qx -- "$f" <<<"$listing" || fail "the package lacks /usr/$f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins libc6 libstdc++6; do
    grep -q "\b$p\b" <<<"$depends" || fail "the package does not depend on $p (Depends: $depends)"
done
echo "check-desktop: $(basename "$deb") holds every file; Depends: $depends"

echo "check-desktop: the package unpacked"
unpacked=$work/unpacked
dpkg-deb --extract "$deb" "$unpacked" || fail "dpkg-deb could not unpack $deb"
"$unpacked/usr/bin/runel-cli" --help >/dev/null || fail "the packaged runel-cli does not run"
desktop-file-validate "$unpacked/usr/share/applications/runel.desktop" ||
    fail "the packaged desktop entry"
if [ "$(id -u)" = 0 ]; then
    # A root of its own with an empty package database: nothing else is installed there, so
    # the dependencies (checked by name above) are not asked for.
    echo "check-desktop: dpkg --root into a scratch root"
    root=$work/root
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    : >"$root/var/lib/dpkg/available"
    dpkg_root() { dpkg --root="$root" --log=/dev/null --force-script-chrootless "$@"; }
    dpkg_root --force-depends -i "$deb" >"$work/dpkg.out" 2>&1 ||
        fail "dpkg could not install the package: $(cat "$work/dpkg.out")"
    [ "$(dpkg_root -s runel | sed -n 's/^Status: //p')" = "install ok installed" ] ||
        fail "dpkg does not report the package as installed"
    for f in "${expected[@]}"; do
        [ -s "$root/usr/$f" ] || fail "dpkg did not install /usr/$f"
    done
    dpkg_root -r runel >"$work/dpkg.out" 2>&1 || fail "dpkg could not remove the package"
    [ ! -e "$root/usr/bin/runel" ] && [ ! -e "$root/usr/bin/runel-cli" ] ||
        fail "removing the package left its programs behind"
fi
echo "check-desktop: every check passed"
