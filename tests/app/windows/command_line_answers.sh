#!/usr/bin/env bash
# The Windows program's answers to its command line, with standard output
# and error redirected (a pipe, a file): the Linux program's texts and exit
# statuses (--version and --help 0 on standard output, anything else the
# usage line on standard error and 2), and no dialogue read or written. The
# help's row naming the machine-wide settings file is left out: that path is
# each build's own.
#
#   command_line_answers.sh LINUX_BUILD_DIR WINDOWS_DOVRELT_EXE
set -euo pipefail
linux=$1
exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The answer the programs must not read comes from a file, not a pipe: a
# program that ends before a pipe's writer has written would leave the
# writer's SIGPIPE as the status of the command.
printf 'r:\n' >"$work/answer"
for argument in --version --help --bogus; do
  expected=0
  "$linux/dovrelt" "$argument" <"$work/answer" >"$work/linux.out" 2>"$work/linux.err" || expected=$?
  got=0
  wine "$exe" "$argument" <"$work/answer" 2>"$work/windows.err" | cat >"$work/windows.out" || true
  wine "$exe" "$argument" <"$work/answer" >"$work/windows-file.out" 2>/dev/null || got=$?
  if [ "$got" != "$expected" ]; then echo "$argument: exit status $got, Linux $expected"; status=1; fi
  for f in linux windows windows-file; do grep -v 'machine-wide settings (message' "$work/$f.out" >"$work/$f.txt" || true; done
  [ -s "$work/linux.txt" ] || [ "$argument" = --bogus ] || { echo "$argument: the Linux program said nothing"; status=1; }
  cmp -s "$work/linux.txt" "$work/windows.txt" || { echo "$argument: standard output (pipe) differs"; status=1; }
  cmp -s "$work/linux.txt" "$work/windows-file.txt" || { echo "$argument: standard output (file) differs"; status=1; }
  cmp -s "$work/linux.err" "$work/windows.err" || { echo "$argument: standard error differs"; status=1; }
done
[ $status -eq 0 ] && echo "--version, --help, --bogus: the Linux program's answers"
exit $status
