#!/usr/bin/env bash
# Builds and runs every test: each database test once on SQLite and once on a throw-away
# PostgreSQL server on loopback, which is stopped afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/deps.sh"
kv_install_deps
kv_configure "$root"
# A package the build reads that the list does not install fails here, before anything is compiled.
bash "$root/scripts/check-deps.sh" "$root/build"
kv_build "$root"

pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
pgdir=$(mktemp -d /tmp/korvane-pg.XXXXXX)
pgport=${KORVANE_TEST_PG_PORT:-55432}
# Several runs on one machine each take a free port.
while (exec 3<>/dev/tcp/127.0.0.1/$pgport) 2>/dev/null; do pgport=$((pgport + 1)); done
pgpass="kv-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
runas=()
if [ "$(id -u)" -eq 0 ]; then
  id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
  chown postgres "$pgdir"
  runas=(runuser -u postgres --)
fi
stop_pg() { "${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true; rm -rf "$pgdir"; }
trap stop_pg EXIT
echo "$pgpass" > "$pgdir/pw"; chmod 600 "$pgdir/pw"; [ ${#runas[@]} -gt 0 ] && chown postgres "$pgdir/pw"
"${runas[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
  -E UTF8 --locale=C.UTF-8 >/dev/null
"${runas[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w -o \
  "-p $pgport -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
# The README's role, no superuser; CREATEROLE only because the tests of a second login role make one.
"${runas[@]}" "$pgbin/psql" -h "$pgdir" -p "$pgport" -U postgres -d postgres -v ON_ERROR_STOP=1 -q >/dev/null <<SQL
CREATE ROLE sa LOGIN CREATEDB CREATEROLE PASSWORD '$pgpass';
GRANT CREATE ON SCHEMA public TO sa;
GRANT pg_signal_backend TO sa;
SQL
echo "PostgreSQL $("$pgbin/postgres" --version | awk '{print $3}') on 127.0.0.1:$pgport"

export KORVANE_TEST_PG_HOST=127.0.0.1 KORVANE_TEST_PG_PORT=$pgport KORVANE_TEST_PG_USER=sa KORVANE_TEST_PG_PASSWORD=$pgpass
export KORVANE_HOME="$pgdir/home"
cd "$root/build"
rc=0
ctest --output-on-failure -j "$(nproc)" --timeout 900 || rc=$?
# The tests clean up after themselves: a database or role left on the server is a fault of its own.
left=$("${runas[@]}" "$pgbin/psql" -h "$pgdir" -p "$pgport" -U postgres -d postgres -Atc \
  "SELECT 'database ' || datname FROM pg_database WHERE datname NOT IN ('postgres', 'template0', 'template1')
   UNION ALL SELECT 'role ' || rolname FROM pg_roles WHERE rolname NOT IN ('postgres', 'sa') AND rolname NOT LIKE 'pg\_%'")
if [ -n "$left" ]; then
  echo "The tests left on the PostgreSQL server:"; echo "$left"
  rc=1
fi
[ "$rc" -eq 0 ] || exit "$rc"
# The benchmark smoke: every area's scenarios and the generated account set on both engines.
# It prints the ratios; only a program that fails or stops printing fails the run.
"$root/build/korvane-bench" --small
