#!/usr/bin/env bash
# The built LV2 bundle must be found by a real LV2 host library under its URI, with the ten
# parameters and their names.
set -euo pipefail
bundle="$1"
uri="https://pelmora.audio/plugins/pelmora"

if ! command -v lv2info >/dev/null; then
    echo "SKIPPED: lv2info (Debian package lilv-utils) is not installed"
    exit 77
fi

info="$(LV2_PATH="$(dirname "$bundle")" lv2info "$uri")"
grep -q "Name: *Pelmora" <<<"$info" || { echo "lv2info did not find $uri"; echo "$info"; exit 1; }
grep -q "Type: .*AudioPort" <<<"$info" || { echo "no audio ports"; exit 1; }

labels=("Mix" "Bypass" "FX 1 Amount" "FX 1 Bypass" "FX 2 Amount" "FX 2 Bypass"
        "FX 3 Amount" "FX 3 Bypass" "FX 4 Amount" "FX 4 Bypass")
count="$(grep -c "a lv2:Parameter" "$bundle/dsp.ttl")"
[ "$count" -eq 10 ] || { echo "expected 10 parameters, found $count"; exit 1; }
for label in "${labels[@]}"; do
    grep -q "rdfs:label \"$label\"" "$bundle/dsp.ttl" || { echo "missing parameter \"$label\""; exit 1; }
done
echo "LV2 bundle OK: $uri with ${#labels[@]} parameters"
