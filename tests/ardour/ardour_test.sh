#!/usr/bin/env bash
# Runs the built plug-in in Ardour (Debian's ardour7-lua and ardour7-export, headless, on the
# dummy audio backend) in one format, LV2 or VST3: sessions with a stereo track and Pelmora on it
# are created, exported, reopened and exported again. Every export is a fresh load of the session
# from disk. Ardour runs with a private HOME and private plug-in search paths, so it neither sees
# nor touches the user's plug-ins and settings, and hosts the build's bundle.
#
#   ardour_test.sh lv2|vst3 BUNDLE LV2_URI pelmora-ardour-session pelmora-bounces pelmora-render
set -uo pipefail
format="$1"; bundle="$2"; lv2_uri="$3"; session_tool="$4"; bounces="$5"; render="$6"
here="$(cd "$(dirname "$0")" && pwd)"
rate=48000
loads=3
# Ardour's export aborts now and then in its own export graph, with no plug-in loaded at all, or
# hangs waiting on itself: such an export is run again, up to this many times in all, each given
# this many seconds.
export_attempts=4
export_seconds=180

for tool in ardour7-lua ardour7-export; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is missing (Debian package ardour)"
        exit 77
    fi
done

work="$(mktemp -d)"
# KEEP=1 leaves the sessions and bounces in place for a look afterwards.
trap '[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"' EXIT
fail() { echo "FAILED ($format): $*"; [ -f "$work/last.log" ] && tail -20 "$work/last.log"; exit 1; }

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME"
export LADSPA_PATH="$work/none" VST_PATH="$work/none" LXVST_PATH="$work/none"
if [ "$format" = lv2 ]; then
    export LV2_PATH="$work/lv2"
    mkdir -p "$LV2_PATH"
    ln -s "$bundle" "$LV2_PATH/Pelmora.lv2"
    plugin_id="$lv2_uri"
else
    export LV2_PATH="$work/none"
    # Headless Ardour finds VST3 plug-ins only in its scan cache, which its scanner writes.
    mkdir -p "$HOME/.vst3"
    ln -s "$bundle" "$HOME/.vst3/Pelmora.vst3"
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Pelmora.vst3" >"$work/last.log" 2>&1 \
        || fail "Ardour's VST3 scanner refused the bundle"
    # The class id as the scanner read it from the bundle, which is how Ardour addresses it.
    plugin_id="$(sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$XDG_CACHE_HOME"/ardour7/vst/*.v3i 2>/dev/null | head -1)"
    [ -n "$plugin_id" ] || fail "Ardour's VST3 scanner recorded no class id for the bundle"
fi

ardour_lua() {
    ardour7-lua "$here/session.lua" "$@" >"$work/last.log" 2>&1 || fail "ardour7-lua $1 failed"
    grep -q "^latency 0$" "$work/last.log" || fail "Ardour reports a latency other than 0"
}

# Exports the session range as 32-bit float; the session is loaded afresh from disk. An export
# that Ardour ends by a signal or that outlasts its time is run again (and said so); one that
# Ardour itself reports as failed, or whose result fails a check, fails the test.
ardour_export() {
    local attempt status
    for attempt in $(seq "$export_attempts"); do
        rm -f "$2"
        timeout -k 10 "$export_seconds" ardour7-export -b float -o "$2" "$work/$1" "$1" >"$work/last.log" 2>&1
        status=$?
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            echo "ardour7-export of $1 hung for $export_seconds s (attempt $attempt of $export_attempts)"
        elif [ "$status" -gt 128 ]; then
            echo "ardour7-export of $1 died by signal $((status - 128)) (attempt $attempt of $export_attempts): $(grep -m1 -E 'free\(\)|corruption|munmap|invalid' "$work/last.log")"
        else
            break
        fi
    done
    [ "$status" -eq 0 ] && [ -s "$2" ] || fail "ardour7-export of $1 failed (status $status)"
    "$bounces" bounded "$2" || fail "$1: the export is not finite and within 1"
}

# A new session with the test input on its track and Pelmora holding the document $2.
new_session() {
    ardour_lua create "$work/$1" "$1" "$format" "$plugin_id"
    "$session_tool" place-audio "$work/$1/$1.ardour" "$work/input.wav" || fail "cannot place the input in $1"
    "$session_tool" set-state "$work/$1/$1.ardour" "$2" || fail "cannot store the state in $1"
}

"$bounces" make-input "$work/input.wav" || fail "cannot write the test input"

# A state document as the plug-in writes it, from the render tool: the chain $3 (effect names),
# each slot at 75 %, Mix at $2, the settings of the pull seeded by the chain's name; written to $1
# (a preset file, .brixel).
chain_document() {
    local out="$1" mix="$2" chain="$3"
    "$render" -q --seed "$(cksum <<<"$chain" | cut -d' ' -f1)" --chain "$chain" --mix "$mix" \
        --amount 1=75 --amount 2=75 --amount 3=75 --amount 4=75 --save-preset "$out" -o "$work/discard.wav" "$work/input.wav" \
        || fail "the render tool wrote no document for $chain"
}

# Fixed chains that hold all nineteen types. Lo-Fi and Glitch draw fresh noise in every
# instance, so the chains that hold them are checked for state and sound bounds only.
chains=("EQ, Compressor, Tremolo, Delay" "Room Reverb, Chorus, Phaser, Flanger" "Tape Delay, Plate Reverb, Distortion, Bitcrusher"
        "Ring Modulator, Hall Reverb, Reverse Delay, Pitch Shifter" "8-Bit, Distortion, Room Reverb, Compressor" "Glitch, Lo-Fi, 8-Bit, -")
for i in "${!chains[@]}"; do
    name="chain$i"
    chain_document "$work/$name.brixel" 100 "${chains[i]}"
    new_session "$name" "$work/$name.brixel"
    for load in $(seq "$loads"); do
        ardour_export "$name" "$work/$name-$load.wav"
        ardour_lua reopen "$work/$name" "$name"
        "$session_tool" check-state "$work/$name/$name.ardour" "$work/$name.brixel" \
            || fail "$name: reopened $load times, the stored state is not the document it was given"
    done
    case "${chains[i]}" in *Glitch*|*Lo-Fi*) continue ;; esac
    for load in $(seq 2 "$loads"); do
        "$bounces" identical "$work/$name-1.wav" "$work/$name-$load.wav" \
            || fail "$name (${chains[i]}): export $load differs from the first"
    done
done

# Mix at 0, set through the host's own control, returns the input to the bit.
chain_document "$work/full.brixel" 100 "${chains[3]}"
new_session dry "$work/full.brixel"
ardour_lua mix0 "$work/dry" dry
chain_document "$work/dry.brixel" 0 "${chains[3]}"
"$session_tool" check-state "$work/dry/dry.ardour" "$work/dry.brixel" || fail "Mix 0 did not reach the stored state"
ardour_export dry "$work/dry.wav"
"$bounces" identical "$work/input.wav" "$work/dry.wav" || fail "Mix 0 does not give the input"

# Dense automation. For an LV2, Ardour splits its cycles at the automation's points into blocks of
# many lengths, each starting with its value, so the two exports must agree to the bit. A VST3
# gets each cycle's points with their offsets, which JUCE's VST3 wrapper applies at the cycle's
# start; where the cycles fall against the session moves from export to export (Ardour's own
# timing: 768 or 752 samples of pre-roll were measured), so a VST3's automated exports can
# differ, and are checked for bounds only.
new_session automated "$work/chain4.brixel"
ardour_lua automate "$work/automated" automated 6
ardour_export automated "$work/automated-1.wav"
if [ "$format" = lv2 ]; then
    ardour_export automated "$work/automated-2.wav"
    "$bounces" identical "$work/automated-1.wav" "$work/automated-2.wav" || fail "automated exports differ"
fi
"$bounces" identical "$work/chain4-1.wav" "$work/automated-1.wav" >/dev/null 2>&1 && fail "the automation did not reach the plug-in"

echo "Ardour hosted the $format: ${#chains[@]} chains loaded $loads times each, Mix 0 dry, automation bounded"
