#!/usr/bin/env bash
# A private PostgreSQL server for one test run: made in a folder of its own,
# reachable only on a Unix socket in that folder, trusted for local users,
# and removed when stopped. Run as root, the server runs as "postgres".
#   pg-test-server.sh start <folder> [durable]   prints nothing; the socket is <folder>
#   pg-test-server.sh start <folder> tls <port>  also on localhost:<port>, over TLS only, its
#                                       certificate (for "localhost") signed by <folder>/ca.crt;
#                                       <folder>/other-ca.crt signed nothing of it
#   pg-test-server.sh stop <folder>
#   pg-test-server.sh kill <folder>     stops it as a power cut would, data kept
#   pg-test-server.sh resume <folder>   starts it again on that data
# A durable server waits for the disk as a production one does (fsync and
# synchronous commit on), for the tests of what a crash leaves behind.
set -euo pipefail
action="$1"
dir="$2"
BIN="${PG_BIN:-/usr/lib/postgresql/15/bin}"

as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_server "$BIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
    as_server "$BIN/initdb" -A trust -U postgres -E UTF8 --locale=C.UTF-8 -D "$dir/data" >/dev/null
    if [ "${3:-}" = durable ]; then
      disk="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"
    else
      # A test server holds nothing worth keeping: no waiting for the disk.
      disk="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    fi
    listen="-c listen_addresses=''"
    if [ "${3:-}" = tls ]; then
      (
        cd "$dir"
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=module test CA" -keyout ca.key -out ca.crt 2>/dev/null
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=other CA" -keyout other-ca.key -out other-ca.crt 2>/dev/null
        openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
        printf 'subjectAltName=DNS:localhost\n' >server.ext
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext -out server.crt 2>/dev/null
        chmod 600 server.key
        if [ "$(id -u)" -eq 0 ]; then chown postgres server.key server.crt; fi
      )
      printf 'local all all trust\nhostssl all all 127.0.0.1/32 trust\nhostssl all all ::1/128 trust\n' >"$dir/data/pg_hba.conf"
      listen="-c listen_addresses=localhost -p $4 -c ssl=on -c ssl_cert_file=$dir/server.crt -c ssl_key_file=$dir/server.key"
    fi
    echo "-k $dir $listen $disk -c max_connections=200" >"$dir/options"
    as_server "$BIN/pg_ctl" -D "$dir/data" -w -l "$dir/log" -o "$(cat "$dir/options")" start >/dev/null
    ;;
  kill)
    as_server "$BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
  resume)
    as_server "$BIN/pg_ctl" -D "$dir/data" -w -l "$dir/log" -o "$(cat "$dir/options")" start >/dev/null
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_server "$BIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start <folder> [durable] | stop|kill|resume <folder>" >&2
    exit 2
    ;;
esac
