#!/usr/bin/env bash
# `make install-built` and `make uninstall` into a scratch HOME: the tool, its man page and
# completion under PREFIX (default ~/.local), the plug-ins in ~/.vst3 and ~/.lv2. The user's own
# HOME is never touched.
set -euo pipefail
source_dir=$1 build_dir=$2 build_type=$3
for built in "$build_dir/tools/pelmora-render" "$build_dir/tools/pelmora-render.1" \
             "$build_dir/Pelmora_artefacts/$build_type/VST3/Pelmora.vst3" "$build_dir/Pelmora_artefacts/$build_type/LV2/Pelmora.lv2"; do
  [ -e "$built" ] || { echo "skipped: $built is not built"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home
mkdir -p "$HOME"

installed=(.local/bin/pelmora-render .local/share/man/man1/pelmora-render.1
           .local/share/bash-completion/completions/pelmora-render
           .vst3/Pelmora.vst3 .lv2/Pelmora.lv2/manifest.ttl)

make -s -C "$source_dir" install-built BUILD_DIR="$build_dir" BUILD_TYPE="$build_type" > "$scratch/log"
for f in "${installed[@]}"; do
  [ -e "$HOME/$f" ] || { echo "not installed: ~/$f"; exit 1; }
done
"$HOME/.local/bin/pelmora-render" --version | grep -q '^pelmora-render ' || { echo "the installed tool does not run"; exit 1; }
grep -q 'pelmora-render' "$HOME/.local/share/man/man1/pelmora-render.1"
bash -c "source '$HOME/.local/share/bash-completion/completions/pelmora-render' && complete -p pelmora-render" > /dev/null

# Another PREFIX takes the tool; the plug-ins still go to the user's plug-in folders.
make -s -C "$source_dir" install-built BUILD_DIR="$build_dir" BUILD_TYPE="$build_type" PREFIX="$scratch/opt" > "$scratch/log"
[ -x "$scratch/opt/bin/pelmora-render" ] || { echo "PREFIX ignored"; exit 1; }

make -s -C "$source_dir" uninstall > "$scratch/log"
make -s -C "$source_dir" uninstall PREFIX="$scratch/opt" > "$scratch/log"
for f in "${installed[@]}" .vst3/Pelmora.vst3 .lv2/Pelmora.lv2; do
  [ ! -e "$HOME/$f" ] || { echo "left behind: ~/$f"; exit 1; }
done
[ ! -e "$scratch/opt/bin/pelmora-render" ] || { echo "left behind in PREFIX"; exit 1; }
echo "install and uninstall: ok"
