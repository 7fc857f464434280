#!/usr/bin/env bash
# Development aid: a picture of the client as a user sees it, on a 1366×768
# X display with a window manager, signed in to the embedded demo database.
#   scripts/screenshot.sh OUT.png [ACCOUNT] [PAGE] [UNIT] [PROGRAM] [FIND]
# e.g. scripts/screenshot.sh /tmp/det.png deptuser det
# (FIND: a text the preview page finds and shows.)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "$1")
account=${2:-deptuser}
page=${3:-det}
unit=${4:-中等學校教育學程}
program=${5:-3}
find=()
[ -n "${6:-}" ] && find=(--find "$6")
scripts/install-deps.sh
scripts/build.sh >/dev/null
scripts/demo-setup.sh
case "$account" in
  curric) password=curric-demo-115 ;;
  deptuser) password=dept-demo-115 ;;
  *) read -rsp "Password: " password; echo ;;
esac
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
echo "$password" | DISPLAY=$display build/cuili-screenshot --settings .cuili-demo/cuili.ini \
  --account "$account" --unit "$unit" --program "$program" --page "$page" "${find[@]}" --out "$out"
echo "$out"
