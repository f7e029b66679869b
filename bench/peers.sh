#!/usr/bin/env bash
# Runs every Pelmora effect type and the closest Debian LV2 effects over the same 60 s stereo
# 48 kHz file in the same host (bench/lv2host), and prints Pelmora's cost per frame against the
# fastest peer's in each category. Installs nothing: peers that are missing are skipped.
#
#   bench/peers.sh [--build DIR] [--runs N] [--seconds S] [--list FILE]
#
# Needs a build configured with -DPELMORA_BENCH=ON (pelmora-lv2host, pelmora-bench-signal and
# the "Pelmora Bench" LV2 bundle). The peers are listed in bench/peers.list.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
runs=5
seconds=60
list="$here/peers.list"

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --list) list="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "peers.sh: unknown argument $1" >&2; exit 1 ;;
  esac
done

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

# Prints the fastest run's ns per frame; fails (with the host's message on stderr) when the
# plug-in is missing or cannot run.
measure() {
  "$host" --runs "$runs" "$@" | sed -n 's/.*ns_per_frame=\([0-9.]*\).*/\1/p'
  test "${PIPESTATUS[0]}" -eq 0
}

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "CPU: ${cpu:-unknown}, $(nproc) cores; ${seconds} s stereo at 48 kHz, blocks of 512, fastest of $runs runs"
echo

# Pelmora: the empty chain first (the processor's fixed cost), then every type the list names.
types="0 $(grep -v '^#' "$list" | cut -d'|' -f2 | tr ' ' '\n' | grep -E '^[0-9]+$' | sort -nu | tr '\n' ' ')"
declare -A pel note
for t in $types; do
  pel[$t]="$(PELMORA_BENCH_TYPE=$t measure --bundle "$bundle" -o "$work/pelmora-$t.wav" "$pelmora_uri" "$work/input.wav")"
  note[$t]=""
  # A type whose output is the empty chain's is still a pass-through placeholder. The first
  # 0.1 s is not compared: the slot's fade-in from the dry signal rounds differently there.
  if [ "$t" != 0 ] && cmp -s -i 40000 "$work/pelmora-0.wav" "$work/pelmora-$t.wav"; then
    note[$t]=" (pass-through)"
  fi
  [ "$t" != 0 ] && rm -f "$work/pelmora-$t.wav"
done
rm -f "$work/pelmora-0.wav"

declare -A best best_uri types_of
order=()
while IFS='|' read -r category ptypes uri settings; do
  category="$(echo "$category" | sed 's/^ *//; s/ *$//')"
  uri="$(echo "$uri" | tr -d ' ')"
  [ -z "$uri" ] && continue
  args=()
  for s in $settings; do args+=(--set "$s"); done
  if ! cost="$(measure "${args[@]}" "$uri" "$work/input.wav" 2> "$work/err")" || [ -z "$cost" ]; then
    echo "skipped $uri: $(grep -m1 'pelmora-lv2host' "$work/err" | sed "s|^pelmora-lv2host: ||; s|^$uri: ||")" >&2
    continue
  fi
  printf 'peer  %-15s %-58s %9s ns/frame\n' "$category" "$uri" "$cost"
  if [ -z "${types_of[$category]+x}" ]; then order+=("$category"); types_of[$category]="$ptypes"; fi
  if [ -z "${best[$category]+x}" ] || awk -v a="$cost" -v b="${best[$category]}" 'BEGIN { exit !(a < b) }'; then
    best[$category]="$cost"; best_uri[$category]="$uri"
  fi
done < <(grep -v '^#' "$list")

echo
printf '%-15s %-22s %9s  %-58s %9s %7s\n' "category" "Pelmora type" "ns/frame" "fastest peer" "ns/frame" "ratio"
printf '%-15s %-22s %9s  %-58s %9s %7s\n' "(empty chain)" "0" "${pel[0]}" "-" "-" "-"
for category in "${order[@]}"; do
  for t in ${types_of[$category]}; do
    # A placeholder's cost is the chain's alone: no ratio to speak of.
    ratio="-"
    [ -z "${note[$t]}" ] && ratio="$(awk -v a="${pel[$t]}" -v b="${best[$category]}" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-15s %-22s %9s  %-58s %9s %7s\n' "$category" "$t${note[$t]}" "${pel[$t]}" "${best_uri[$category]}" \
      "${best[$category]}" "$ratio"
  done
done
