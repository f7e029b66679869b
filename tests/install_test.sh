#!/usr/bin/env bash
# `make install-built` and `make uninstall` as users run them, in a scratch HOME whose path holds
# spaces, quotes, a dollar sign and leading dashes, among files and folders of the user's: each
# install puts every file where the README says, a second install adds to the first, and
# uninstalling gives back the tree exactly as it was. Unusable folders are refused before anything
# is written. The user's own HOME is never touched.
set -euo pipefail
source_dir=$1 build_dir=$2 vst3_bundle=$3 lv2_bundle=$4
for built in "$build_dir/tools/pelmora-render" "$vst3_bundle" "$lv2_bundle"; do
  [ -e "$built" ] || { echo "skipped: $built is not built"; exit 77; }
done
man_page=$build_dir/tools/pelmora-render.1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log=$scratch/log
root=$scratch/root
# Nothing of the calling make, nor of an install the caller configured, reaches these runs.
unset PREFIX VST3_DIR LV2_DIR DESTDIR MAKEFLAGS MFLAGS MAKELEVEL MAKEOVERRIDES
export HOME="$root/-john doe's \"home\" \$1"
make_cmd=(make -s -C "$source_dir" BUILD_DIR="$build_dir")

fail() { echo "FAILED: $*"; exit 1; }

# What an unquoted "$root/-john doe..." would split off, and the user's own files and folders:
# beside the bundles, in PREFIX/bin, and a folder the install writes into that holds nothing.
user_file() { mkdir -p "$(dirname "$1")" && echo "the user's" > "$1"; }
prefix="$root/-opt/pel more \"q\" 'x' \$(y)"
vst3_dir="$root/-plug ins/vst3 \"v\""
lv2_dir="$root/-plug ins/lv2 'l'"
for f in "$root/-john/keep" "$HOME/.lv2/Other.lv2/manifest.ttl" "$HOME/.lv2/notes.txt" \
         "$HOME/.vst3/Other.vst3/Contents/x86_64-linux/Other.so" "$HOME/.local/bin/other-tool" \
         "$prefix/bin/other-tool" "$prefix/lib/lv2/Other.lv2/manifest.ttl" "$vst3_dir/Other.vst3/x" "$lv2_dir/Other.lv2/x"; do
  user_file "$f"
done
mkdir -p "$HOME/.local/share/man/man1"

snapshot() { (cd "$root" && find . -printf '%y %m %p\n' | sort && find . -type f -exec md5sum {} + | sort); }
source_listing() { ls -A "$source_dir"; }
source_before=$(source_listing)

check_installed() {
  local prefix=$1 vst3=$2 lv2=$3
  "$prefix/bin/pelmora-render" --version | grep -q '^pelmora-render ' || fail "no working tool in $prefix/bin"
  bash -c 'source "$1" && complete -p pelmora-render' _ "$prefix/share/bash-completion/completions/pelmora-render" > /dev/null \
    || fail "no completion under $prefix"
  if [ -f "$man_page" ]; then
    cmp -s "$man_page" "$prefix/share/man/man1/pelmora-render.1" || fail "no man page under $prefix"
  fi
  diff -r "$vst3_bundle" "$vst3/Pelmora.vst3" > /dev/null || fail "the VST3 is not in $vst3"
  diff -r "$lv2_bundle" "$lv2/Pelmora.lv2" > /dev/null || fail "the LV2 is not in $lv2"
}

# run_case NAME UNINSTALL-VARIABLES INSTALL...: each INSTALL is "variables;prefix;VST3 folder;LV2
# folder", variables separated by |. Every install is checked as it is made and again after the
# last; one uninstall must then restore the tree.
run_case() {
  local name=$1 uninstall_vars=$2 entry vars where
  shift 2
  local before
  before=$(snapshot)
  for entry in "$@"; do
    IFS=';' read -r vars where <<< "$entry"
    IFS='|' read -r -a vars <<< "$vars"
    "${make_cmd[@]}" install-built "${vars[@]}" > "$log" 2>&1 || { cat "$log"; fail "$name: install failed"; }
    IFS=';' read -r -a where <<< "$where"
    check_installed "${where[@]}"
  done
  for entry in "$@"; do
    IFS=';' read -r -a where <<< "${entry#*;}"
    check_installed "${where[@]}"
  done
  IFS='|' read -r -a vars <<< "$uninstall_vars"
  "${make_cmd[@]}" uninstall "${vars[@]}" > "$log" 2>&1 || { cat "$log"; fail "$name: uninstall failed"; }
  [ "$(snapshot)" = "$before" ] || { diff <(echo "$before") <(snapshot) || true; fail "$name: uninstalling did not restore the tree"; }
}

home=$HOME user_prefix=$HOME/.local
#        name                              uninstall      installs: variables;prefix;VST3 folder;LV2 folder
run_case "defaults, installed twice"       ""             ";$user_prefix;$home/.vst3;$home/.lv2" ";$user_prefix;$home/.vst3;$home/.lv2"
run_case "PREFIX"                          "PREFIX=$prefix" "PREFIX=$prefix;$prefix;$prefix/lib/vst3;$prefix/lib/lv2"
run_case "plug-in folders, then defaults"  ""             "VST3_DIR=$vst3_dir|LV2_DIR=$lv2_dir;$user_prefix;$vst3_dir;$lv2_dir" ";$user_prefix;$home/.vst3;$home/.lv2"

# refuse NAME COMMAND...: the command fails and leaves every file and folder as it was.
refuse() {
  local name=$1 before
  shift
  before=$(snapshot)
  if "$@" > "$log" 2>&1; then fail "$name: accepted"; fi
  [ "$(snapshot)" = "$before" ] || fail "$name: files changed"
}
refuse "a relative PREFIX with a leading dash" "${make_cmd[@]}" install-built PREFIX=-rf
refuse "uninstalling a relative PREFIX"        "${make_cmd[@]}" uninstall PREFIX=-rf
refuse "a relative LV2_DIR"                    "${make_cmd[@]}" install-built "LV2_DIR=plug ins"
refuse "no HOME and no PREFIX"                 env HOME= "${make_cmd[@]}" install-built
mkdir -p "$root/-dev/Pelmora.lv2" && user_file "$root/-dev/Pelmora.lv2/manifest.ttl"
ln -s "$root/-dev/Pelmora.lv2" "$HOME/.lv2/Pelmora.lv2"
refuse "an LV2 bundle folder that is a link"   "${make_cmd[@]}" install-built
rm "$HOME/.lv2/Pelmora.lv2"

# A folder the install created is kept while it holds a file the user put there since.
before=$(snapshot)
"${make_cmd[@]}" install-built > "$log" 2>&1 || { cat "$log"; fail "install failed"; }
completions=$HOME/.local/share/bash-completion/completions
user_file "$completions/other"
"${make_cmd[@]}" uninstall > "$log" 2>&1 || { cat "$log"; fail "uninstall failed"; }
[ -f "$completions/other" ] && [ ! -e "$completions/pelmora-render" ] || fail "the user's completion was removed, or Pelmora's kept"
rm "$completions/other" && rmdir "$completions" "$(dirname "$completions")"
[ "$(snapshot)" = "$before" ] || fail "uninstalling beside a file of the user's left something else"

# With nothing installed, uninstalling says so and succeeds.
"${make_cmd[@]}" uninstall > "$log" 2>&1 && grep -q "Nothing to uninstall" "$log" || fail "uninstalling nothing"
[ "$(snapshot)" = "$before" ] || fail "uninstalling nothing changed files"

[ "$(source_listing)" = "$source_before" ] || fail "files appeared in the source folder"
echo "install and uninstall: ok"
