#!/usr/bin/env bash
# A private PostgreSQL cluster for one test run.
#   pg_cluster.sh start FOLDER   initdb in a temporary folder, start the server on a free
#                                loopback port (its unix socket in the same folder) and
#                                write FOLDER/connection, FOLDER/pgpass and FOLDER/datadir
#   pg_cluster.sh stop FOLDER    stop that server and remove its temporary folder
# Run as root, the server runs as the unprivileged user "lumbra-test" (created when
# missing; "nobody" when it cannot be). Without the server programs, start writes
# FOLDER/unavailable with the reason and succeeds: the tests that need a server skip.
set -euo pipefail

action=${1:-}
folder=${2:-}
if [ -z "$action" ] || [ -z "$folder" ]; then
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
fi
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

find_bindir() {
  local d
  if command -v pg_config >/dev/null 2>&1; then
    d=$(pg_config --bindir 2>/dev/null || true)
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then echo "$d"; return; fi
  fi
  for d in /usr/lib/postgresql/*/bin; do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then echo "$d"; return; fi
  done
  if command -v initdb >/dev/null 2>&1 && command -v pg_ctl >/dev/null 2>&1; then
    dirname "$(readlink -f "$(command -v initdb)")"
  fi
}

# as_server CMD...: runs CMD as the server's user.
as_server() {
  if [ -n "$server_user" ]; then
    runuser -u "$server_user" -- "$@"
  else
    "$@"
  fi
}

pick_user() {
  server_user=""
  [ "$(id -u)" -eq 0 ] || return 0
  if ! id lumbra-test >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
      lumbra-test >/dev/null 2>&1 || true
  fi
  if id lumbra-test >/dev/null 2>&1; then server_user=lumbra-test; else server_user=nobody; fi
}

free_port() {
  python3 - <<'EOF'
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
EOF
}

case "$action" in
start)
  # A server left running by an interrupted run is stopped first.
  [ ! -f "$folder/datadir" ] || bash "$0" stop "$folder"
  rm -f "$folder/connection" "$folder/pgpass" "$folder/datadir" "$folder/unavailable"
  bindir=$(find_bindir || true)
  if [ -z "$bindir" ]; then
    echo "Les programmes du serveur PostgreSQL (initdb, pg_ctl) sont introuvables : installez postgresql (scripts/setup-deps.sh)." \
      >"$folder/unavailable"
    exit 0
  fi
  pick_user
  tmp=$(mktemp -d /tmp/lumbra-pg.XXXXXX)
  chmod 700 "$tmp"
  [ -z "$server_user" ] || chown "$server_user" "$tmp"
  echo "$tmp" >"$folder/datadir"
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$password" >"$tmp/pwfile"
  [ -z "$server_user" ] || chown "$server_user" "$tmp/pwfile"
  if ! as_server "$bindir/initdb" -D "$tmp/data" -U lumbra -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 --pwfile="$tmp/pwfile" >"$tmp/initdb.log" 2>&1; then
    { echo "initdb a échoué :"; tail -5 "$tmp/initdb.log"; } >"$folder/unavailable"
    exit 0
  fi
  rm -f "$tmp/pwfile"
  started=""
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    # fsync off: a scratch cluster, thrown away at the end of the run.
    if as_server "$bindir/pg_ctl" -D "$tmp/data" -l "$tmp/server.log" -w -t 30 \
        -o "-k $tmp -h 127.0.0.1 -p $port -F -c max_connections=60" start >/dev/null 2>&1; then
      started=yes
      break
    fi
  done
  if [ -z "$started" ]; then
    { echo "Le serveur PostgreSQL de test n'a pas démarré :"; tail -5 "$tmp/server.log"; } \
      >"$folder/unavailable"
    exit 0
  fi
  # The password reaches the tests only through a password file, as users' do.
  umask 077
  printf '127.0.0.1:%s:*:lumbra:%s\n' "$port" "$password" >"$folder/pgpass"
  printf 'host=127.0.0.1 port=%s dbname=postgres user=lumbra\n' "$port" >"$folder/connection"
  ;;
stop)
  [ -f "$folder/datadir" ] || exit 0
  tmp=$(cat "$folder/datadir")
  bindir=$(find_bindir || true)
  pick_user
  if [ -n "$bindir" ] && [ -d "$tmp/data" ]; then
    as_server "$bindir/pg_ctl" -D "$tmp/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$tmp" in /tmp/lumbra-pg.*) rm -rf "$tmp" ;; esac
  rm -f "$folder/connection" "$folder/pgpass" "$folder/datadir"
  ;;
*)
  echo "usage: $0 start|stop FOLDER" >&2
  exit 2
  ;;
esac
