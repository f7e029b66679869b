#!/usr/bin/env bash
# Runs the built LV2 plug-in in jalv, a real LV2 host, on a private dummy JACK server: a test
# phrase is played through it and recorded together with the input, and the recording is
# checked. Everything started here is stopped again by process id.
set -uo pipefail
lv2_dir="$(dirname "$1")"; uri="$2"; render="$3"; compare="$4"

for tool in jackd jalv jack-play jack-record jack_lsp jack_connect; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (Debian packages jalv, jackd2, jack-tools)"
        exit 77
    fi
done

work="$(mktemp -d)"
pids=()
cleanup() {
    # Clients first, the server last, each waited for, so that the server can unregister.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; tail -5 "$f"; done; exit 1; }

wait_for_port() {
    for _ in $(seq 100); do
        jack_lsp 2>/dev/null | grep -q "^$1\$" && return 0
        sleep 0.1
    done
    fail "port $1 never appeared"
}

# JACK keeps a registry of running servers in shared memory, and a server that died without
# unregistering keeps its place: after a handful of those no server starts ("Too many servers
# already active"). With no JACK server running at all, every entry is stale and is cleared.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* /dev/shm/jack-[0-9]* /dev/shm/jack_db-* 2>/dev/null
fi

export JACK_DEFAULT_SERVER="pelmora-test-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
wait_for_port system:playback_1

"$render" -q --seed 7 -o "$work/phrase.wav" || fail "could not render the test phrase"

# jalv reads commands on stdin; a fifo held open keeps it running.
mkfifo "$work/jalv.in"
sleep 600 >"$work/jalv.in" &
pids+=($!)
LV2_PATH="$lv2_dir" jalv -n pelmora -x "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
wait_for_port pelmora:audio_out_2

jack-record -n 4 -t 6 "$work/recording.wav" >"$work/record.log" 2>&1 &
record=$!
pids+=($record)
recorder=""
for _ in $(seq 100); do
    recorder="$(jack_lsp 2>/dev/null | grep -o '^jack-record-[0-9]*' | head -1)"
    [ -n "$recorder" ] && break
    sleep 0.1
done
[ -n "$recorder" ] || fail "jack-record did not start"
jack_connect pelmora:audio_out_1 "$recorder:in_3" && jack_connect pelmora:audio_out_2 "$recorder:in_4" \
    || fail "could not connect the recorder"

jack-play "$work/phrase.wav" >"$work/play.log" 2>&1 &
pids+=($!)
player=""
for _ in $(seq 100); do
    player="$(jack_lsp 2>/dev/null | grep -o '^jack-play-[0-9]*' | head -1)"
    [ -n "$player" ] && break
    sleep 0.1
done
[ -n "$player" ] || fail "jack-play did not start"
for ch in 1 2; do
    jack_connect "$player:out_$ch" "pelmora:audio_in_$ch" && jack_connect "$player:out_$ch" "$recorder:in_$ch" \
        || fail "could not connect the player"
done

wait "$record" || fail "jack-record failed"
"$compare" "$work/recording.wav" || fail "the recording is not right"

# A host shows a parameter at the value the plug-in last sent it. jalv's generic window asks for
# all of them (patch:Get) as it opens; its dump of the plug-in's messages must hold every one, and
# the mix of a new instance at 100.
if command -v jalv.gtk3 >/dev/null && command -v xvfb-run >/dev/null; then
    LV2_PATH="$lv2_dir" xvfb-run -a bash -c "timeout 6 jalv.gtk3 -g -d --jack-name pelmora-window -x $uri" \
        >"$work/window.log" 2>&1 </dev/null
    for id in mix bypass amt0 byp0 amt1 byp1 amt2 byp2 amt3 byp3; do
        grep -q "patch:property <$uri:$id>" "$work/window.log" || fail "the plug-in never sent the value of $id"
    done
    grep -A1 "patch:property <$uri:mix>" "$work/window.log" | grep -q 'patch:value "100.0"' \
        || fail "the mix of a new instance was not sent as 100"
    values="; parameter values sent"
else
    values="; parameter values not checked (jalv.gtk3 or xvfb-run missing)"
fi
echo "jalv ran $uri: recording checked$values"
