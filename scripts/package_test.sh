#!/usr/bin/env bash
# Checks what a user installs, from a normal build (default: build/):
#   1. `cmake --install` into a DESTDIR;
#   2. the Debian package, built with dpkg-buildpackage from a copy of the
#      sources (skipped, saying so, where dpkg-buildpackage is missing), and
#      lintian, which must report no error.
# Each installed program must answer --version with the project's version,
# show the path of its machine-wide settings in --help, have its man page, and
# run one piped dialogue that stops at an unknown drive (error 72) with the
# error's Japanese text from the installed message library, and exit status 1.
# The importer, where it was built, and in its own package dovrelt-import:
# --version, its man page, and one small GSI DEM XML file laid out as a sheet;
# the dovrelt package itself must not depend on GDAL or PROJ.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
version=$(sed -n 's/^project(Dovrelt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

# check_installed STAGE PREFIX SYSCONFDIR: the files staged under STAGE for
# the given installed locations.
check_installed() {
  local stage=$1 prefix=$2 sysconf=$3 what=$4
  local program="$stage$prefix/bin/dovrelt" settings="$stage$sysconf/dovrelt/environment"
  [ -x "$program" ] || fail "$what: no $prefix/bin/dovrelt"
  [ -f "$stage$prefix/lib/dovrelt/dovrelt-messages.so" ] || fail "$what: no message library"
  grep -qx "RuntimeFolder sz \"$prefix/lib/dovrelt/\"" "$settings" || fail "$what: $settings does not name $prefix/lib/dovrelt/"
  [ "$("$program" --version)" = "dovrelt $version" ] || fail "$what: --version is not $version"
  "$program" --help | grep -qE " $sysconf/dovrelt/environment( |\$)" || fail "$what: reads another settings file than $sysconf"
  local page
  page=$(ls "$stage$prefix"/share/man/man1/dovrelt.1* 2>/dev/null) || fail "$what: no man page"
  # Not a pipeline: grep ends at its first match, and zcat's SIGPIPE, when
  # it still writes then, would be the pipeline's status.
  grep -q "^\.TH DOVRELT 1 .*\"Dovrelt $version\"" <(zcat -f "$page") || fail "$what: man page not of version $version"

  # The staged settings name the staged folder; the program is told of them
  # as DESTDIR cannot tell it.
  local work="$tmp/run-$what"
  mkdir -p "$work/home"
  sed "s|\"$prefix/|\"$stage$prefix/|" "$settings" > "$work/environment"
  local status=0
  (cd "$work" && printf 'q:\n35.70\n35.60\n139.80\n139.65\nout\n\n' |
    env -u DOVRELT_DRIVES -u DOVRELT_USER_ENVIRONMENT -u DOVRELT_ERROR_RECORD \
      HOME="$work/home" XDG_CONFIG_HOME="$work/home" DOVRELT_MACHINE_ENVIRONMENT="$work/environment" \
      "$program" > "$work/transcript") || status=$?
  [ "$status" = 1 ] || fail "$what: the dialogue ended with status $status, not 1 (an error report)"
  grep -q 'エラー\[72\]' "$work/transcript" || fail "$what: no error report: $(cat "$work/transcript")"
  grep -q 'ドライブが正しくないか、準備ができていません' "$work/transcript" ||
    fail "$what: the error report has no text from the message library"
  grep -q "^RTL *sz *\"Dovrelt runtime $version\"" "$work/home/dovrelt/error-record" || fail "$what: RTL is not $version"
  echo "package test: $what: installed program runs, error text shown"
}

# check_importer STAGE PREFIX WHAT: the importer staged under STAGE.
check_importer() {
  local stage=$1 prefix=$2 what=$3
  local program="$stage$prefix/bin/dovrelt-import"
  [ -x "$program" ] || fail "$what: no $prefix/bin/dovrelt-import"
  [ "$("$program" --version)" = "dovrelt-import $version" ] || fail "$what: dovrelt-import --version is not $version"
  ls "$stage$prefix"/share/man/man1/dovrelt-import.1* >/dev/null 2>&1 || fail "$what: no dovrelt-import man page"
  local work="$tmp/import-$what"
  mkdir -p "$work"
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Dataset xmlns:gml="http://www.opengis.net/gml/3.2">\n'
    printf '<DEM><type>5mメッシュ（標高）</type><mesh>53394511</mesh><coverage><gml:boundedBy>'
    printf '<gml:Envelope srsName="fguuid:jgd2011.bl"><gml:lowerCorner>35.675 139.6875</gml:lowerCorner>'
    printf '<gml:upperCorner>35.683333333 139.7</gml:upperCorner></gml:Envelope></gml:boundedBy>'
    printf '<gml:gridDomain><gml:Grid><gml:limits><gml:GridEnvelope><gml:low>0 0</gml:low>'
    printf '<gml:high>224 149</gml:high></gml:GridEnvelope></gml:limits></gml:Grid></gml:gridDomain>'
    printf '<gml:rangeSet><gml:DataBlock><gml:tupleList>\n'
    for _ in $(seq 150); do printf '地表面,12.35\n%.0s' $(seq 225); done
    printf '</gml:tupleList></gml:DataBlock></gml:rangeSet><gml:coverageFunction><gml:GridFunction>'
    printf '<gml:sequenceRule order="+x-y">Linear</gml:sequenceRule><gml:startPoint>0 0</gml:startPoint>'
    printf '</gml:GridFunction></gml:coverageFunction></coverage></DEM></Dataset>\n'
  } > "$work/FG-GML-5339-45-11-DEM5A-20161001.xml"
  "$program" --keep-datum "$work/cd" "$work/FG-GML-5339-45-11-DEM5A-20161001.xml" 2> "$work/log" ||
    fail "$what: the importer failed: $(cat "$work/log")"
  grep -q '^533945,DEM5A 53394511' "$work/cd/zumei.csv" || fail "$what: the importer wrote no index record"
  grep -q ' 124  124' "$work/cd/data/5339/533945.mem" || fail "$what: 12.35 m is not 124 tenths in the sheet"
  echo "package test: $what: installed importer runs"
}

# 1. DESTDIR install from the build.
# The locations the build was configured for, as the build header has them.
info="$build/generated/build_info.hpp"
sysconf=$(sed -n 's|.*kMachineEnvironmentPath\[\] = "\(.*\)/dovrelt/environment";|\1|p' "$info")
prefix=$(sed -n 's|.*kInstalledLibraryFolder\[\] = "\(.*\)/lib/dovrelt/";|\1|p' "$info")
[ -n "$sysconf" ] && [ -n "$prefix" ] || fail "cannot read the installed locations from $info"
DESTDIR="$tmp/stage" cmake --install "$build" >/dev/null
check_installed "$tmp/stage" "$prefix" "$sysconf" destdir
if [ -x "$build/dovrelt-import" ]; then
  check_importer "$tmp/stage" "$prefix" destdir
else
  echo "package test: dovrelt-import not built: the installed importer is NOT checked" >&2
fi

# 2. The Debian package.
if ! command -v dpkg-buildpackage >/dev/null; then
  echo "package test: dpkg-buildpackage not found: the Debian package is NOT checked" >&2
  exit 0
fi
mkdir "$tmp/src" "$tmp/src/dovrelt"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$tmp/src/dovrelt"
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tmp/src/dovrelt"
fi
(cd "$tmp/src/dovrelt" && DEB_BUILD_OPTIONS="parallel=${DOVRELT_JOBS:-$(nproc)}" dpkg-buildpackage -us -uc -b > "$tmp/deb.log" 2>&1) ||
  { tail -40 "$tmp/deb.log" >&2; fail "dpkg-buildpackage failed"; }
deb=$(ls "$tmp"/src/dovrelt_"$version"_*.deb)
importdeb=$(ls "$tmp"/src/dovrelt-import_"$version"_*.deb 2>/dev/null) || fail "no dovrelt-import package was made"
dpkg-deb -f "$deb" Depends | grep -qiE 'gdal|libproj' &&
  fail "the dovrelt package depends on GDAL or PROJ: $(dpkg-deb -f "$deb" Depends)"
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" "$importdeb" > "$tmp/lintian.log" 2>&1 || true
  if grep -q '^E:' "$tmp/lintian.log"; then cat "$tmp/lintian.log" >&2; fail "lintian reports errors"; fi
else
  echo "package test: lintian not found: the package is NOT linted" >&2
fi
dpkg-deb -x "$deb" "$tmp/deb"
check_installed "$tmp/deb" /usr /etc deb
dpkg-deb -x "$importdeb" "$tmp/deb-import"
check_importer "$tmp/deb-import" /usr deb
