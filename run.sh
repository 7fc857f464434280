#!/usr/bin/env bash
# Sets everything up and starts the client on the embedded demo database, which
# is created on first use in .cuili-demo/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
TARGETS='cuili cuili-admin' scripts/build.sh
scripts/demo-setup.sh
exec build/cuili --settings .cuili-demo/cuili.ini "$@"
