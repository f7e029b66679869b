#!/usr/bin/env bash
# Runs the built plug-in in Ardour (Debian's ardour7-lua and ardour7-export, headless, on the
# dummy audio backend) in one format, LV2 or VST3: sessions with a stereo track and Pelmora on it
# are created, exported, reopened and exported again. Every export is a fresh load of the session
# from disk. Ardour runs with a private HOME and private plug-in search paths, so it neither sees
# nor touches the user's plug-ins and settings, and hosts the build's bundle.
set -uo pipefail
format="$1"; bundle="$2"; session_tool="$3"; bounces="$4"
here="$(cd "$(dirname "$0")" && pwd)"
lv2_uri="https://pelmora.audio/plugins/pelmora"
vst3_class="ABCDEF019182FAEB506C6D61506C6D31"
rate=48000
loads=3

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
    plugin_id="$vst3_class"
fi

ardour_lua() {
    ardour7-lua "$here/session.lua" "$@" >"$work/last.log" 2>&1 || fail "ardour7-lua $1 failed"
    grep -q "^latency 0$" "$work/last.log" || fail "Ardour reports a latency other than 0"
}

# Exports the session range as 32-bit float; the session is loaded afresh from disk.
ardour_export() {
    ardour7-export -b float -o "$2" "$work/$1" "$1" >"$work/last.log" 2>&1 && [ -s "$2" ] || fail "ardour7-export of $1 failed"
    "$bounces" bounded "$2" || fail "$1: the export is not finite and within 1"
}

# A new session with the test input on its track and Pelmora holding the document $2.
new_session() {
    ardour_lua create "$work/$1" "$1" "$format" "$plugin_id"
    "$session_tool" place-audio "$work/$1/$1.ardour" "$work/input.wav" || fail "cannot place the input in $1"
    "$session_tool" set-state "$work/$1/$1.ardour" "$2" || fail "cannot store the state in $1"
}

# A state document as the plug-in writes it: slots of the given types, each at 75 % with
# settings that floats hold exactly, Mix at $mix.
chain_document() {
    local mix="$1"; shift
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<Pelmora>'
    for s in 0 1 2 3; do echo "  <PARAM id=\"amt$s\" value=\"75.0\"/>"; done
    for s in 0 1 2 3; do echo "  <PARAM id=\"byp$s\" value=\"0.0\"/>"; done
    echo '  <PARAM id="bypass" value="0.0"/>'
    echo "  <PARAM id=\"mix\" value=\"$mix\"/>"
    echo '  <SLOTS pull="3" glock="0">'
    local settings=(0.25 0.5 0.75 0.125) k=0
    for type in "$@"; do
        echo "    <SLOT type=\"$type\" p0=\"${settings[k]}\" p1=\"${settings[(k + 1) % 4]}\" p2=\"${settings[(k + 2) % 4]}\" locked=\"0\"/>"
        k=$((k + 1))
    done
    echo '  </SLOTS>'
    echo '</Pelmora>'
}

"$bounces" make-input "$work/input.wav" || fail "cannot write the test input"

# Fixed chains that hold all nineteen types. Lo-Fi (18) and Glitch (17) draw fresh noise in
# every instance, so the chains that hold them are checked for state and sound bounds only.
chains=("1 2 3 4" "5 6 7 8" "9 10 11 12" "13 14 15 16" "19 11 5 2" "17 18 19 0")
for i in "${!chains[@]}"; do
    name="chain$i"
    chain_document 100.0 ${chains[i]} >"$work/$name.xml"
    new_session "$name" "$work/$name.xml"
    for load in $(seq "$loads"); do
        ardour_export "$name" "$work/$name-$load.wav"
        ardour_lua reopen "$work/$name" "$name"
        "$session_tool" check-state "$work/$name/$name.ardour" "$work/$name.xml" \
            || fail "$name: reopened $load times, the stored state is not the document it was given"
    done
    case " ${chains[i]} " in *" 17 "*|*" 18 "*) continue ;; esac
    for load in $(seq 2 "$loads"); do
        "$bounces" identical "$work/$name-1.wav" "$work/$name-$load.wav" \
            || fail "$name (types ${chains[i]}): export $load differs from the first"
    done
done

# Mix at 0, set through the host's own control, returns the input to the bit.
chain_document 100.0 ${chains[3]} >"$work/full.xml"
new_session dry "$work/full.xml"
ardour_lua mix0 "$work/dry" dry
chain_document 0.0 ${chains[3]} >"$work/dry.xml"
"$session_tool" check-state "$work/dry/dry.ardour" "$work/dry.xml" || fail "Mix 0 did not reach the stored state"
ardour_export dry "$work/dry.wav"
"$bounces" identical "$work/input.wav" "$work/dry.wav" || fail "Mix 0 does not give the input"

# Dense automation: Ardour splits its cycles at the events into blocks of many lengths.
new_session automated "$work/chain4.xml"
ardour_lua automate "$work/automated" automated 6
ardour_export automated "$work/automated-1.wav"
ardour_export automated "$work/automated-2.wav"
"$bounces" identical "$work/automated-1.wav" "$work/automated-2.wav" || fail "automated exports differ"
"$bounces" identical "$work/chain4-1.wav" "$work/automated-1.wav" >/dev/null 2>&1 && fail "the automation did not reach the plug-in"

echo "Ardour hosted the $format: ${#chains[@]} chains loaded $loads times each, Mix 0 dry, automation bounded"
