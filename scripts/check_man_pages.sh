#!/usr/bin/env bash
# Checks that the manual pages render cleanly: groff reports no warning
# (-ww), man -l formats them, and no rendered line spreads its words (a run
# of three or more blanks inside text, other than the one that ends at a
# list item's indent), which is how a badly built entry shows.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for page in docs/*.1; do
  warnings=$(groff -ww -z -man -Kutf8 -Tutf8 "$page" 2>&1) || true
  if [ -n "$warnings" ]; then
    echo "check_man_pages: $page: groff warns:"; echo "$warnings"; status=1
  fi
  if ! rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>&1 | col -bx); then
    echo "check_man_pages: $page: man -l fails"; status=1; continue
  fi
  spread=$(printf '%s\n' "$rendered" | sed '1d;$d' | python3 -c '
import re, sys
for number, line in enumerate(sys.stdin, 2):
    line = line.rstrip("\n")
    for gap in re.finditer(r"(?<=\S) {3,}(?=\S)", line):
        if gap.end() != 14:  # the text of a list item, after its tag
            print("%d: %s" % (number, line))
            break
')
  if [ -n "$spread" ]; then
    echo "check_man_pages: $page: words spread apart:"; echo "$spread"; status=1
  fi
done
[ $status = 0 ] && echo "check_man_pages: every page renders cleanly"
exit $status
