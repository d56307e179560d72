#!/usr/bin/env bash
# with-postgres.sh PROGRAM [ARGS...]: runs PROGRAM against a throwaway PostgreSQL cluster of its
# own (its own folder, port and superuser), named to it by KV_TEST_PG, and removes the cluster
# afterwards, whatever happens. Exits 77 (reported as skipped) when the PostgreSQL server
# programs are not installed (scripts/setup.sh installs them).
#
# KV_TEST_PG_CONTROL names a script that stops ("stop", as an administrator's fast shutdown
# does: every connection is ended) and starts ("start") the same cluster again, so that a test
# can restart the database under load.
#
# As root, the cluster runs as an unprivileged system user (postgres, else nobody): PostgreSQL
# refuses to run as root.
set -euo pipefail

skip() {
  echo "SKIPPED: $*"
  exit 77
}

bindir=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ] && [ -x "$candidate/postgres" ]; then
    bindir="$candidate"
    break
  fi
done
if [ -z "$bindir" ] && command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
  bindir="$(dirname "$(command -v initdb)")"
fi
[ -n "$bindir" ] || skip "PostgreSQL server programs (initdb, pg_ctl) not found; scripts/setup.sh installs them"
command -v python3 >/dev/null || skip "python3 not found (it picks a free port)"

run_as=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  for user in postgres nobody; do
    if id -u "$user" >/dev/null 2>&1; then
      owner="$user"
      break
    fi
  done
  [ "$owner" != root ] || skip "running as root and no unprivileged user (postgres, nobody) to run PostgreSQL"
  command -v runuser >/dev/null || skip "running as root without runuser to start PostgreSQL as $owner"
  run_as=(runuser -u "$owner" --)
fi

cluster="$(mktemp -d "${TMPDIR:-/tmp}/kv-pg.XXXXXX")"
chmod 700 "$cluster"
[ "$owner" = "$(id -un)" ] || chown "$owner" "$cluster"
started=0
cleanup() {
  if [ "$started" = 1 ]; then
    "${run_as[@]}" "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$cluster"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

superuser=kvtest
# Only this user, only over loopback and the cluster's own socket folder; trusted, since the
# cluster lives for one test run.
"${run_as[@]}" "$bindir/initdb" -D "$cluster/data" -U "$superuser" -A trust -E UTF8 --locale=C \
  >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log"; echo "initdb failed"; exit 1; }

port=""
for attempt in 1 2 3 4 5; do
  port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  options="-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$cluster -c fsync=off -c max_connections=200"
  if "${run_as[@]}" "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 -o "$options" \
       start >/dev/null 2>&1; then
    started=1
    break
  fi
done
if [ "$started" != 1 ]; then
  cat "$cluster/server.log" 2>/dev/null || true
  echo "PostgreSQL did not start"
  exit 1
fi

echo "$("$bindir/postgres" --version) on 127.0.0.1:$port (cluster $cluster)"
export KV_TEST_PG="postgresql://$superuser@127.0.0.1:$port/postgres"

control="$cluster/control.sh"
{
  echo '#!/usr/bin/env bash'
  echo 'set -euo pipefail'
  printf 'pg_ctl=(%s)\n' "$(printf '%q ' "${run_as[@]}" "$bindir/pg_ctl" -D "$cluster/data")"
  echo 'case "${1:-}" in'
  echo '  stop) "${pg_ctl[@]}" -m fast -w -t 60 stop >/dev/null ;;'
  printf '  start) "${pg_ctl[@]}" -l %q -w -t 60 -o %q start >/dev/null ;;\n' "$cluster/server.log" "$options"
  echo '  *) echo "usage: $0 stop|start" >&2; exit 2 ;;'
  echo 'esac'
} >"$control"
chmod 755 "$control"
export KV_TEST_PG_CONTROL="$control"
set +e
"$@"
status=$?
set -e
exit "$status"
