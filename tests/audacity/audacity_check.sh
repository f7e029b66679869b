#!/usr/bin/env bash
# A check by hand, not part of `make test`: Audacity 3.2 (Debian audacity, whose build hosts LV2
# only) under a virtual X server registers the built LV2 bundle as a valid effect, and applies it
# to a file through its scripting pipe (mod-script-pipe): the effect must change the audio and
# keep it finite and within 1. Audacity runs with a private HOME and sees only this bundle.
#
#   tests/audacity/audacity_check.sh BUILD/Pelmora_artefacts/Release/LV2/Pelmora.lv2 BUILD/tests/pelmora-bounces
#
# Why by hand: Audacity drops a command that arrives before it is ready, and tells no one when it
# is (the pipe opens long before); on its first start it scans plug-ins and its pipe does not
# answer at all. So the check starts it twice and waits a fixed time, and takes about a minute.
set -uo pipefail
bundle="$(realpath "$1")"; bounces="$2"
settle="${SETTLE:-10}"

# The plug-in's URI, from the bundle's manifest: the subject of its "a lv2:Plugin".
uri="$(awk '/^</ { subject = $1 } /a lv2:Plugin/ { gsub (/[<>]/, "", subject); print subject; exit }' "$bundle/manifest.ttl")"
[ -n "$uri" ] || { echo "FAILED: $bundle/manifest.ttl declares no plug-in"; exit 1; }

for tool in audacity xvfb-run flock; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing (Debian packages audacity, xvfb)"; exit 77; }
done
module=/usr/lib/audacity/modules/mod-script-pipe.so
[ -f "$module" ] || { echo "SKIPPED: no $module in this Audacity"; exit 77; }

work="$(mktemp -d)"
pidfile="$work/audacity.pid"
stop_audacity() {
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    rm -f "$pidfile"
    sleep 2
}
cleanup() { stop_audacity; [ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
# Only this bundle; the other plug-in kinds' folders empty, so that the scan is short. Audacity
# crashes at start-up when its working folder holds a folder named lv2.
export LV2_PATH="$work/plugins" LADSPA_PATH="$work/none" VST_PATH="$work/none" VST3_PATH="$work/none"
mkdir -p "$LV2_PATH" "$work/none" "$XDG_CONFIG_HOME/audacity" "$work/projects"
ln -s "$bundle" "$LV2_PATH/Pelmora.lv2"
cd "$work"

# The scripting module enabled from the first start (Audacity asks about a module whose file time
# it has not recorded), no welcome dialog, and projects in the private folder, so that no
# crash-recovery dialog from another run comes up: a dialog would hold every command.
cat >"$XDG_CONFIG_HOME/audacity/audacity.cfg" <<CFG
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
[Directories]
TempDir=$work/projects
[GUI]
ShowSplashScreen=0
CFG

"$bounces" make-input "$work/in.wav" || fail "cannot write the input"

# The pipes are named after the user alone, so runs of this check take turns.
exec 9>"/tmp/pelmora-audacity-pipe.lock"
flock -w 600 9 || fail "another run held the Audacity pipe for ten minutes"
to="/tmp/audacity_script_pipe.to.$(id -u)" from="/tmp/audacity_script_pipe.from.$(id -u)"

start_audacity() {
    rm -f "$to" "$from"
    xvfb-run -a bash -c 'echo $$ >"$1"; exec audacity >>"$2" 2>&1' _ "$pidfile" "$work/audacity.log" &
    for _ in $(seq 100); do [ -s "$pidfile" ] && return 0; sleep 0.1; done
    fail "Audacity did not start"
}

# First start: Audacity scans the plug-ins and records each as valid or not.
start_audacity
registry="$XDG_CONFIG_HOME/audacity/pluginregistry.cfg"
for _ in $(seq 1200); do grep -qxF "Path=$uri" "$registry" 2>/dev/null && break; sleep 0.1; done
sleep 1
stop_audacity
entry="$(grep -A8 -xF "Path=$uri" "$registry" 2>/dev/null)"
grep -q "^Valid=1" <<<"$entry" && grep -q "^Enabled=1" <<<"$entry" \
    || fail "Audacity did not register Pelmora as a valid, enabled effect: ${entry:-(not listed)}"

# Second start: the pipe.
start_audacity
for _ in $(seq 300); do [ -p "$to" ] && [ -p "$from" ] && break; sleep 0.1; done
[ -p "$to" ] && [ -p "$from" ] || fail "Audacity opened no scripting pipe within 30 s"
sleep "$settle"

# Both pipes stay open for the whole session, opened in the order Audacity opens its ends: it
# reads commands from the first, one per line, and answers each on the second, ending with a
# "BatchCommand finished" line and an empty one. Prints the answer; fails unless the command is
# reported done.
exec 3>"$to" 4<"$from"
send() {
    local line answer=""
    printf '%s\n' "$1" >&3
    while IFS= read -r -t 120 line <&4; do
        case "$line" in
            "BatchCommand finished: OK") read -r -t 5 line <&4; printf '%s' "$answer"; return 0 ;;
            "BatchCommand finished:"*) read -r -t 5 line <&4; printf '%s%s\n' "$answer" "$line"; return 1 ;;
        esac
        answer+="$line"$'\n'
    done
    printf '%s(no answer)\n' "$answer"
    return 1
}

send "GetInfo: Type=Commands Format=Brief" >"$work/commands.txt" || fail "Audacity did not list its commands (try SETTLE=20)"
grep -q '^ *"Pelmora" "Pelmora"' "$work/commands.txt" || fail "Audacity lists no effect Pelmora"
for command in "Import2: Filename=$work/in.wav" "SelectAll:" "Export2: Filename=$work/dry.wav NumChannels=2" \
               "Pelmora:" "Export2: Filename=$work/wet.wav NumChannels=2"; do
    send "$command" >"$work/answer.txt" || fail "Audacity: $command: $(cat "$work/answer.txt")"
done

"$bounces" bounded "$work/wet.wav" || fail "the applied effect is not finite and within 1"
"$bounces" changed "$work/dry.wav" "$work/wet.wav" || fail "applying Pelmora did not change the audio"
echo "Audacity 3.2 registered Pelmora as a valid effect and applied it to a 6 s stereo file: changed, finite, within 1"
