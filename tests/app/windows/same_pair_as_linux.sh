#!/usr/bin/env bash
# The Windows program under Wine and the Linux program, given the same
# dialogue on the same sample CD (the README's example run: 3 x 3 sheets
# around Tokyo, 32510 cells), write the same .MIF/.mid pair, byte for byte.
# The Windows program (of the window subsystem) runs twice: answers through
# a pipe and the transcript into a file, then answers from a file and the
# transcript through a pipe; both are the plain stream, with the Linux
# program's transcript and exit status.
#
#   same_pair_as_linux.sh LINUX_BUILD_DIR WINDOWS_DOVRELT_EXE
#
# Wine's drive r: is made to stand for the CD (a link in the prefix's
# dosdevices), as a Windows user would have the CD in drive r:; the Linux
# run gets r: from its drive table.
set -euo pipefail
linux=$1
exe=$2
: "${WINEPREFIX:?the Windows tests run in a prefix of their own}"
work=$(mktemp -d)
trap 'rm -f "$WINEPREFIX/dosdevices/r:"; rm -rf "$work"' EXIT
"$linux/make_sample_cd" "$work/cd" --preset tokyo >/dev/null
mkdir -p "$work/linux" "$work/windows" "$work/windows-file" "$work/config"
answers=$'r:\n35.70\n35.60\n139.80\n139.65\ntokyo\n\n'
printf '%s' "$answers" >"$work/answers.txt"

linux_status=0
(cd "$work/linux" && printf '%s' "$answers" |
  DOVRELT_DRIVES="r:$work/cd" XDG_CONFIG_HOME="$work/config" "$linux/dovrelt" >transcript.txt) || linux_status=$?
ln -sfn "$work/cd" "$WINEPREFIX/dosdevices/r:"
windows_status=0
(cd "$work/windows" && printf '%s' "$answers" | wine "$exe" >transcript.txt) || windows_status=$?
file_status=0
(cd "$work/windows-file" && wine "$exe" <"$work/answers.txt" | cat >transcript.txt; exit "${PIPESTATUS[0]}") ||
  file_status=$?

status=0
for side in windows windows-file; do
  for f in tokyo.MIF tokyo.mid; do
    if [ ! -s "$work/linux/$f" ]; then echo "the Linux run wrote no $f"; status=1; continue; fi
    if ! cmp "$work/linux/$f" "$work/$side/$f"; then echo "$side: $f differs"; status=1; fi
  done
done
# The work files are gone on every side, and the dialogue is the same.
for side in linux windows windows-file; do
  if ls "$work/$side"/tokyo.txt "$work/$side"/tokyo.tmp >/dev/null 2>&1; then echo "$side left work files"; status=1; fi
done
cmp "$work/linux/transcript.txt" "$work/windows/transcript.txt" || { echo "the transcripts differ"; status=1; }
cmp "$work/linux/transcript.txt" "$work/windows-file/transcript.txt" ||
  { echo "the transcripts differ (answers from a file)"; status=1; }
if [ "$windows_status" != "$linux_status" ] || [ "$file_status" != "$linux_status" ]; then
  echo "exit status: Linux $linux_status, Windows $windows_status (pipe) and $file_status (file)"
  status=1
fi
[ $status -eq 0 ] && echo "same pair: $(wc -c <"$work/linux/tokyo.MIF") + $(wc -c <"$work/linux/tokyo.mid") bytes"
exit $status
