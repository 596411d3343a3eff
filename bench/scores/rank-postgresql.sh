#!/usr/bin/env bash
# The rank of one entry among 10 million on PostgreSQL 15: a cluster of its own in a temporary
# folder (run as nobody when root), the service's schema, 10 million entries, then pgbench
# timing the service's own rank query for random entries of both boards.
# Usage: bench/scores/rank-postgresql.sh [BUILD_DIR] [ENTRIES] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
entries=${2:-10000000}
seconds=${3:-10}
bin=/usr/lib/postgresql/15/bin
work=$(mktemp -d /tmp/numora-pg-bench-XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then chown nobody "$work"; as=(runuser -u nobody --); fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cleanup() {
  "${as[@]}" "$bin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
"${as[@]}" "$bin/initdb" -D "$work/data" -A trust -U numora --no-sync >/dev/null
"${as[@]}" "$bin/pg_ctl" -D "$work/data" -l "$work/log" -w -o "-k $work -p $port -c listen_addresses=127.0.0.1" start >/dev/null
url="postgresql://numora@127.0.0.1:$port/postgres"
# The schema from the service itself.
"$build/src/scores/numora-scores" --listen 127.0.0.1:0 --db "$url" --workers 1 >"$work/ready" 2>/dev/null &
server=$!
until grep -q ready "$work/ready"; do sleep 0.1; done
kill "$server"; wait "$server" || true
psql() { "$bin/psql" -q -h 127.0.0.1 -p "$port" -U numora -d postgres "$@"; }
psql <<SQL
INSERT INTO players (token_hash, name, created_at) VALUES ('h', 'Bench', 't');
INSERT INTO games (id, player_id, seed, state, started_at) OVERRIDING SYSTEM VALUE
  SELECT i, 1, '1', 'accepted', 't' FROM generate_series(1, $entries) i;
INSERT INTO entries (game_id, player_id, score, highest, at, program, record)
  SELECT i, 1, greatest(0, (6000 + 2000 * sqrt(-2 * ln(random())) * cos(2 * pi() * random()))::bigint),
         6 + (random() * 6)::int, '2026-12-25T10:00:00Z', '0.1.0', '' FROM generate_series(1, $entries) i;
DELETE FROM value_counts; DELETE FROM bucket_counts; DELETE FROM coarse_counts;
INSERT INTO coarse_counts SELECT 0, score >> 6, COUNT(*) FROM entries GROUP BY score >> 6;
INSERT INTO coarse_counts SELECT 1, highest >> 6, COUNT(*) FROM entries GROUP BY highest >> 6;
INSERT INTO value_counts SELECT 0, score, COUNT(*) FROM entries GROUP BY score;
INSERT INTO value_counts SELECT 1, highest, COUNT(*) FROM entries GROUP BY highest;
INSERT INTO bucket_counts SELECT 0, score, game_id >> 12, COUNT(*) FROM entries GROUP BY score, game_id >> 12;
INSERT INTO bucket_counts SELECT 1, highest, game_id >> 12, COUNT(*) FROM entries GROUP BY highest, game_id >> 12;
VACUUM ANALYZE;
SQL
for col in score highest; do
  board=$([ $col = score ] && echo 0 || echo 1)
  cat >"$work/rank.sql" <<SQL
\set g random(1, $entries)
SELECT 1 + (SELECT COALESCE(SUM(n), 0) FROM coarse_counts WHERE board = $board AND vbucket > (e.$col >> 6))
  + (SELECT COALESCE(SUM(n), 0) FROM value_counts WHERE board = $board AND value > e.$col AND value < (((e.$col >> 6) + 1) << 6))
  + (SELECT COALESCE(SUM(n), 0) FROM bucket_counts WHERE board = $board AND value = e.$col AND bucket < (e.game_id >> 12))
  + (SELECT COUNT(*) FROM entries WHERE $col = e.$col AND game_id >= ((e.game_id >> 12) << 12) AND game_id < e.game_id)
  FROM entries e WHERE e.game_id = :g;
SQL
  echo "board $board ($col), $entries entries:"
  "$bin/pgbench" -n -M prepared -h 127.0.0.1 -p "$port" -U numora -c 1 -T "$seconds" -f "$work/rank.sql" postgres \
    | grep -E "latency average|tps"
done
