#!/usr/bin/env bash
# Board reads a second with keep-alive: wrk, 64 connections, against numora-scores on 127.0.0.1
# with a board of 100 000 entries. Usage: bench/scores/board-reads.sh [BUILD_DIR] [SECONDS]
# (SCORES_ARGS: more options for the service, e.g. "--threads 64").
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work"' EXIT
db="$work/scores.sqlite"
# The schema comes from the service itself; the entries are put straight in.
"$build/src/scores/numora-scores" --listen 127.0.0.1:0 --db "$db" --workers 1 >"$work/ready" 2>/dev/null &
server=$!
until grep -q ready "$work/ready"; do sleep 0.1; done
kill "$server"; wait "$server" || true
sqlite3 "$db" <<'SQL'
PRAGMA foreign_keys=OFF;
BEGIN;
INSERT INTO players (id, token_hash, name, created_at) VALUES (1, 'h', 'Bench Player', 't');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO entries (game_id, player_id, score, highest, at, program, record)
SELECT i, 1, abs(random() % 12000), 6 + abs(random() % 7), '2026-12-25T10:00:00Z', '0.1.0', '' FROM n;
COMMIT;
SQL
"$build/src/scores/numora-scores" --listen 127.0.0.1:0 --db "$db" --workers 1 ${SCORES_ARGS:-} >"$work/ready" 2>/dev/null &
server=$!
until grep -q ready "$work/ready"; do sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/ready")
echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
# The service's own CPU time per read: unlike the latency, it hardly depends on what else the
# machine runs (the p99 on a shared machine is mostly the time the threads wait for a core).
cpu() { awk '{print $14 + $15}' "/proc/$server/stat"; }
before=$(cpu)
wrk -t4 -c64 -d"${seconds}s" --latency "http://127.0.0.1:$port/api/v1/leaderboards/0?limit=10" | tee "$work/wrk"
after=$(cpu)
reads=$(sed -n 's/^ *\([0-9]*\) requests in.*/\1/p' "$work/wrk")
awk -v t=$((after - before)) -v n="$reads" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { printf "service CPU per read: %.1f us (%d reads)\n", t / hz * 1e6 / n, n }'
