#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEEDS DIR SECONDS: a fresh corpus in DIR/corpus from the seeds, a
# run of SECONDS, any failing input kept in DIR/crashes. Exits non-zero on a finding.
set -euo pipefail
[[ $# -eq 4 ]] || { echo "usage: run_fuzzer.sh FUZZER SEEDS DIR SECONDS" >&2; exit 2; }
fuzzer=$1 seeds=$2 dir=$3 seconds=$4
rm -rf "$dir/corpus"
mkdir -p "$dir/corpus" "$dir/crashes"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -len_control=0 \
  -artifact_prefix="$dir/crashes/" "$dir/corpus" "$seeds"
