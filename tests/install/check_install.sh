#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a shell find there:
# the programs and their versions, the icons at each size, the desktop entry and metainfo
# (validated), the man pages (rendered without warnings, every option documented, naming the
# installed README), the bash completion (driven as bash drives it) and the documentation;
# then the uninstall the README gives.
# Usage: check_install.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every file is in the default component; naming it writes the list of installed files to
# install_manifest_Unspecified.txt and leaves a real install's install_manifest.txt alone.
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null ||
  { echo "FAIL: install" >&2; exit 1; }
export PATH="$prefix/bin:$PATH"
share=$prefix/share

for program in pulsewell pulsewell-render; do
  got=$("$program" --version 2>&1) && [ "$got" = "$program $version" ] ||
    fail "$program --version said '$got'"
done

# Each size is its own file of that size (the PNG header's width and height).
for size in 48 72 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/pulsewell.png
  if [ ! -f "$icon" ]; then
    fail "no icon at ${size}x${size}"
    continue
  fi
  header=($(od -An -tu1 -N24 "$icon"))
  width=$(((header[16] << 24) + (header[17] << 16) + (header[18] << 8) + header[19]))
  height=$(((header[20] << 24) + (header[21] << 16) + (header[22] << 8) + header[23]))
  [ "${header[1]}${header[2]}${header[3]}" = "807871" ] && [ "$width" = "$size" ] &&
    [ "$height" = "$size" ] || fail "icon ${size}x${size} is ${width}x${height}"
done

desktop=$share/applications/pulsewell.desktop
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'StartupNotify=false' "$desktop" || fail "StartupNotify is not false"
# The tree's check takes in that the file is named after the component's id, as software
# centres look it up.
metainfo=$share/metainfo/io.github.pulsewell.metainfo.xml
appstreamcli validate-tree --no-net --pedantic "$prefix" >/dev/null 2>&1 ||
  fail "appstreamcli: $(appstreamcli validate-tree --no-net --pedantic "$prefix" 2>&1)"
grep -q '<launchable type="desktop-id">pulsewell.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch pulsewell.desktop"

for page in pulsewell pulsewell-render; do
  file=$share/man/man1/$page.1
  [ -f "$file" ] || { fail "no man page $page.1"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  grep -q "Pulsewell $version" "$file" || fail "$page.1 does not carry version $version"
  # The README and the examples, where this install put them.
  named=$(grep -o "$share/doc/pulsewell/[^ ]*" "$file" | sort -u)
  [ -n "$named" ] || fail "$page.1 does not name $share/doc/pulsewell"
  for path in $named; do
    [ -e "$path" ] || fail "$page.1 names $path, which is not there"
  done
  # Both programs read the user's preset files.
  grep -q '^\.I ${XDG_CONFIG_HOME:\\-~/.config}/pulsewell/presets/\*\.toml$' "$file" ||
    fail "$page.1 does not name the preset folder in FILES"
done
# man finds the pages from PATH, as it will for a --prefix ~/.local install.
found=$(man -w pulsewell-render 2>&1)
[ "$found" = "$share/man/man1/pulsewell-render.1" ] || fail "man -w pulsewell-render: $found"
text=$(MANWIDTH=200 man -l "$share/man/man1/pulsewell-render.1" 2>/dev/null)
for option in $(pulsewell-render --help | grep -oE '^ +-[^ ]+' | tr ',' '\n' | tr -d ' '); do
  # An entry of OPTIONS starts with the option (after others: "-o, --output FILE").
  grep -qE -- "^ {7}(-[^ ]+, )*$option([ ,]|$)" <<<"$text" ||
    fail "pulsewell-render.1 has no entry for $option (tools/render/man/pulsewell-render.1.in)"
done

# Completion, as bash calls it: COMP_WORDS and COMP_CWORD in, COMPREPLY out.
completion=$share/bash-completion/completions/pulsewell-render
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
           _pulsewell_render; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
if [ ! -f "$completion" ]; then
  fail "no bash completion"
else
  [ "$(complete_words pulsewell-render dee)" = 'Deep\ Meditation\ \(30m\)' ] ||
    fail "completing 'dee': $(complete_words pulsewell-render dee)"
  [ "$(complete_words pulsewell-render "'power sleep (1")" = 'Power Sleep (10m)' ] ||
    fail "completing an opened quote: $(complete_words pulsewell-render "'power sleep (1")"
  [ "$(complete_words pulsewell-render --info "")" = "$(complete_words pulsewell-render "")" ] ||
    fail "--info does not complete the presets"
  presets=$(pulsewell-render --list | wc -l)
  [ "$(complete_words pulsewell-render "" | wc -l)" = "$presets" ] ||
    fail "completing '' gives $(complete_words pulsewell-render "" | wc -l) of $presets presets"
  options=$(complete_words pulsewell-render --)
  for option in --list --info --output --seed --volume --quiet --plot --version; do
    grep -qx -e "$option" <<<"$options" || fail "no completion of $option"
  done
  [ -z "$(complete_words pulsewell-render --volume "")" ] || fail "--volume completes something"
  # A user preset's name completes too, though its --list line ends with its file.
  mkdir -p "$prefix/config/pulsewell/presets"
  printf 'name = "My focus"\n[[segment]]\nseconds = 60\ncarrier = 200\nbeat = 8\n' \
    >"$prefix/config/pulsewell/presets/focus.toml"
  mine=$(XDG_CONFIG_HOME=$prefix/config complete_words pulsewell-render "my")
  [ "$mine" = 'My\ focus' ] || fail "completing a user preset: $mine"
  rm -r "$prefix/config"
fi

doc=$share/doc/pulsewell
cmp -s "$doc/README.md" "$source_dir/README.md" || fail "no README.md in $doc"
[ -f "$doc/copyright" ] || fail "no copyright file in $doc"
for example in "$source_dir"/examples/*; do
  cmp -s "$doc/examples/${example##*/}" "$example" || fail "no examples/${example##*/} in $doc"
done

xargs -rd '\n' rm -f -- <"$build/install_manifest_Unspecified.txt" &&
  rmdir "$prefix/lib/pulsewell" "$doc/examples" "$doc" || fail "uninstall"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "left after the uninstall: $left"

# A packager's staged install: the files land under DESTDIR, and the manifest names each where
# the package will put it, the links in bin/ too.
stage=$prefix/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --component Unspecified >/dev/null ||
  fail "staged install"
while IFS= read -r file; do
  [[ $file == /usr/* ]] && [ -e "$stage$file" ] || fail "staged manifest names $file"
done <"$build/install_manifest_Unspecified.txt"

[ "$failures" -eq 0 ] && echo "install checked in $prefix"
exit $((failures > 0))
