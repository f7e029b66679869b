#!/usr/bin/env bash
# lv2file (Debian lv2file), an offline LV2 file processor that offers no bounded block length,
# renders a file through the built bundle: the same length as the input, changed by the pulled
# chain, finite and within 1.
set -uo pipefail
uri="$1"; bounces="$2"

if ! command -v lv2file >/dev/null; then
    echo "SKIPPED: lv2file (Debian package lv2file) is not installed"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bounces" make-input "$work/in.wav" || { echo "cannot write the input"; exit 1; }
# Blocks of 1000, as lv2file promises its maximum; the plug-in prepares for that length.
if ! lv2file -b 1000 -i "$work/in.wav" -o "$work/out.wav" "$uri" >"$work/log" 2>&1; then
    echo "lv2file could not render through $uri:"; cat "$work/log"; exit 1
fi
"$bounces" bounded "$work/out.wav" || { echo "the render is not finite and within 1"; exit 1; }
"$bounces" changed "$work/in.wav" "$work/out.wav" || { echo "the render is not the input changed by the chain"; exit 1; }
echo "lv2file rendered $(basename "$work/in.wav") through $uri"
