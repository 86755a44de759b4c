#!/usr/bin/env bash
# A bureau's team against the demo payroll server: installs the
# dependencies, builds the program, starts a PostgreSQL server in a folder of
# its own (tools/demo/pgserver.py) and the demo payroll server with one
# bureau client besides its own, sets up the team database and gives two
# clerks a role each, and plays the two clerks, each with a settings folder
# of their own:
#   1. the first clerk maps company 101, shares the mappings with the team
#      and imports extpay.101 into batch 2;
#   2. the second clerk's import of the same file is refused, naming the
#      first clerk;
#   3. the second clerk imports extpay2.101 of the same company into batch
#      3, with the mappings the first clerk made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source tools/demo/demo.sh
demo_build
demo_folder tavlora-team-demo
# The database server runs as the system user "postgres" when this runs as
# root: it must reach its folder below the demo's.
chmod 711 "$demo"
# The team database's server stops when its standard input closes (at the
# end of this script).
trap 'exec 3>&- 2>/dev/null || true; sleep 1; demo_cleanup' EXIT

echo "== Starting a PostgreSQL server of the demo's own (Debian's postgresql-15)"
admin_password="admin-$RANDOM$RANDOM"
printf '%s\n' "$admin_password" > "$demo/admin.pw"
chmod 600 "$demo/admin.pw"
exec 3> >(exec python3 tools/demo/pgserver.py --dir "$demo/postgresql" --password-file "$demo/admin.pw" \
            --stop-on-stdin-eof > "$demo/postgresql.out" 2>&1)
for _ in $(seq 1 300); do
  grep -q '^READY' "$demo/postgresql.out" 2>/dev/null && break
  sleep 0.1
done
db_port=$(awk '/^PORT /{print $2}' "$demo/postgresql.out")
if [ -z "$db_port" ]; then
  cat "$demo/postgresql.out"
  echo "the PostgreSQL server did not start" >&2
  exit 1
fi
echo "listening on 127.0.0.1:$db_port"
export PGPASSFILE="$demo/pgpass"
{
  echo "127.0.0.1:$db_port:*:tavlora_admin:$admin_password"
  echo "127.0.0.1:$db_port:*:anna:anna-demo"
  echo "127.0.0.1:$db_port:*:ben:ben-demo"
} > "$PGPASSFILE"
chmod 600 "$PGPASSFILE"
psql -q "postgresql://tavlora_admin@127.0.0.1:$db_port/postgres" -c "CREATE DATABASE tavlora"

echo
echo "== Starting the demo payroll server with one bureau client"
demo_start_server --bureau 1 --lifetime 3600
# No desktop secret store: the passwords come from standard input and from
# libpq's password file.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/team-demo-has-no-session-bus

team_db="postgresql://tavlora_admin@127.0.0.1:$db_port/tavlora"
echo
echo "== The administrator sets up the team database and gives each clerk a role"
XDG_CONFIG_HOME="$demo/admin/config" XDG_DATA_HOME="$demo/admin/data" "$program" team setup --database "$team_db"
psql -q "$team_db" -c "CREATE ROLE anna LOGIN PASSWORD 'anna-demo'; GRANT tavlora_clerk TO anna;" \
  -c "CREATE ROLE ben LOGIN PASSWORD 'ben-demo'; GRANT tavlora_clerk TO ben;"

# clerk NAME COMMAND...: the program as that clerk runs it (settings, journal
# and logs of their own), from the demo's folder.
clerk() {
  local name=$1
  shift
  (cd "$demo" && XDG_CONFIG_HOME="$demo/$name/config" XDG_DATA_HOME="$demo/$name/data" "$program" "$@")
}

echo
echo "== Anna maps company 101 (client HERON) on her PC, joins the team, shares her mappings with it"
echo "   and imports extpay.101 into batch 2"
echo demo | clerk anna demo-setup --server "127.0.0.1:$port" --user demo --password-stdin --client HERON \
  --company 101 "$root/samples/extpay.101" "$root/samples/extpay2.101"
clerk anna team join --database "postgresql://anna@127.0.0.1:$db_port/tavlora"
clerk anna team share
echo demo | clerk anna import --password-stdin --client HERON --company 101 --batch 2 "$root/samples/extpay.101"

echo
echo "== Ben, on another PC, joins the team; his program knows only company 401 (client KOA01) of its own"
clerk ben team join --database "postgresql://ben@127.0.0.1:$db_port/tavlora"
echo demo | clerk ben demo-setup --server "127.0.0.1:$port" --user demo --password-stdin --client KOA01 \
  --company 401 "$root/samples/extpay.401"

echo
echo "== Ben imports the same extpay.101 into batch 2: the team's journal refuses it (exit status 5)"
status=0
echo demo | clerk ben import --password-stdin --yes --client HERON --company 101 --batch 2 \
  "$root/samples/extpay.101" || status=$?
echo "exit status $status"

echo
echo "== Ben imports extpay2.101 of company 101 into batch 3 with the mappings Anna made"
echo demo | clerk ben import --password-stdin --yes --client HERON --company 101 --batch 3 "$root/samples/extpay2.101"

echo
echo "== The team's journal, as either clerk lists it"
clerk ben journal
