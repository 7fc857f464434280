#!/usr/bin/env bash
# Creates the embedded demo settings and database in .cuili-demo/ on first use
# (delete the folder to start over), and upgrades one an earlier build made.
# Needs a built build/cuili-admin.
set -euo pipefail
cd "$(dirname "$0")/.."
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
admin=${BUILD_DIR:-build}/cuili-admin
# Stamped after the last upgrade: a newer tool or database file is checked again.
stamp=$demo/.upgraded
if [ ! -f "$demo/db/vesk_dbase.db" ]; then
  "$admin" --settings "$demo/cuili.ini" demo
  touch "$stamp"
elif [ ! -f "$stamp" ] || [ "$admin" -nt "$stamp" ] ||
  [ -n "$(find "$demo/db" "$demo/cuili.ini" -newer "$stamp" -print -quit)" ]; then
  # A demo database made by an earlier build is brought to this build's schema.
  "$admin" --settings "$demo/cuili.ini" upgrade >/dev/null
  touch "$stamp"
fi
