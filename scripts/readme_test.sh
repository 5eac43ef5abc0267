#!/usr/bin/env bash
# Runs README.md's commands as written, from a fresh copy of the sources in
# a scratch home folder (the tracked files, as a clone has them):
#   1. the worked example of dovrelt-import: the build of both programs, the
#      import of a downloaded archive (a stand-in with a name of its own,
#      made by tests/readme/gsi_download.py) and the piped run, which must
#      end with status 0 and write the pair; once more, the same run must
#      stop with error 64 and show its text, with status 1;
#   2. the piped run on the sample CD;
#   3. the GDAL recipe of "Reading the output" on the sample run's pair: the
#      GeoPackage is on EPSG:4301, the first cell's polygon and h are those
#      of the .MIF and the .mid, every cell is there, and the JGD2011 copy
#      lies about 11.6" north and 11.6" west of it.
# Each command block follows a line "<!-- scripts/readme_test.sh: NAME -->";
# blocks of the same name (the English and the Japanese text) must be the
# same. Needs the importer's libraries, gdal-bin and Python 3.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${DOVRELT_JOBS:-$(nproc)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "readme test: $*" >&2; exit 1; }

# The block of the given name, without its indentation.
block() {
  python3 - "$root/README.md" "$1" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
marker = "<!-- scripts/readme_test.sh: %s -->" % sys.argv[2]
blocks = []
for i, line in enumerate(lines):
    if line.strip() != marker:
        continue
    j = i + 1
    while j < len(lines) and not lines[j].strip():
        j += 1
    indent = len(lines[j]) - len(lines[j].lstrip(" "))
    body = []
    while j < len(lines) and (not lines[j].strip() or len(lines[j]) - len(lines[j].lstrip(" ")) >= indent):
        body.append(lines[j][indent:])
        j += 1
    blocks.append("\n".join(body).strip("\n") + "\n")
if not blocks:
    sys.exit("no block " + sys.argv[2])
if any(b != blocks[0] for b in blocks):
    sys.exit("the blocks " + sys.argv[2] + " differ")
sys.stdout.write(blocks[0])
PY
}
worked=$(block "worked example") || fail "README.md: worked example"
sample=$(block "sample run") || fail "README.md: sample run"
gdal=$(block gdal) || fail "README.md: gdal"

export HOME=$tmp/home
mkdir -p "$HOME/dovrelt" "$HOME/gsi"
git ls-files --cached --others --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$HOME/dovrelt"
python3 tests/readme/gsi_download.py "$HOME/gsi/FG-GML-5339-45-DEM10B-20161001 (1).zip"
unset DOVRELT_DRIVES DOVRELT_MACHINE_ENVIRONMENT DOVRELT_USER_ENVIRONMENT DOVRELT_ERROR_RECORD XDG_CONFIG_HOME
unset DOVRELT_OUTPUT_BUFFER
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs  # the README's `cmake --build` has no -j

# 1. The worked example.
(cd "$HOME" && bash -euo pipefail -c "$worked") >"$tmp/worked.out" 2>&1 ||
  { tail -30 "$tmp/worked.out" >&2; fail "the worked example failed"; }
log=$HOME/gsi/gsi.log
grep -q '処理終了' "$log" || fail "the worked example's run did not come to its end: $(tail -5 "$log")"
for f in gsi.MIF gsi.mid; do
  [ "$(tail -c 1 "$HOME/gsi/$f" | od -An -tx1 | tr -d ' ')" = 1a ] || fail "no whole $f"
done
echo "readme test: worked example: $(grep -c '^Region' "$HOME/gsi/gsi.MIF") cells"
# The same run again: the pair exists, error 64 with its text.
status=0
(cd "$HOME/gsi" && bash -c "$(printf '%s\n' "$worked" | tail -1)") || status=$?
[ "$status" = 1 ] || fail "the second run ended with status $status, not 1"
grep -q 'エラー\[64\]' "$log" || fail "the second run shows no error 64: $(tail -3 "$log")"
grep -q 'ファイルがすでに存在します' "$log" || fail "the error report has no text: $(tail -3 "$log")"
echo "readme test: worked example run again: error 64 with its text, status 1"

# 2. The piped run on the sample CD, from the top of the tree.
(cd "$HOME/dovrelt" && bash -euo pipefail -c "$sample") || fail "the sample run failed"
[ -s "$HOME/dovrelt/runs/tokyo-piped.mid" ] || fail "the sample run wrote no runs/tokyo-piped.mid"
echo "readme test: sample run: runs/tokyo-piped.MIF and .mid"

# 3. The GDAL recipe on the pair of the suggested window, named tokyo.
runs=$HOME/dovrelt/runs
(cd "$HOME/dovrelt" && printf 'r:\n35.70\n35.60\n139.80\n139.65\ntokyo\n\n' | scripts/run.sh >/dev/null) ||
  fail "the run of the suggested window failed"
(cd "$runs" && bash -euo pipefail -c "$gdal") >"$tmp/gdal.out" 2>&1 || { cat "$tmp/gdal.out" >&2; fail "the GDAL recipe failed"; }
[ ! -s "$tmp/gdal.out" ] || { cat "$tmp/gdal.out" >&2; fail "the GDAL recipe warns"; }
python3 - "$runs" <<'PY' || fail "the GeoPackage is not the pair"
import math, re, sqlite3, struct, sys
runs = sys.argv[1]
mif = open(runs + "/tokyo.MIF", encoding="ascii", newline="").read().split("\r\n")
first = [tuple(float(v) for v in line.split()) for line in mif[15:20]]  # after the header, "Region  1", "  5"
rows = open(runs + "/tokyo.mid", encoding="ascii", newline="").read().split("\r\n")
h = float(rows[0].split(",")[0])

def layer(name):
    db = sqlite3.connect(runs + "/" + name)
    srs = db.execute("SELECT srs_id FROM gpkg_contents WHERE table_name = 'tokyo'").fetchone()[0]
    count = db.execute("SELECT count(*) FROM tokyo").fetchone()[0]
    blob, value = db.execute("SELECT geom, h FROM tokyo ORDER BY fid LIMIT 1").fetchone()
    # A GeoPackage geometry: the header (envelope by its flags), then WKB.
    flags = blob[3]
    envelope = {0: 0, 1: 32, 2: 48, 3: 48, 4: 64}[(flags >> 1) & 7]
    wkb = blob[8 + envelope:]
    order = "<" if wkb[0] == 1 else ">"
    kind, rings, points = struct.unpack(order + "III", wkb[1:13])
    assert kind == 3 and rings == 1, (kind, rings)
    ring = [struct.unpack(order + "dd", wkb[13 + 16 * i:29 + 16 * i]) for i in range(points)]
    return srs, count, ring, value

srs, count, ring, value = layer("tokyo.gpkg")
assert srs == 4301, srs
assert count == len(rows) - 1 and rows[-1] == "\x1a", count  # the 0x1A after the last row
assert len(ring) == 5 and all(math.isclose(a, b, abs_tol=1e-9) for p, q in zip(ring, first) for a, b in zip(p, q)), (ring, first)
assert value == h and value != int(value), (value, h)
srs, _, moved, _ = layer("tokyo-jgd2011.gpkg")
assert srs == 6668, srs
east, north = moved[0][0] - ring[0][0], moved[0][1] - ring[0][1]
assert -0.0040 < east < -0.0025 and 0.0025 < north < 0.0040, (east, north)
print("readme test: GDAL recipe: EPSG:4301, %d cells, the first at %s with h %s; JGD2011 %.1f\" north, %.1f\" west"
      % (count, ring[0], value, north * 3600, -east * 3600))
PY
