#!/usr/bin/env bash
# Runs Pelmora's effect types and the closest Debian LV2 effects over the same 60 s stereo 48 kHz
# file (pink noise with gliding tones) in the same host (bench/lv2host), and prints Pelmora's
# cost against the fastest peer's in each category. The runs are interleaved: each round runs
# every plug-in once, and each plug-in's figure is its fastest round, so a machine that gets
# busier or quieter during the run shifts every plug-in alike and the ratios hold.
# Exits with 1 when one of Pelmora's own-DSP types (or the empty chain against a no-op) is
# slower than its limit; a benchmark, not a test. Installs nothing: missing peers are skipped.
#
#   bench/peers.sh [--build DIR] [--runs N] [--seconds S] [--list FILE] [--settings FILE]
#
# Needs a build configured with -DPELMORA_BENCH=ON (pelmora-lv2host, pelmora-bench-signal and
# the "Pelmora Bench" LV2 bundle). The peers are listed in bench/peers.list, the settings other
# than 0.5 that Pelmora's types are also timed at in bench/settings.list. `taskset -c N` in
# front pins the whole run to one core.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
runs=5
seconds=60
list="$here/peers.list"
settings_list="$here/settings.list"

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --list) list="$2"; shift 2 ;;
    --settings) settings_list="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 1 ;;
  esac
done

# Types whose DSP is Pelmora's own; the others run a JUCE class and are held to the bare class
# instead (`make bench`, JuceWrapperBench), so their rows here are for information.
own_dsp=" 3 4 9 11 12 13 15 16 17 18 19 "
own_limit=1.0
# The empty chain is the fixed cost of the whole plug-in (wrapper, four idle slots, mix, limit,
# analyser feed) against a plug-in that does next to nothing.
empty_limit=1.1

host="$build/bench/lv2host/pelmora-lv2host"
signal="$build/bench/lv2host/pelmora-bench-signal"
bundle="$build/bench/lv2plugin/PelmoraBench_artefacts/Release/LV2/Pelmora Bench.lv2"
pelmora_uri="https://pelmora.audio/plugins/pelmora-bench"
for f in "$host" "$signal" "$bundle/manifest.ttl"; do
  if [ ! -e "$f" ]; then
    echo "peers.sh: $f is missing: configure with -DPELMORA_BENCH=ON and build first" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$signal" "$work/input.wav" "$seconds"

strip() { sed 's/^ *//; s/ *$//'; }

# The jobs: "name|environment|arguments", Pelmora's rows first.
jobs=()
declare -A pel_settings types_of
pel_rows=()
add_pelmora() {   # type, settings "p0,p1,p2"
  local row="$1@$2"
  [ -n "${pel_settings[$row]+x}" ] && return 0
  pel_settings[$row]="$2"
  pel_rows+=("$row")
  jobs+=("pelmora $row|PELMORA_BENCH_TYPE=$1 PELMORA_BENCH_SETTINGS=$2|--bundle $bundle $pelmora_uri")
}

order=()
peer_uris=()
while IFS='|' read -r category ptypes uri settings; do
  category="$(echo "$category" | strip)"
  uri="$(echo "$uri" | tr -d ' ')"
  [ -z "$uri" ] && continue
  if [ -z "${types_of[$category]+x}" ]; then order+=("$category"); types_of[$category]="$ptypes"; fi
  for t in $ptypes; do add_pelmora "$t" "0.5,0.5,0.5"; done
  args=""
  for s in $settings; do args+=" --set $s"; done
  jobs+=("peer $category $uri||$args $uri")
  peer_uris+=("$category|$uri")
done < <(grep -v '^#' "$list")

if [ -f "$settings_list" ]; then
  while IFS='|' read -r t p why; do
    t="$(echo "$t" | strip)"; p="$(echo "$p" | tr -d ' ')"
    [ -n "$t" ] && add_pelmora "$t" "$p"
  done < <(grep -v '^#' "$settings_list")
fi

# One pass of a job; prints "seconds ns_per_frame" of the fastest of two passes over the file
# (the first warms the caches), or fails with the host's message in $work/err.
run_job() {
  local env="$1" args="$2"
  # The bundle path holds a space: it is passed as one argument.
  local -a argv
  if [[ "$args" == --bundle* ]]; then
    argv=(--bundle "$bundle" "$pelmora_uri")
  else
    read -r -a argv <<< "$args"
  fi
  env $env "$host" --runs 2 "${argv[@]}" "$work/input.wav" 2> "$work/err" \
    | sed -n 's/.*seconds=\([0-9.]*\) ns_per_frame=\([0-9.]*\).*/\1 \2/p'
  test "${PIPESTATUS[0]}" -eq 0
}

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "CPU: ${cpu:-unknown}, $(nproc) cores; ${seconds} s stereo at 48 kHz, blocks of 512, fastest of $runs interleaved rounds"
echo

declare -A best_s best_ns failed
for ((round = 1; round <= runs; ++round)); do
  for job in "${jobs[@]}"; do
    IFS='|' read -r name env args <<< "$job"
    [ -n "${failed[$name]+x}" ] && continue
    if ! out="$(run_job "$env" "$args")" || [ -z "$out" ]; then
      failed[$name]=1
      echo "skipped ${name#* }: $(grep -m1 'pelmora-lv2host' "$work/err" | sed 's|^pelmora-lv2host: ||')" >&2
      continue
    fi
    read -r s ns <<< "$out"
    if [ -z "${best_ns[$name]+x}" ] || awk -v a="$ns" -v b="${best_ns[$name]}" 'BEGIN { exit !(a < b) }'; then
      best_s[$name]="$s"; best_ns[$name]="$ns"
    fi
  done
done

# The fastest peer of each category.
declare -A fastest fastest_uri
for entry in "${peer_uris[@]}"; do
  IFS='|' read -r category uri <<< "$entry"
  name="peer $category $uri"
  [ -z "${best_ns[$name]+x}" ] && continue
  printf 'peer  %-15s %-58s %9s ns/frame\n' "$category" "$uri" "${best_ns[$name]}"
  if [ -z "${fastest[$category]+x}" ] || awk -v a="${best_ns[$name]}" -v b="${best_ns[${fastest[$category]}]}" 'BEGIN { exit !(a < b) }'; then
    fastest[$category]="$name"; fastest_uri[$category]="$uri"
  fi
done

echo
printf '%-15s %-22s %10s  %-58s %10s %7s %s\n' "category" "Pelmora type@settings" "Pelmora s" "fastest peer" "peer s" "ratio" "limit"
above=0
for category in "${order[@]}"; do
  for row in "${pel_rows[@]}"; do
    t="${row%@*}"
    [[ " ${types_of[$category]} " == *" $t "* ]] || continue
    name="pelmora $row"
    [ -z "${best_ns[$name]+x}" ] && continue
    if [ -z "${fastest[$category]+x}" ]; then
      printf '%-15s %-22s %10s  %-58s %10s %7s\n' "$category" "$row" "${best_s[$name]}" "(no peer ran)" "-" "-"
      continue
    fi
    peer="${fastest[$category]}"
    ratio="$(awk -v a="${best_ns[$name]}" -v b="${best_ns[$peer]}" 'BEGIN { printf "%.2f", a / b }')"
    limit="-"
    [ "$t" = 0 ] && limit="$empty_limit"
    [[ "$own_dsp" == *" $t "* ]] && limit="$own_limit"
    verdict=""
    if [ "$limit" != "-" ] && awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
      verdict=" ABOVE"; above=1
    fi
    printf '%-15s %-22s %10s  %-58s %10s %7s %s%s\n' "$category" "$row" "${best_s[$name]}" "${fastest_uri[$category]}" \
      "${best_s[$peer]}" "$ratio" "$limit" "$verdict"
  done
done

if [ "$above" != 0 ]; then
  echo
  echo "peers.sh: at least one row is above its limit" >&2
  exit 1
fi
