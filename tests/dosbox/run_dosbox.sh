#!/usr/bin/env bash
# Runs a DOS program in DOSBox and reports its exit code.
#
#   run_dosbox.sh --exe FILE [--workdir DIR] [--timeout SECONDS] [--expect N]
#                 [--conf SECTION.KEY=VALUE]... [--machine NAME] [--cycles N]
#                 [--before 'DOS LINE']... [--args 'ARGUMENTS'] [--stdout FILE]
#                 [--helpers DIR] [--screen FILE] [--ivt-before FILE] [--ivt-after FILE]
#                 [--keys SCRIPT] [--shot MS:FILE.png]... [--video DIR] [--window]
#
# The program runs from a private copy of a folder mounted as C:. RUN.BAT runs the
# --before lines, then the program, and records ERRORLEVEL in RC.TXT on that drive
# (DOSBox itself always exits 0). Prints "exit code N"; with --expect, exits 0 only
# when N matches. Every process it starts is ended, by its id, before it returns.
#
#   --args TEXT        the program's command line
#   --stdout FILE      the program's output is redirected to a file on C: and copied here
#   --helpers DIR      folder with SAVESCR.COM, IVTSAVE.COM and WAITKEY.COM (needed by
#                      --screen, --ivt-* and --video)
#   --screen FILE      the text screen the program left: 4000 bytes of B800:0000, then
#                      the cursor column and row of page 0
#   --ivt-before FILE  the 1,024-byte interrupt vector table just before the program
#   --ivt-after FILE   ... and just after it
#   --keys SCRIPT      key steps, separated by ';' or new lines, timed in milliseconds
#                      from the moment the window title names the program:
#                        wait MS | press KEY | release KEY | tap KEY | hold KEY MS |
#                        shot FILE.png
#                      and, with --video, timed in emulated frames as the capture counts
#                      them (a loaded host slows DOSBox, not these):
#                        waitframes N | holdframes KEY N
#                      KEY: Down, Up (grey arrows), KP2, KP8 (keypad, by keycode),
#                      Escape, or any X key name. "@FILE" reads the script from FILE.
#   --shot MS:FILE     an X grab of the window MS milliseconds after the title names
#                      the program
#   --video DIR        every emulated frame of the run from DOSBox's own capture, decoded
#                      to DIR/frame_NNNNN.png (numbered from 0 across the capture files
#                      DOSBox starts at each change of picture size); DIR/segments.txt
#                      lists each file's first frame number and size
#   --window           a real window on $DISPLAY instead of a private X server
#
# Without keys, pictures or video the run needs no X server at all (SDL's dummy video).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
exe="" workdir="" timeout=30 expect="" confs=() before=() stdout_file="" helpers=""
args="" screen_file="" ivt_before="" ivt_after="" keys="" shots=() video="" window=0 cycles=12000
machine=vgaonly
die() { echo "run_dosbox.sh: $*" >&2; exit 2; }
while [[ $# -gt 0 ]]; do
  [[ $# -ge 2 || "$1" == --window ]] || die "option $1 needs a value"
  case "$1" in
    --exe) exe="$2"; shift 2 ;;
    --workdir) workdir="$2"; shift 2 ;;
    --timeout) timeout="$2"; shift 2 ;;
    --expect) expect="$2"; shift 2 ;;
    --conf) confs+=("$2"); shift 2 ;;
    --machine) machine="$2"; shift 2 ;;
    --cycles) cycles="$2"; shift 2 ;;
    --before) before+=("$2"); shift 2 ;;
    --args) args=" $2"; shift 2 ;;
    --stdout) stdout_file="$2"; shift 2 ;;
    --helpers) helpers="$2"; shift 2 ;;
    --screen) screen_file="$2"; shift 2 ;;
    --ivt-before) ivt_before="$2"; shift 2 ;;
    --ivt-after) ivt_after="$2"; shift 2 ;;
    --keys) keys="$2"; shift 2 ;;
    --shot) shots+=("$2"); shift 2 ;;
    --video) video="$2"; shift 2 ;;
    --window) window=1; shift ;;
    *) die "unknown option: $1" ;;
  esac
done
[[ -f "$exe" ]] || die "no such program: $exe"
[[ "$timeout" =~ ^[0-9]+$ ]] || die "--timeout wants whole seconds, not '$timeout'"
[[ "$cycles" =~ ^[0-9]+$ ]] || die "--cycles wants a number, not '$cycles'"
command -v dosbox >/dev/null || die "dosbox is not installed"
if [[ "$keys" == @* ]]; then
  [[ -f "${keys#@}" ]] || die "no such key script: ${keys#@}"
  keys=$(cat "${keys#@}")
fi
for shot in "${shots[@]}"; do
  [[ "$shot" =~ ^[0-9]+:.+ ]] || die "--shot wants MS:FILE.png, not '$shot'"
done
needed=()
[[ -n "$screen_file" ]] && needed+=(SAVESCR.COM)
[[ -n "$ivt_before$ivt_after" ]] && needed+=(IVTSAVE.COM)
[[ -n "$video" ]] && needed+=(WAITKEY.COM)
if [[ ${#needed[@]} -gt 0 ]]; then
  [[ -n "$helpers" ]] || die "--screen, --ivt-* and --video need --helpers DIR"
  for helper in "${needed[@]}"; do
    [[ -f "$helpers/$helper" ]] || die "no $helper in $helpers"
  done
fi
need_x=0
[[ -n "$keys" || ${#shots[@]} -gt 0 || -n "$video" ]] && need_x=1
if [[ $need_x -eq 1 || $window -eq 1 ]]; then
  for tool in xdotool import; do command -v $tool >/dev/null || die "$tool is not installed"; done
fi
[[ $window -eq 1 && -z "${DISPLAY:-}" ]] && die "--window needs DISPLAY"
[[ $need_x -eq 1 && $window -eq 0 ]] && { command -v Xvfb >/dev/null || die "Xvfb is not installed"; }
[[ -n "$video" ]] && { command -v xkbcomp >/dev/null || die "xkbcomp is not installed"; }

own_workdir=0
if [[ -z "$workdir" ]]; then workdir=$(mktemp -d /tmp/dosbox.XXXXXX); own_workdir=1; fi
drive="$workdir/c"
mkdir -p "$drive" "$workdir/home" "$workdir/capture"
name=$(basename "$exe" | tr '[:lower:]' '[:upper:]')
prog=${name%.*}
cp "$exe" "$drive/$name"
rm -f "$drive/RC.TXT" "$drive/OUT.TXT" "$drive/SCREEN.BIN" "$drive/IVT0.BIN" "$drive/IVT1.BIN"
for helper in "${needed[@]}"; do cp "$helpers/$helper" "$drive/"; done

# RUN.BAT: with ECHO OFF nothing but the program writes to the screen, so the helper
# that runs next finds the screen exactly as the program left it.
{
  printf '@ECHO OFF\r\n'
  # With video the program waits until the capture runs, so the file holds all of it.
  [[ -n "$video" ]] && printf 'WAITKEY\r\n'
  for line in "${before[@]}"; do printf '%s\r\n' "$line"; done
  [[ -n "$ivt_before" ]] && printf 'IVTSAVE IVT0.BIN\r\n'
  if [[ -n "$stdout_file" ]]; then printf '%s%s > OUT.TXT\r\n' "$prog" "$args"
  else printf '%s%s\r\n' "$prog" "$args"; fi
  for n in $(seq 0 255); do printf 'IF ERRORLEVEL %d SET RC=%d\r\n' "$n" "$n"; done
  [[ -n "$screen_file" ]] && printf 'SAVESCR SCREEN.BIN\r\n'
  [[ -n "$ivt_after" ]] && printf 'IVTSAVE IVT1.BIN\r\n'
  printf 'ECHO RC=%%RC%% > RC.TXT\r\n'
} > "$drive/RUN.BAT"

conf="$workdir/dosbox.conf"
{
  printf '[sdl]\noutput=surface\nautolock=false\nwindowresolution=original\n'
  printf '[render]\nframeskip=0\nscaler=none\naspect=false\n'
  printf '[dosbox]\nmachine=%s\ncaptures=%s\n' "$machine" "$workdir/capture"
  printf '[cpu]\ncore=normal\ncputype=auto\ncycles=fixed %s\n' "$cycles"
  printf '[mixer]\nnosound=true\n'
  printf '[speaker]\npcspeaker=false\n'
  for kv in "${confs[@]}"; do
    section=${kv%%.*}; rest=${kv#*.}
    printf '[%s]\n%s\n' "$section" "$rest"
  done
  printf '[autoexec]\nmount c "%s"\nc:\ncall RUN.BAT\nexit\n' "$drive"
} > "$conf"

# Background jobs get process groups of their own, so each can be ended with its
# children by its id alone.
set -m
xvfb_pid="" dosbox_pid="" keys_pid="" shots_pid=""
cleanup() {
  local pid
  for pid in "$keys_pid" "$shots_pid" "$dosbox_pid" "$xvfb_pid"; do
    [[ -n "$pid" ]] && kill -- -"$pid" 2>/dev/null || true
  done
  for pid in "$keys_pid" "$shots_pid" "$dosbox_pid" "$xvfb_pid"; do
    [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true
  done
  [[ $own_workdir -eq 1 ]] && rm -rf "$workdir"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM

deadline=$((SECONDS + timeout))
timed_out() { (( SECONDS >= deadline )); }

if [[ $window -eq 1 ]]; then
  video_driver=x11
elif [[ $need_x -eq 1 ]]; then
  video_driver=x11
  # -displayfd lets the server pick a free display number itself, so parallel runs
  # never collide. -noreset: without it the server resets when a client leaves and
  # DOSBox starts fail with "Couldn't open X11 display".
  exec {display_fd}>"$workdir/display"
  Xvfb -displayfd "$display_fd" -noreset -nolisten tcp -screen 0 800x600x24 \
    >"$workdir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec {display_fd}>&-
  until [[ -s "$workdir/display" ]]; do
    kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start (see $workdir/xvfb.log)"
    timed_out && die "Xvfb did not start within ${timeout}s"
    sleep 0.05
  done
  export DISPLAY=":$(tr -dc '0-9' < "$workdir/display")"
  # A held key is one press and one release, as on a PC's keyboard (DOSBox repeats it to
  # the guest itself). The server's own auto-repeat sends a release and a press for each
  # repeat, which SDL passes on as a real release when it is busy: the program then sees
  # the key let go for a frame or two.
  xset r off || die "xset could not turn the X server's key repeat off"
else
  video_driver=${SDL_VIDEODRIVER:-dummy}
fi

if [[ -n "$video" ]]; then
  # Xvfb's own keymap turns Ctrl+Alt+F5 into a switch of virtual terminal; the
  # capture hotkey needs a keymap without those actions.
  # The keysyms must go too: with Ctrl+Alt held, F5 is XF86Switch_VT_5, which DOSBox's
  # key mapper does not know.
  xkbcomp -xkb "$DISPLAY" "$workdir/keymap.xkb" 2>/dev/null
  sed -i -e 's/SwitchScreen([^)]*)/NoAction()/g' -e 's/XF86Switch_VT_\([0-9]*\)/F\1/g' \
    "$workdir/keymap.xkb"
  xtest_id=$(xinput list --id-only "Virtual core XTEST keyboard" 2>/dev/null || true)
  if [[ -n "$xtest_id" ]]; then
    xkbcomp -i "$xtest_id" "$workdir/keymap.xkb" "$DISPLAY" 2>/dev/null || true
  fi
  xkbcomp "$workdir/keymap.xkb" "$DISPLAY" 2>/dev/null || true
fi

HOME="$workdir/home" SDL_VIDEODRIVER="$video_driver" SDL_AUDIODRIVER=dummy \
  dosbox -conf "$conf" -noconsole >"$workdir/dosbox.log" 2>&1 &
dosbox_pid=$!

# X key for a script key name. Keypad keys go by keycode: by name xdotool would wrap
# them in Num Lock presses.
x_key() {
  case "$1" in
    KP2) echo 88 ;;
    KP8) echo 80 ;;
    Esc) echo Escape ;;
    *) echo "$1" ;;
  esac
}

window_id=""
find_window() {
  local id
  while :; do
    id=$(xdotool search --name '^DOSBox' 2>/dev/null | head -n 1 || true)
    [[ -n "$id" ]] && { window_id=$id; return 0; }
    kill -0 "$dosbox_pid" 2>/dev/null || return 1
    timed_out && return 1
    sleep 0.05
  done
}

# Waits until the window title matches a pattern; returns 1 when DOSBox ended first.
wait_for_title() {
  local title
  while :; do
    title=$(xdotool getwindowname "$window_id" 2>/dev/null || true)
    [[ "$title" =~ $1 ]] && return 0
    kill -0 "$dosbox_pid" 2>/dev/null || return 1
    timed_out && return 1
    sleep 0.01
  done
}
# The title names the program once DOSBox runs it.
wait_for_program() { wait_for_title "Program: +$prog\$"; }

grab() {
  if ! import -window "$window_id" "PNG24:$1" 2>>"$workdir/grab.log"; then
    echo "run_dosbox.sh: grab of $1 failed" >&2
  fi
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Waits for N more frames in DOSBox's video capture (only with --video).
wait_frames() {
  [[ -n "$video" ]] || { echo "run_dosbox.sh: frame steps need --video" >&2; return; }
  "$here/wait_frames.py" "$workdir/capture" "$1" "$timeout" || true
}

play_keys() {
  local start=$1 step word arg arg2 xk
  while IFS= read -r step; do
    step=${step#"${step%%[![:space:]]*}"}
    [[ -z "$step" || "$step" == \#* ]] && continue
    read -r word arg arg2 <<<"$step"
    case "$word" in
      wait) sleep "$(awk -v ms="$arg" 'BEGIN{printf "%.3f", ms/1000}')" ;;
      press) xdotool keydown "$(x_key "$arg")" ;;
      release) xdotool keyup "$(x_key "$arg")" ;;
      tap) xk=$(x_key "$arg"); xdotool keydown "$xk"; sleep 0.05; xdotool keyup "$xk" ;;
      hold)
        xk=$(x_key "$arg"); xdotool keydown "$xk"
        sleep "$(awk -v ms="$arg2" 'BEGIN{printf "%.3f", ms/1000}')"
        xdotool keyup "$xk" ;;
      waitframes) wait_frames "$arg" ;;
      holdframes)
        xk=$(x_key "$arg"); xdotool keydown "$xk"
        wait_frames "$arg2"
        xdotool keyup "$xk" ;;
      shot) grab "$arg" ;;
      *) echo "run_dosbox.sh: unknown key step: $step" >&2 ;;
    esac
    echo "$(( $(now_ms) - start )) $step" >>"$workdir/keys.log"
  done < <(tr ';' '\n' <<<"$keys")
}

take_shots() {
  local start=$1 shot ms file
  while IFS= read -r shot; do
    ms=${shot%%:*}; file=${shot#*:}
    while (( $(now_ms) - start < ms )); do sleep 0.002; done
    grab "$file"
    echo "$(( $(now_ms) - start )) $file" >>"$workdir/shots.log"
  done < <(printf '%s\n' "${shots[@]}" | sort -n -t: -k1,1)
}

if [[ $need_x -eq 1 ]]; then
  find_window || { echo "run_dosbox.sh: no DOSBox window appeared (see $workdir/dosbox.log)" >&2; exit 1; }
  # Without a window manager the window gets the keyboard only when told so.
  xdotool windowfocus --sync "$window_id" 2>/dev/null || xdotool windowfocus "$window_id" || true
  if [[ -n "$video" ]]; then
    # A hotkey sent before DOSBox's key mapper is up is lost: send it again until a
    # capture file appears (RUN.BAT's PAUSE keeps the program from starting meanwhile).
    wait_for_title 'Program: +WAITKEY$' || true
    sent=0
    until compgen -G "$workdir/capture/*.avi" >/dev/null; do
      kill -0 "$dosbox_pid" 2>/dev/null || break
      timed_out && die "the video capture did not start within ${timeout}s"
      if (( sent % 50 == 0 )); then xdotool key ctrl+alt+F5; fi
      sent=$((sent + 1))
      sleep 0.02
    done
    xdotool key space   # ends WAITKEY in RUN.BAT
  fi
  if wait_for_program; then
    start=$(now_ms)
    if [[ -n "$keys" ]]; then play_keys "$start" & keys_pid=$!; fi
    if [[ ${#shots[@]} -gt 0 ]]; then take_shots "$start" & shots_pid=$!; fi
  fi
fi

while kill -0 "$dosbox_pid" 2>/dev/null; do
  if timed_out; then
    echo "run_dosbox.sh: $name did not end within ${timeout}s" >&2
    exit 124
  fi
  sleep 0.05
done
wait "$dosbox_pid" || true
dosbox_pid=""

copy_result() {  # drive file, destination, what it is
  if [[ -f "$drive/$1" ]]; then cp "$drive/$1" "$2"
  else echo "run_dosbox.sh: no $3 was written ($1)" >&2; fi
}
[[ -n "$stdout_file" ]] && copy_result OUT.TXT "$stdout_file" "program output"
[[ -n "$screen_file" ]] && copy_result SCREEN.BIN "$screen_file" "screen"
[[ -n "$ivt_before" ]] && copy_result IVT0.BIN "$ivt_before" "vector table"
[[ -n "$ivt_after" ]] && copy_result IVT1.BIN "$ivt_after" "vector table"
if [[ -n "$video" ]]; then
  mkdir -p "$video"
  rm -f "$video"/frame_*.png "$video/segments.txt"
  first=0
  # DOSBox names each file after the program running when it starts; its log gives
  # their order.
  avis=$(sed -n 's/^Capturing Video to //p' "$workdir/dosbox.log" | tr -d '\r')
  [[ -n "$avis" ]] || echo "run_dosbox.sh: no video was captured" >&2
  for avi in $avis; do
    [[ -f "$avi" ]] || { echo "run_dosbox.sh: capture file $avi is missing" >&2; continue; }
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
      -of csv=s=x:p=0 "$avi" 2>/dev/null || true)
    ffmpeg -v error -nostdin -i "$avi" -fps_mode passthrough -start_number "$first" \
      "$video/frame_%05d.png" 2>>"$workdir/ffmpeg.log" || echo "run_dosbox.sh: ffmpeg failed on $avi" >&2
    count=0
    while [[ -f "$(printf '%s/frame_%05d.png' "$video" $((first + count)))" ]]; do count=$((count + 1)); done
    echo "$first $count $size $(basename "$avi")" >>"$video/segments.txt"
    first=$((first + count))
  done
fi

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
exit 0
