#!/usr/bin/env bash
# test_package.sh CPACK BUILD_DIR
# Builds the Debian package from BUILD_DIR into a temporary folder and checks it
# with lintian: no error and no warning (an override only with a comment in
# desktop/lintian-overrides).
set -uo pipefail
cpack=$1 build=$2
tmp=$(mktemp -d /tmp/cuili-package.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
"$cpack" -G DEB -B "$tmp" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$tmp"/cuili_*.deb)
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (scripts/install-deps.sh)"; exit 1; }
report=$(lintian --info "$deb" 2>&1 | grep -v '^running with root privileges')
echo "$report"
if grep -Eq '^[EW]: ' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings"
  exit 1
fi
dpkg-deb -c "$deb" >"$tmp/contents"
grep -q "/usr/share/doc/cuili/copyright$" "$tmp/contents" || { echo "FAIL: no copyright file"; exit 1; }
echo "package $(basename "$deb"): lintian shows no error or warning"
