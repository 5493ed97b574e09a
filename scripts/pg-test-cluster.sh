#!/bin/bash
# A throwaway PostgreSQL cluster for the tests of the chart table's server
# back-end.
#
#   pg-test-cluster.sh start DIR   makes a cluster for DIR (a stale one of
#                                  DIR is stopped and thrown away first),
#                                  starts it listening on a Unix socket only,
#                                  and prints its libpq connection text
#                                  (host=SOCKETFOLDER port=... user=...
#                                  dbname=...), also kept in DIR/conninfo
#   pg-test-cluster.sh stop DIR    stops it and removes its files
#
# The cluster's data and socket live in a folder of its own under TMPDIR
# (named in DIR/cluster): the owner below must reach it whatever the
# folders above DIR allow, and a socket path holds at most 107 bytes.
#
# Where the server programs are not installed, start writes the reason to
# DIR/unavailable and ends with 0: the tests read it and fail in CI (CI=true)
# or skip elsewhere, so a missing server is never read as a passing suite.
#
# The server refuses to run as root; as root the cluster belongs to the
# unprivileged user VEXA_TEST_PG_USER (default nobody).
set -euo pipefail

bindir="${VEXA_TEST_PG_BINDIR:-/usr/lib/postgresql/15/bin}"
port=5432            # names the socket file only; nothing listens on TCP
role=vexa            # the cluster's superuser, trusted on the socket
database=postgres

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
command="$1"
dir="$2"
case "$command" in start|stop) ;; *) usage ;; esac

mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

owner=""
if [ "$(id -u)" -eq 0 ]; then
  owner="${VEXA_TEST_PG_USER:-nobody}"
fi

# Runs a server program as the cluster's owner.
as_owner() {
  if [ -n "$owner" ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$dir/cluster" ]; then
    local home
    home="$(cat "$dir/cluster")"
    if [ -f "$home/data/PG_VERSION" ] && [ -x "$bindir/pg_ctl" ] \
        && as_owner "$bindir/pg_ctl" -D "$home/data" status >/dev/null 2>&1; then
      as_owner "$bindir/pg_ctl" -D "$home/data" -m immediate -w stop >/dev/null
    fi
    case "$home" in */vexa-pgtest.*) rm -rf "$home" ;; esac
  fi
  rm -f "$dir/cluster" "$dir/conninfo" "$dir/unavailable"
}

if [ "$command" = stop ]; then
  stop_cluster
  exit 0
fi

stop_cluster

for program in initdb pg_ctl; do
  if [ ! -x "$bindir/$program" ]; then
    echo "PostgreSQL 15 server not installed: $bindir/$program missing (scripts/setup.sh installs it)" \
      | tee "$dir/unavailable" >&2
    exit 0
  fi
done

home="$(mktemp -d "${TMPDIR:-/tmp}/vexa-pgtest.XXXXXX")"
echo "$home" > "$dir/cluster"
data="$home/data"
socket="$home/socket"
if [ $(( ${#socket} + 16 )) -gt 107 ]; then
  echo "$socket: too long for a Unix socket path" >&2
  exit 1
fi
mkdir -m 0700 "$data"
mkdir -m 0755 "$socket"
if [ -n "$owner" ]; then
  chown "$owner" "$data" "$socket"
  chmod 0711 "$home"
fi

if ! as_owner "$bindir/initdb" -D "$data" -U "$role" --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$home/initdb.log" 2>&1; then
  cat "$home/initdb.log" >&2
  exit 1
fi

# The log goes where the owner can write it.
log="$socket/server.log"
if ! as_owner "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$socket' -p $port -c fsync=off" start >/dev/null; then
  cat "$log" >&2 || true
  exit 1
fi

conninfo="host=$socket port=$port user=$role dbname=$database"
echo "$conninfo" > "$dir/conninfo"
echo "$conninfo"
