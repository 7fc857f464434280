#!/usr/bin/env bash
# Sets everything up and starts the client on the embedded demo database, which
# is created on first use in .cuili-demo/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh

demo=.cuili-demo
mkdir -p "$demo"
if [ ! -f "$demo/cuili.ini" ]; then
  cat >"$demo/cuili.ini" <<INI
[database]
backend=sqlite
path=db

[signin]
mail_domain=@mail.example.edu.tw
INI
fi
if [ ! -f "$demo/db/vesk_dbase.db" ]; then
  build/cuili-admin --settings "$demo/cuili.ini" demo
fi
exec build/cuili --settings "$demo/cuili.ini" "$@"
