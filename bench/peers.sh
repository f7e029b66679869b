#!/usr/bin/env bash
# Runs Pelmora's effect types and Debian LV2 effects of the same kinds over the same stereo 48 kHz
# file (pink noise with gliding tones, 60 s) in the same host (bench/lv2host), and prints each
# row's cost against the category's fastest peer and against the peer of closest function, then
# chains of four effects in one Pelmora against the same four peers in series in one host. The
# runs are interleaved: each round runs every job once, and each job's figure is its fastest
# round, so a machine that gets busier or quieter during the run shifts every job alike and the
# ratios hold. Exits with 1 when a row is above one of its targets, or a target's peer did not
# run; a benchmark, not a test. Installs nothing: missing peers are skipped.
#
#   bench/peers.sh [--build DIR] [--runs N] [--seconds S] [--list FILE] [--settings FILE]
#                  [--targets FILE] [--chains FILE]
#
# Needs a build configured with -DPELMORA_BENCH=ON (pelmora-lv2host, pelmora-bench-signal and
# the "Pelmora Bench" LV2 bundle). bench/peers.list names the peers and the closest one of each
# row, bench/settings.list the settings other than 0.5 that Pelmora's types are also timed at,
# bench/targets.list the limits and bench/chains.list the chains. `taskset -c N` in front pins
# the whole run to one core. The tables are Markdown.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../build"
runs=5
seconds=60
list="$here/peers.list"
settings_list="$here/settings.list"
targets_list="$here/targets.list"
chains_list="$here/chains.list"

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --list) list="$2"; shift 2 ;;
    --settings) settings_list="$2"; shift 2 ;;
    --targets) targets_list="$2"; shift 2 ;;
    --chains) chains_list="$2"; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

strip() { sed 's/^ *//; s/ *$//'; }
words() { tr -s ' ' | strip; }
# Lines of a list without comments and blank lines.
entries() { [ -f "$1" ] && grep -v -e '^#' -e '^[[:space:]]*$' "$1" || true; }
joined() { local IFS='|'; echo "$*" | sed 's/|/ → /g'; }
full_row() { [[ "$1" == *@* ]] && echo "$1" || echo "$1@0.5,0.5,0.5"; }

# Effect types' names from the render tool's catalogue, where it is built; numbers otherwise.
declare -A type_name=([0]="empty chain")
if [ -x "$build/tools/pelmora-render" ]; then
  while read -r t name; do type_name[$t]="$name"; done \
    < <("$build/tools/pelmora-render" --list-effects | sed 's/^ *\([0-9]*\)  *\(.*[^ ]\)  *[NRS]*$/\1 \2/')
fi
row_name() { echo "${type_name[${1%@*}]:-type} (${1%@*}) @ ${1#*@}"; }

# A short name for the tables: the package and the plug-in.
peer_name() {
  case "$1" in
    http://drobilla.net/plugins/mda/*) echo "mda ${1##*/}" ;;
    http://plugin.org.uk/swh-plugins/*) echo "swh ${1##*/}" ;;
    http://calf.sourceforge.net/plugins/*) echo "calf ${1##*/}" ;;
    http://lsp-plug.in/plugins/lv2/*) echo "lsp ${1##*/}" ;;
    http://gareus.org/oss/lv2/*) echo "x42 ${1##*/}" ;;
    urn:zamaudio:*) echo "zam ${1#urn:zamaudio:}" ;;
    urn:dragonfly:*) echo "dragonfly ${1#urn:dragonfly:}" ;;
    # Dragonfly's hall goes by its project's address.
    https://github.com/michaelwillis/dragonfly-reverb) echo "dragonfly hall" ;;
    *) echo "$1" ;;
  esac
}

# The jobs, in the order each round runs them. A job is a key into job_env and job_args; the
# arguments "pelmora" stand for Pelmora's bundle and URI (whose path may hold a space).
jobs=()
declare -A job_env job_args label
add_job() {   # key, environment, arguments
  [ -n "${job_args[$1]+x}" ] && return 0
  jobs+=("$1"); job_env[$1]="$2"; job_args[$1]="$3"
}
add_pelmora_row() {   # type@p0,p1,p2
  add_job "pelmora $1" "PELMORA_BENCH_TYPE=${1%@*} PELMORA_BENCH_SETTINGS=${1#*@}" pelmora
}

# Peers, categories and the closest peer of each category, type and row.
order=()
declare -A types_of category_of_type peers_of peer_key closest
while IFS='|' read -r category ptypes uri settings role; do
  category="$(echo "$category" | strip)"; ptypes="$(echo "$ptypes" | words)"
  uri="$(echo "$uri" | tr -d ' ')"; settings="$(echo "$settings" | words)"
  [ -z "$uri" ] && continue
  if [ -z "${types_of[$category]+x}" ]; then
    order+=("$category"); types_of[$category]="$ptypes"
    for t in $ptypes; do [ -n "${category_of_type[$t]+x}" ] || category_of_type[$t]="$category"; done
  fi
  key="peer $uri${settings:+ $settings}"
  args=""
  for s in $settings; do args+="--set $s "; done
  add_job "$key" "" "$args$uri"
  label[$key]="$(peer_name "$uri")${settings:+ ($settings)}"
  peers_of[$category]+="$key"$'\n'
  peer_key["$category|$uri"]="$key"
  for r in $role; do
    case "$r" in
      closest) closest["$category|"]="$key" ;;
      closest=*@*) closest["$category|${r#closest=}"]="$key" ;;
      closest=*) closest["$category|${r#closest=}"]="$key" ;;
      *) echo "peers.sh: unknown role $r in $list" >&2; exit 1 ;;
    esac
  done
done < <(entries "$list")

# Pelmora's rows: every listed type at 0.5, then at the settings of settings.list.
declare -A rows_of_type
for category in "${order[@]}"; do
  for t in ${types_of[$category]}; do rows_of_type[$t]="$t@0.5,0.5,0.5"; done
done
while IFS='|' read -r t p why; do
  t="$(echo "$t" | strip)"; p="$(echo "$p" | tr -d ' ')"
  [ -z "$t" ] && continue
  rows_of_type[$t]="${rows_of_type[$t]:-$t@0.5,0.5,0.5} $t@$p"
done < <(entries "$settings_list")
for t in $(printf '%s\n' "${!rows_of_type[@]}" | sort -n); do
  for row in ${rows_of_type[$t]}; do add_pelmora_row "$row"; done
done

# The closest peer of a row: the one named for the row, else for its type, else the category's.
closest_of() {   # category, type@settings
  local c="$1" row="$2"
  for k in "$c|$row" "$c|${row%@*}" "$c|"; do
    if [ -n "${closest[$k]+x}" ]; then echo "${closest[$k]}"; return 0; fi
  done
}

declare -A targets_of
while IFS='|' read -r category against limit; do
  category="$(echo "$category" | strip)"; against="$(echo "$against" | tr -d ' ')"; limit="$(echo "$limit" | tr -d ' ')"
  [ -z "$against" ] && continue
  if [ "$against" != fastest ] && [ -z "${peer_key[$category|$against]+x}" ]; then
    echo "peers.sh: the target $against of $category is not one of its peers in $list" >&2; exit 1
  fi
  targets_of[$category]+="$against $limit"$'\n'
done < <(entries "$targets_list")

# Chains: Pelmora's four slots against the rows' closest peers in series, and against their
# categories' fastest peers (known after the first round, so that chain runs from the second).
chains=()
declare -A chain_rows chain_full_rows chain_peers chain_limit
while IFS='|' read -r name rows limit; do
  name="$(echo "$name" | strip)"; rows="$(echo "$rows" | words)"; limit="$(echo "$limit" | tr -d ' ')"
  [ -z "$name" ] && continue
  types=() settings=() peer_args="" names=() slots=()
  for r in $rows; do
    slot="${type_name[${r%@*}]:-type ${r%@*}}"
    [[ "$r" == *@* ]] && slot+=" @ ${r#*@}"
    slots+=("$slot")
    r="$(full_row "$r")"; t="${r%@*}"
    key="$(closest_of "${category_of_type[$t]:-}" "$r")"
    if [ -z "$key" ]; then echo "peers.sh: chain $name: type $t has no closest peer in $list" >&2; exit 1; fi
    types+=("$t"); settings+=("${r#*@}"); peer_args+="${job_args[$key]} "; names+=("${label[$key]}")
    chain_full_rows[$name]+="$r "
  done
  chains+=("$name")
  chain_rows[$name]="$(joined "${slots[@]}")"; chain_limit[$name]="$limit"
  chain_peers[$name]="$(joined "${names[@]}")"
  add_job "pelmora chain $name" "PELMORA_BENCH_CHAIN=$(IFS=,; echo "${types[*]}") PELMORA_BENCH_SETTINGS=$(IFS=';'; echo "${settings[*]}")" pelmora
  add_job "peers chain $name" "" "$peer_args"
done < <(entries "$chains_list")

# The fastest peer of each category among those that ran so far.
declare -A fastest
find_fastest() {
  local category key
  for category in "${order[@]}"; do
    unset 'fastest[$category]'
    while read -r key; do
      [ -z "$key" ] || [ -z "${best[$key]+x}" ] && continue
      if [ -z "${fastest[$category]+x}" ] || awk -v a="${best[$key]}" -v b="${best[${fastest[$category]}]}" 'BEGIN { exit !(a < b) }'; then
        fastest[$category]="$key"
      fi
    done <<< "${peers_of[$category]}"
  done
}

add_fastest_chains() {
  local name r key args names
  for name in "${chains[@]}"; do
    args="" names=()
    for r in ${chain_full_rows[$name]}; do
      key="${fastest[${category_of_type[${r%@*}]:-}]:-}"
      [ -z "$key" ] && continue 2
      args+="${job_args[$key]} "; names+=("${label[$key]}")
    done
    label[fastest chain $name]="$(joined "${names[@]}")"
    add_job "fastest chain $name" "" "$args"
  done
}

# One job's fastest of two passes over the file (the first warms the caches), in ns per frame;
# fails with the host's message in $work/err.
run_job() {
  local env="$1" args="$2"
  local -a argv
  if [ "$args" = pelmora ]; then argv=(--bundle "$bundle" "$pelmora_uri"); else read -r -a argv <<< "$args"; fi
  env $env "$host" --runs 2 "${argv[@]}" "$work/input.wav" 2> "$work/err" \
    | sed -n 's/.* ns_per_frame=\([0-9.]*\).*/\1/p'
  test "${PIPESTATUS[0]}" -eq 0
}

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "CPU: ${cpu:-unknown}, $(nproc --all) cores (this run on $(nproc)), load average $(cut -d' ' -f1-3 /proc/loadavg); ${seconds} s stereo at 48 kHz, blocks of 512, fastest of $runs interleaved rounds; ns per stereo frame"
echo

declare -A best failed rounds_run
for ((round = 1; round <= runs + (${#chains[@]} > 0); ++round)); do
  if [ "$round" = 2 ]; then find_fastest; add_fastest_chains; fi
  for job in "${jobs[@]}"; do
    [ -n "${failed[$job]+x}" ] && continue
    [ "${rounds_run[$job]:-0}" -ge "$runs" ] && continue
    rounds_run[$job]=$(( ${rounds_run[$job]:-0} + 1 ))
    if ! ns="$(run_job "${job_env[$job]}" "${job_args[$job]}")" || [ -z "$ns" ]; then
      failed[$job]=1
      echo "skipped ${label[$job]:-$job}: $(grep -m1 'pelmora-lv2host' "$work/err" | sed 's|^pelmora-lv2host: ||')" >&2
      continue
    fi
    if [ -z "${best[$job]+x}" ] || awk -v a="$ns" -v b="${best[$job]}" 'BEGIN { exit !(a < b) }'; then
      best[$job]="$ns"
    fi
  done
done

ran() { [ -n "${best[$1]+x}" ]; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
above() { awk -v r="$1" -v l="$2" 'BEGIN { exit !(r > l) }'; }

# Every peer's own figure, and the fastest of each category over all rounds.
for category in "${order[@]}"; do
  while read -r key; do
    [ -z "$key" ] || ! ran "$key" && continue
    printf 'peer  %-15s %-58s %9s\n' "$category" "${label[$key]}" "${best[$key]}"
  done <<< "${peers_of[$category]}"
done
find_fastest
echo

status=0
# "ratio limit × peer" for each target of a category, the verdict in $verdict.
check_targets() {   # category, Pelmora's ns
  local category="$1" ns="$2" against limit key name r out=""
  verdict="ok"
  while read -r against limit; do
    [ -z "$against" ] && continue
    if [ "$against" = fastest ]; then
      key="${fastest[$category]:-}" name="fastest"
    else
      key="${peer_key[$category|$against]}" name="$(peer_name "$against")"
    fi
    if [ -z "$key" ] || ! ran "$key"; then
      out+="${out:+; }≤ $limit × $name: did not run"; verdict="UNCHECKED"; status=1
      continue
    fi
    r="$(ratio "$ns" "${best[$key]}")"
    if above "$r" "$limit"; then
      out+="${out:+; }$r > $limit × $name"; verdict="ABOVE"; status=1
    else
      out+="${out:+; }$r ≤ $limit × $name"
    fi
  done <<< "${targets_of[$category]:-}"
  [ -z "$out" ] && { out="-"; verdict="-"; }
  targets_text="$out"
}

echo "| category | Pelmora type @ settings | Pelmora | fastest peer | ns | ratio | closest peer | ns | ratio | targets | verdict |"
echo "|---|---|---:|---|---:|---:|---|---:|---:|---|---|"
declare -A printed
for category in "${order[@]}"; do
  for t in ${types_of[$category]}; do
    for row in ${rows_of_type[$t]}; do
      printed[$row]=1
      key="pelmora $row"
      if ! ran "$key"; then echo "| $category | $(row_name "$row") | did not run | | | | | | | | UNCHECKED |"; status=1; continue; fi
      ns="${best[$key]}"
      f="${fastest[$category]:-}" c="$(closest_of "$category" "$row")"
      fcells="(none ran) | - | -"; ccells="- | - | -"
      [ -n "$f" ] && fcells="${label[$f]} | ${best[$f]} | $(ratio "$ns" "${best[$f]}")"
      [ -n "$c" ] && ran "$c" && ccells="${label[$c]} | ${best[$c]} | $(ratio "$ns" "${best[$c]}")"
      [ -n "$c" ] && ! ran "$c" && ccells="${label[$c]} | did not run | -"
      check_targets "$category" "$ns"
      echo "| $category | $(row_name "$row") | $ns | $fcells | $ccells | $targets_text | $verdict |"
    done
  done
done
# Rows of types that no category lists: timed, with nothing to hold them to.
for t in $(printf '%s\n' "${!rows_of_type[@]}" | sort -n); do
  for row in ${rows_of_type[$t]}; do
    [ -n "${printed[$row]+x}" ] && continue
    ran "pelmora $row" && echo "| (no peer) | $(row_name "$row") | ${best[pelmora $row]} | - | - | - | - | - | - | - | - |"
  done
done

if [ ${#chains[@]} -gt 0 ]; then
  echo
  echo "| chain | Pelmora slots | Pelmora | closest peers in series | ns | ratio | fastest peers in series | ns | ratio | target | verdict |"
  echo "|---|---|---:|---|---:|---:|---|---:|---:|---|---|"
  for name in "${chains[@]}"; do
    p="pelmora chain $name" q="peers chain $name" f="fastest chain $name" limit="${chain_limit[$name]}"
    fcells="${label[$f]:-(not all ran)} | ${best[$f]:--} | -"
    ran "$p" && ran "$f" && fcells="${label[$f]} | ${best[$f]} | $(ratio "${best[$p]}" "${best[$f]}")"
    if ! ran "$p" || ! ran "$q"; then
      echo "| $name | ${chain_rows[$name]} | ${best[$p]:-did not run} | ${chain_peers[$name]} | ${best[$q]:-did not run} | - | $fcells | ≤ $limit × closest | UNCHECKED |"
      status=1; continue
    fi
    r="$(ratio "${best[$p]}" "${best[$q]}")" verdict="ok"
    if above "$r" "$limit"; then verdict="ABOVE"; status=1; fi
    echo "| $name | ${chain_rows[$name]} | ${best[$p]} | ${chain_peers[$name]} | ${best[$q]} | $r | $fcells | $r $( above "$r" "$limit" && echo ">" || echo "≤" ) $limit × closest | $verdict |"
  done
fi

if [ "$status" != 0 ]; then
  echo
  echo "peers.sh: at least one row is above a target or could not be checked" >&2
fi
exit "$status"
