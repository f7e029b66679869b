#!/usr/bin/env bash
# What the window costs a user: the Standalone shown on a virtual X server (Xvfb), one window per
# tier, each left alone for a while and the CPU time its process and its message thread spend
# read from /proc. A benchmark, not a test: it prints figures and judges nothing.
#
#   bash bench/window-cpu.sh [--build DIR] [--seconds N] [--scale 1|2] [--audio] [N R SR SSR]
#
# Without --audio the window rests: no sound card, nothing plays, nothing moves but what the tier
# itself moves. With --audio a JACK server with its dummy back end keeps time, ALSA's JACK plug-in
# is the Standalone's sound card, and jack-play feeds it noise with tones, heard with the input
# unmuted: the analyser ring moves as it does with music. --scale 2 makes the display's scale 2
# (GNOME's scaling factor, read by JUCE). Needs a build configured with -DPELMORA_BENCH=ON (for
# pelmora-bench-window-state and pelmora-bench-signal) and what scripts/install-deps.sh installs.
set -euo pipefail

build=build
seconds=30
settle=5
scale=1
audio=0
tiers=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --audio) audio=1; shift ;;
    N|R|SR|SSR) tiers+=("$1"); shift ;;
    *) echo "window-cpu.sh: unknown argument $1" >&2; exit 1 ;;
  esac
done
[ ${#tiers[@]} -eq 0 ] && tiers=(N R SR SSR)
case "$scale" in 1|2) ;; *) echo "window-cpu.sh: --scale is 1 or 2" >&2; exit 1 ;; esac

build="$(cd "$build" && pwd)"
app="$build/Pelmora_artefacts/Release/Standalone/Pelmora"
state="$build/bench/pelmora-bench-window-state"
signal="$build/bench/lv2host/pelmora-bench-signal"
for f in "$app" "$state" "$signal"; do
  if [ ! -x "$f" ]; then
    echo "window-cpu.sh: $f is missing: configure with -DPELMORA_BENCH=ON and build first" >&2
    exit 1
  fi
done
needed=(xvfb-run xprop)
[ "$audio" = 1 ] && needed+=(jackd jack-play jack_lsp)
for tool in "${needed[@]}"; do
  command -v "$tool" > /dev/null || { echo "window-cpu.sh: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
[ "$audio" = 1 ] && "$signal" "$work/input.wav" $((seconds + settle + 30))

# One window of one tier on its own display, its own HOME (settings, ALSA, GNOME's settings)
# and, with audio, its own JACK server. Prints "process% message-thread%".
cat > "$work/one.sh" <<'EOF'
set -euo pipefail
app="$1" home="$2" seconds="$3" settle="$4" scale="$5" audio="$6" input="$7"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" GSETTINGS_BACKEND=keyfile
width=$((1280 * scale)) height=$((900 * scale))

# JUCE takes the display's scale from the work area a window manager publishes, with GNOME's
# scaling factor (or the screen's dots per inch where GNOME's settings are not installed).
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $width, $height"
if command -v gsettings > /dev/null; then
  gsettings set org.gnome.desktop.interface scaling-factor "$scale" 2> /dev/null || true
fi

pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; wait 2> /dev/null || true; }
trap stop EXIT

if [ "$audio" = 1 ]; then
  export JACK_DEFAULT_SERVER="pelmora-window-$$"
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$home/jackd.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
  jack-play "$input" > "$home/jack-play.log" 2>&1 &
  player=$!
  pids+=($player)
  for _ in $(seq 50); do jack_lsp | grep -q "jack-play-$player:out_2" && break; sleep 0.1; done
  cat > "$home/.asoundrc" <<ALSA
pcm.!default { type plug; slave.pcm "pelmorajack" }
pcm.pelmorajack {
  type jack
  playback_ports { 0 system:playback_1 1 system:playback_2 }
  capture_ports { 0 jack-play-$player:out_1 1 jack-play-$player:out_2 }
}
ALSA
fi

"$app" > "$home/app.log" 2>&1 &
pid=$!
pids+=($pid)
sleep "$settle"
ticks() { awk '{ sub (/^.*\) /, ""); print $12 + $13 }' "$1"; }   # utime + stime, after the name
p0=$(ticks /proc/$pid/stat) m0=$(ticks /proc/$pid/task/$pid/stat) t0=$(date +%s.%N)
sleep "$seconds"
p1=$(ticks /proc/$pid/stat) m1=$(ticks /proc/$pid/task/$pid/stat) t1=$(date +%s.%N)
awk -v p="$((p1 - p0))" -v m="$((m1 - m0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    'BEGIN { s = t1 - t0; printf "%.2f %.2f\n", 100 * p / hz / s, 100 * m / hz / s }'
EOF

echo "The Standalone for ${seconds} s per tier at scale ${scale}, $([ "$audio" = 1 ] && echo "with audio playing" || echo "at rest in silence")"
printf "%-5s %18s %22s\n" tier "process, % of a core" "message thread, % core"
for tier in "${tiers[@]}"; do
  home="$work/home-$tier"
  mkdir -p "$home/.config"
  "$state" "$home/.config/Pelmora.settings" "$tier" $([ "$audio" = 1 ] && echo --listen)
  read -r process message < <(xvfb-run -a -s "-screen 0 $((1280 * scale))x$((900 * scale))x24 -dpi $((96 * scale)) -noreset" \
                                bash "$work/one.sh" "$app" "$home" "$seconds" "$settle" "$scale" "$audio" "$work/input.wav")
  printf "%-5s %18s %22s\n" "$tier" "$process" "$message"
done
