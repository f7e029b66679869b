#!/usr/bin/env bash
# The built LV2 bundle must be found by a real LV2 host library under its URI, with the ten
# parameters and their names.
set -euo pipefail
bundle="$(realpath "$1")"; uri="$2"

if ! command -v lv2info >/dev/null; then
    echo "SKIPPED: lv2info (Debian package lilv-utils) is not installed"
    exit 77
fi

# The system's LV2 vocabulary bundles too, so that lilv knows the plug-in classes.
info="$(LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2" lv2info "$uri")"
grep -q "Name: *Pelmora" <<<"$info" || { echo "lv2info did not find $uri"; echo "$info"; exit 1; }
grep -q "Type: .*AudioPort" <<<"$info" || { echo "no audio ports"; exit 1; }

labels=("Mix" "Bypass" "FX 1 Amount" "FX 1 Bypass" "FX 2 Amount" "FX 2 Bypass"
        "FX 3 Amount" "FX 3 Bypass" "FX 4 Amount" "FX 4 Bypass")
count="$(grep -c "a lv2:Parameter" "$bundle/dsp.ttl")"
[ "$count" -eq 10 ] || { echo "expected 10 parameters, found $count"; exit 1; }
for label in "${labels[@]}"; do
    grep -q "rdfs:label \"$label\"" "$bundle/dsp.ttl" || { echo "missing parameter \"$label\""; exit 1; }
done

# What hosts show about the plug-in: its class, a maintainer without empty links (an empty <>
# resolves to the ttl file itself), and a release version in the manifest, where LV2 wants it:
# minor version 0 and odd numbers mark development versions, which hosts should hide.
grep -q "Class: *Simulator Plugin" <<<"$info" || { echo "not listed as a simulator plug-in"; grep "Class:" <<<"$info"; exit 1; }
grep -q "Author Homepage: *https://" <<<"$info" || { echo "no homepage"; exit 1; }
if grep -q "<>" "$bundle"/*.ttl; then echo "empty links in the ttl:"; grep -n "<>" "$bundle"/*.ttl; exit 1; fi
minor="$(sed -n 's/^\tlv2:minorVersion \([0-9]*\) ;$/\1/p' "$bundle/manifest.ttl")"
micro="$(sed -n 's/^\tlv2:microVersion \([0-9]*\) ;$/\1/p' "$bundle/manifest.ttl")"
{ [ -n "$minor" ] && [ -n "$micro" ] && [ "$minor" -gt 0 ] && [ $((minor % 2)) -eq 0 ] && [ $((micro % 2)) -eq 0 ]; } \
    || { echo "manifest.ttl carries no release version (minor '$minor', micro '$micro')"; exit 1; }

# Hosts show a property as a switch only when its range is atom:Bool.
for label in "${labels[@]}"; do
    range="$(grep -A1 "rdfs:label \"$label\"" "$bundle/dsp.ttl" | sed -n 's/.*rdfs:range \(atom:[A-Za-z]*\).*/\1/p')"
    case "$label" in *Bypass) want="atom:Bool" ;; *) want="atom:Float" ;; esac
    [ "$range" = "$want" ] || { echo "\"$label\" has the range '$range', not $want"; exit 1; }
done
echo "LV2 bundle OK: $uri, version $minor.$micro, with ${#labels[@]} parameters"
