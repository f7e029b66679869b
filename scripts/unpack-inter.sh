#!/usr/bin/env bash
# Rebuilds resources/Inter-Regular.otf and resources/Inter-Bold.otf from the npm package
# inter-ui 4.0.2 (Inter 4.000). Only needed to refresh the committed fonts; the build uses the
# committed files and needs no network.
#
# Needs npm and Debian's python3-fonttools and python3-brotli. The woff2 files are decompressed
# into plain OpenType; no glyph, table or metric is changed.
set -euo pipefail

version=4.0.2
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && npm pack --silent "inter-ui@$version" > /dev/null && tar xzf "inter-ui-$version.tgz")

for style in Regular Bold; do
  /usr/bin/python3 - "$work/package/web/Inter-$style.woff2" "$root/resources/Inter-$style.otf" <<'PY'
import sys
from fontTools.ttLib import woff2
woff2.decompress(sys.argv[1], sys.argv[2])
PY
done

cp "$work/package/LICENSE.txt" "$root/resources/OFL.txt"
sha256sum "$work/package/web/Inter-Regular.woff2" "$work/package/web/Inter-Bold.woff2"
ls -l "$root/resources/Inter-Regular.otf" "$root/resources/Inter-Bold.otf"
