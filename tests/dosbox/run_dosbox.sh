#!/usr/bin/env bash
# Runs a DOS program in DOSBox and reports its exit code.
#
#   run_dosbox.sh --exe FILE [--workdir DIR] [--timeout SECONDS] [--expect N]
#                 [--conf KEY=VALUE]... [--before 'DOS LINE']...
#
# The program runs from a private copy of a folder mounted as C:. RUN.BAT
# records ERRORLEVEL in RC.TXT on that drive (DOSBox itself always exits 0).
# Prints "exit code N"; with --expect, exits 0 only when N matches.
# Every process it starts is ended when it returns.
set -euo pipefail

exe="" workdir="" timeout=30 expect="" confs=() before=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --exe) exe="$2"; shift 2 ;;
    --workdir) workdir="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --expect) expect="$2"; shift 2 ;;
    --conf) confs+=("$2"); shift 2 ;;
    --before) before+=("$2"); shift 2 ;;
    *) echo "run_dosbox.sh: unknown option: $1" >&2; exit 2 ;;
  esac
done
[[ -f "$exe" ]] || { echo "run_dosbox.sh: no such program: $exe" >&2; exit 2; }
command -v dosbox >/dev/null || { echo "run_dosbox.sh: dosbox is not installed" >&2; exit 2; }

own_workdir=0
if [[ -z "$workdir" ]]; then workdir=$(mktemp -d /tmp/dosbox.XXXXXX); own_workdir=1; fi
drive="$workdir/c"
mkdir -p "$drive" "$workdir/home"
name=$(basename "$exe" | tr '[:lower:]' '[:upper:]')
cp "$exe" "$drive/$name"
rm -f "$drive/RC.TXT"

{
  printf '@ECHO OFF\r\n'
  for line in "${before[@]}"; do printf '%s\r\n' "$line"; done
  printf '%s\r\n' "${name%.EXE}"
  for n in $(seq 0 255); do printf 'IF ERRORLEVEL %d SET RC=%d\r\n' "$n" "$n"; done
  printf 'ECHO RC=%%RC%% > RC.TXT\r\n'
} > "$drive/RUN.BAT"

conf="$workdir/dosbox.conf"
{
  printf '[sdl]\noutput=surface\nautolock=false\n'
  printf '[render]\nframeskip=0\nscaler=none\n'
  printf '[dosbox]\nmachine=vgaonly\n'
  printf '[cpu]\ncore=normal\ncputype=auto\ncycles=fixed 12000\n'
  printf '[mixer]\nnosound=true\n'
  printf '[speaker]\npcspeaker=false\n'
  for kv in "${confs[@]}"; do
    section=${kv%%.*}; rest=${kv#*.}
    printf '[%s]\n%s\n' "$section" "$rest"
  done
  printf '[autoexec]\nmount c "%s"\nc:\ncall RUN.BAT\nexit\n' "$drive"
} > "$conf"

cleanup() {
  [[ -n "${dosbox_pid:-}" ]] && kill "$dosbox_pid" 2>/dev/null || true
  [[ $own_workdir -eq 1 ]] && rm -rf "$workdir"
}
trap cleanup EXIT

: "${SDL_VIDEODRIVER:=dummy}"
HOME="$workdir/home" SDL_VIDEODRIVER="$SDL_VIDEODRIVER" SDL_AUDIODRIVER=dummy \
  dosbox -conf "$conf" -noconsole >"$workdir/dosbox.log" 2>&1 &
dosbox_pid=$!

deadline=$((SECONDS + timeout))
while kill -0 "$dosbox_pid" 2>/dev/null; do
  if (( SECONDS >= deadline )); then
    echo "run_dosbox.sh: $name did not end within ${timeout}s" >&2
    exit 124
  fi
  sleep 0.1
done
wait "$dosbox_pid" || true
dosbox_pid=""

if [[ ! -f "$drive/RC.TXT" ]]; then
  echo "run_dosbox.sh: no exit code recorded (see $workdir/dosbox.log)" >&2
  exit 1
fi
code=$(tr -dc '0-9' < "$drive/RC.TXT")
echo "exit code $code"
if [[ -n "$expect" && "$code" != "$expect" ]]; then
  echo "run_dosbox.sh: expected exit code $expect" >&2
  exit 1
fi
