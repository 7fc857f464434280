#!/usr/bin/env bash
# test_install.sh CMAKE BUILD_DIR
# Installs BUILD_DIR into a temporary prefix and checks the installed files: programs,
# menu entry, icons, manual pages; then runs the installed cuili-admin away from the
# source and build trees, on a home folder of its own.
set -uo pipefail
cmake=$1 build=$2
unset DESTDIR  # the prefix below is the whole destination
tmp=$(mktemp -d /tmp/cuili-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/usr
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; echo "FAIL: cmake --install"; exit 1; }

for f in bin/cuili bin/cuili-admin; do
  [ -x "$prefix/$f" ] || fail "$f is not an installed program"
done
for f in share/applications/cuili.desktop share/icons/hicolor/scalable/apps/cuili.svg \
  share/man/man1/cuili.1.gz share/man/man1/cuili-admin.1.gz; do
  [ -s "$prefix/$f" ] || fail "$f is missing"
done

# Each PNG is as large as the folder it is installed in says.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
pngs=0
for png in "$prefix"/share/icons/hicolor/*/apps/cuili.png; do
  [ -e "$png" ] || continue
  pngs=$((pngs + 1))
  folder=$(basename "$(dirname "$(dirname "$png")")")
  [ "$(png_size "$png")" = "$folder" ] || fail "$folder/apps/cuili.png is $(png_size "$png")"
done
[ "$pngs" -ge 4 ] || fail "only $pngs PNG icon sizes installed"

# The menu entry: valid, in both categories, and naming what is installed.
entry=$prefix/share/applications/cuili.desktop
if ! command -v desktop-file-validate >/dev/null; then
  fail "desktop-file-validate is missing (scripts/install-deps.sh installs desktop-file-utils)"
elif ! report=$(desktop-file-validate "$entry" 2>&1) || grep -Eq 'error|warning' <<<"$report"; then
  fail "desktop-file-validate: $report"
fi
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Name)" = "翠籬" ] || fail "Name is '$(key Name)'"
grep -Pq '\p{Han}' <<<"$(key Comment)" || fail "Comment is not Chinese: '$(key Comment)'"
# One main menu category (two would list the program twice in some menus).
main_categories="AudioVideo Audio Video Development Education Game Graphics Network Office Science Settings System Utility"
mains=$(tr ';' '\n' <<<"$(key Categories)" | grep -xF -f <(tr ' ' '\n' <<<"$main_categories"))
[ "$mains" = "Education" ] || fail "main categories are '$mains', not Education alone"
[ -x "$prefix/bin/$(key Exec | cut -d' ' -f1)" ] || fail "Exec names no installed program"
[ -e "$prefix/share/icons/hicolor/scalable/apps/$(key Icon).svg" ] || fail "Icon names no icon"

# AppStream metadata that appstreamcli accepts, for the menu entry installed beside it.
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml 2>/dev/null)
if [ -z "$metainfo" ]; then
  fail "no AppStream metainfo in share/metainfo"
elif ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  fail "appstreamcli validate: $report"
else
  grep -q '<launchable type="desktop-id">cuili.desktop</launchable>' "$metainfo" ||
    fail "the metainfo names no launchable cuili.desktop"
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
    fail "the metainfo's project licence is not GPL-3.0-or-later"
fi

# The machine-readable copyright file and the Debian changelog.
doc=$prefix/share/doc/cuili
copyright=$doc/copyright
if [ ! -s "$copyright" ]; then
  fail "share/doc/cuili/copyright is missing"
else
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
  grep -qx 'License: GPL-3+' "$copyright" || fail "copyright names no GPL-3+ licence"
  grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright does not point to the GPL text"
fi
if [ ! -s "$doc/changelog.Debian.gz" ]; then
  fail "share/doc/cuili/changelog.Debian.gz is missing"
else
  entry=$(zcat "$doc/changelog.Debian.gz" | head -n 1)
  version=$(sed -n 's/^cuili (\([^)-]*\)-[0-9]*) .*/\1/p' <<<"$entry")
  [ -n "$version" ] || fail "the changelog's first line is not an entry of cuili: $entry"
fi

# The installed tool runs from a folder of its own, with a home of its own.
home=$tmp/home
mkdir -p "$home" && mkdir -m 700 "$tmp/run"
run() { (cd "$tmp" && env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 "$prefix/bin/cuili-admin" "$@"); }
for flag in --help -h; do
  usage=$(run "$flag" 2>&1) || fail "cuili-admin $flag exits $?"
  grep -q '^用法：cuili-admin' <<<"$usage" || fail "cuili-admin $flag prints: $usage"
done
admin_version=$(run --version 2>&1) || fail "cuili-admin --version exits $?"
grep -Eqx 'cuili-admin [0-9][0-9.]*' <<<"$admin_version" || fail "cuili-admin --version prints: $admin_version"
run demo >"$tmp/demo.log" 2>&1 || fail "installed cuili-admin demo: $(cat "$tmp/demo.log")"
for db in vesk_dbase veskcc_db academic; do
  [ -s "$home/.local/share/cuili/$db.db" ] || fail "demo did not create ~/.local/share/cuili/$db.db"
done
run frobnicate >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown command does not exit 2"

# The installed client starts on that default database and stays up in its event loop.
# Called only in a subshell of its own (a command substitution, a background job),
# which it replaces: the background job's pid is the client's own.
client() { cd "$tmp" && exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$tmp/run" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen "$prefix/bin/cuili" "$@"; }
# --help and --version need no display: no platform, no DISPLAY.
bare() { cd "$tmp" && exec env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 "$prefix/bin/cuili" "$@"; }
client_version=$(bare --version 2>&1) || fail "cuili --version without a display exits $?: $client_version"
[ "$client_version" = "cuili ${version:-?}" ] ||
  fail "cuili --version prints '$client_version', the changelog's version is '${version:-}'"
[ "$admin_version" = "cuili-admin ${version:-?}" ] || fail "cuili-admin --version prints '$admin_version'"
client_help=$(bare --help 2>&1) || fail "cuili --help without a display exits $?: $client_help"
grep -q '^用法：cuili' <<<"$client_help" || fail "cuili --help prints: $client_help"
client >"$tmp/client.log" 2>&1 &
pid=$!
sleep 3
kill -0 "$pid" 2>/dev/null || fail "the installed cuili ended at start-up: $(cat "$tmp/client.log")"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
# Stopped for good: no client of this installation is left running.
! pgrep -f "^$prefix/bin/cuili\$" >/dev/null || fail "the installed cuili still runs after it was stopped"
# Timed starts end by themselves once the window is painted.
client --quit-after-start >"$tmp/quit.log" 2>&1 &
pid=$!
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "cuili --quit-after-start still runs after 30 s"
fi
wait "$pid" || fail "cuili --quit-after-start exits $?: $(cat "$tmp/quit.log")"

# The manual page renders without complaint and has an entry for every command
# that the usage lists.
page=$prefix/share/man/man1/cuili-admin.1.gz
warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "cuili-admin.1: $warnings"
text=$(zcat "$page" | sed 's/\\-/-/g')  # roff writes a hyphen as \-
for section in SYNOPSIS COMMANDS 'EXIT STATUS'; do
  grep -q "^\.SH $section\$" <<<"$text" || fail "cuili-admin.1 has no $section section"
done
commands=$(sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' <<<"$usage")
[ -n "$commands" ] || fail "no commands found in the usage"
for command in $commands; do
  awk '/^\.SH COMMANDS/{on=1;next} /^\.SH/{on=0} on&&prev==".TP"{print} {prev=$0}' <<<"$text" |
    grep -Eq "^\.B[IR]? \"?$command\b" || fail "cuili-admin.1 has no entry for $command"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "installed layout in $prefix: all checks passed"
