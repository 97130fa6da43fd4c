#!/usr/bin/env bash
# Makes the Debian package from the build and checks it as apt and a user meet it: its files,
# its texts against the metainfo, its Depends against the libraries the programs load,
# lintian; then installs it into the machine with apt-get, runs both programs from PATH,
# removes it with apt-get and checks that nothing of it is left. It changes the system, so it runs only as root (as CI does), and
# only where no pulsewell package is installed already; elsewhere it is skipped.
# Usage: check_package.sh BUILD_DIR VERSION
set -uo pipefail
build=$1 version=$2
skip() {
  echo "SKIPPED: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installs a package into the system: run as root (CI does)"
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || skip "needs apt-get and dpkg"
if dpkg-query -W -f='${Status}' pulsewell 2>/dev/null | grep -q 'installed'; then
  skip "a pulsewell package is installed already; this test leaves it alone"
fi
for file in /usr/bin/pulsewell /usr/bin/pulsewell-render /usr/lib/pulsewell; do
  [ -e "$file" ] && skip "$file exists outside the package manager; this test leaves it alone"
done

work=$(mktemp -d)
installed=0
cleanup() {
  # Whatever failed, the package does not stay on the machine.
  if [ "$installed" -eq 1 ] && dpkg-query -W -f='${Status}' pulsewell 2>/dev/null |
    grep -q 'installed'; then
    apt-get remove -y -qq -o DPkg::Lock::Timeout=300 pulsewell >/dev/null 2>&1 ||
      dpkg --remove pulsewell >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
apt_quietly() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
}

# The package apt is handed must be readable by apt's own user.
chmod 755 "$work"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$work/pulsewell_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb" >&2; exit 1; }

# Its files, exactly: the programs and the samples in one folder with links in /usr/bin, the
# rest where desktops, man, bash and readers look; compressed as Debian keeps them. The
# examples are every file of the source's examples/.
examples=$(cd "$(dirname "$0")/../../examples" && LC_ALL=C ls | sed 's|^|./usr/share/doc/pulsewell/examples/|')
expected=$(LC_ALL=C sort <<LIST
./usr/bin/pulsewell -> ../lib/pulsewell/pulsewell
./usr/bin/pulsewell-render -> ../lib/pulsewell/pulsewell-render
./usr/lib/pulsewell/chant.wav
./usr/lib/pulsewell/pulsewell
./usr/lib/pulsewell/pulsewell-render
./usr/lib/pulsewell/waterrunning.wav
./usr/share/applications/pulsewell.desktop
./usr/share/bash-completion/completions/pulsewell-render
./usr/share/doc/pulsewell/README.md
./usr/share/doc/pulsewell/changelog.gz
./usr/share/doc/pulsewell/copyright
$examples
./usr/share/icons/hicolor/128x128/apps/pulsewell.png
./usr/share/icons/hicolor/256x256/apps/pulsewell.png
./usr/share/icons/hicolor/48x48/apps/pulsewell.png
./usr/share/icons/hicolor/72x72/apps/pulsewell.png
./usr/share/man/man1/pulsewell-render.1.gz
./usr/share/man/man1/pulsewell.1.gz
./usr/share/metainfo/io.github.pulsewell.metainfo.xml
LIST
)
files=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{$1=$2=$3=$4=$5=""; sub(/^ +/, ""); print}' |
  LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package's files differ:
$(diff <(echo "$expected") <(echo "$files"))"
[ "$(dpkg-deb -f "$deb" Package Version Section)" = "Package: pulsewell
Version: $version
Section: sound" ] || fail "control: $(dpkg-deb -f "$deb" Package Version Section)"

# The texts apt shows are the software centre's: summary, homepage, developer and contact.
dpkg-deb -x "$deb" "$work/root"
metainfo=$work/root/usr/share/metainfo/io.github.pulsewell.metainfo.xml
field() { xmllint --xpath "normalize-space(//$1)" "$metainfo"; }
[ "$(dpkg-deb -f "$deb" Description | head -n 1)" = "$(field summary)" ] ||
  fail "the synopsis is not the metainfo's summary: $(dpkg-deb -f "$deb" Description | head -n 1)"
[ "$(dpkg-deb -f "$deb" Homepage)" = "$(field "url[@type='homepage']")" ] ||
  fail "Homepage $(dpkg-deb -f "$deb" Homepage) is not the metainfo's"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$(field developer_name) <$(field update_contact)>" ] ||
  fail "Maintainer $(dpkg-deb -f "$deb" Maintainer) is not the metainfo's developer"
grep -q "^ $(field 'description/p[1]' | cut -c1-40)" <(dpkg-deb -f "$deb" Description) ||
  fail "the long description does not start with the metainfo's"

# Depends: the three fonts, and for the rest exactly the packages that own the libraries the
# two programs load (worked out from the binaries, not typed by hand).
mapfile -t depends < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g')
owner() {
  local candidate
  for candidate in "$1" "/usr$1" "${1#/usr}"; do
    dpkg-query -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return
  done
  echo "nobody's:$1"
}
# The libraries a program names itself (NEEDED), where the loader finds them.
libraries=$(for program in pulsewell pulsewell-render; do
  binary=$work/root/usr/lib/pulsewell/$program
  for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    ldd "$binary" | awk -v soname="$soname" '$1 == soname && $2 == "=>" { print $3 }'
  done
done | sort -u)
owners=$(for library in $libraries; do owner "$library"; done | sort -u)
[ "$(printf '%s\n' "${depends[@]}" | grep -vx 'fonts-dejavu-core\|fonts-dejavu-extra\|fonts-liberation' |
  sort -u)" = "$owners" ] || fail "Depends '${depends[*]}' is not the libraries' packages: $owners"
for font in fonts-dejavu-core fonts-dejavu-extra fonts-liberation; do
  printf '%s\n' "${depends[@]}" | grep -qx "$font" || fail "Depends has no $font"
done

# Lintian: no error and no warning (its notes are printed for the record).
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
  verdict=$?
  notes=$(grep -v 'running with root privileges' "$work/lintian.log")
  [ "$verdict" -eq 0 ] || fail "lintian: $notes"
  [ -z "$notes" ] || echo "lintian: $notes"
else
  fail "no lintian (scripts/lib.sh installs it)"
fi

# Installed as a user does it; the libraries and fonts are there already, so apt has nothing
# to fetch.
installed=1
if ! apt_quietly install --no-install-recommends "$deb"; then
  echo "FAIL: apt-get install $deb" >&2
  exit 1
fi
[ "$(command -v pulsewell)" = /usr/bin/pulsewell ] || fail "PATH finds $(command -v pulsewell)"
got=$(pulsewell --version 2>&1)
[ "$got" = "pulsewell $version" ] || fail "pulsewell --version said '$got'"
# The nine built-ins, and no user presets from whoever runs the test.
got=$(XDG_CONFIG_HOME=$work/no-config pulsewell-render --list 2>&1)
[ "$(wc -l <<<"$got")" = 9 ] && grep -q 'Power Sleep (10m)' <<<"$got" ||
  fail "pulsewell-render --list said: $got"
# The man pages name the documentation where the package put it.
for page in pulsewell pulsewell-render; do
  [ "$(man -w "$page" 2>&1)" = "/usr/share/man/man1/$page.1.gz" ] ||
    fail "man -w $page: $(man -w "$page" 2>&1)"
  named=$(zcat "/usr/share/man/man1/$page.1.gz" | grep -o '/usr/share/doc/pulsewell/[^ ]*' | sort -u)
  [ -n "$named" ] || fail "$page.1 does not name /usr/share/doc/pulsewell"
  for path in $named; do
    [ -e "$path" ] || fail "$page.1 names $path, which is not there"
  done
done
mapfile -t owned < <(dpkg-query -L pulsewell)

apt_quietly remove pulsewell || fail "apt-get remove pulsewell"
installed=0
status=$(dpkg-query -W -f='${Status}' pulsewell 2>/dev/null)
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] ||
  fail "after the removal dpkg says: $status"
for path in "${owned[@]}"; do
  # Shared folders (/usr/share/man/man1) stay; the package's own go with its files.
  if [ -e "$path" ] || [ -L "$path" ]; then
    [ -d "$path" ] && [[ $path != */pulsewell && $path != */pulsewell/* ]] ||
      fail "left after the removal: $path"
  fi
done

[ "$failures" -eq 0 ] && echo "package $(basename "$deb") checked, installed and removed"
exit $((failures > 0))
