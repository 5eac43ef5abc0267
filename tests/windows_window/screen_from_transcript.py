#!/usr/bin/env python3
"""What the 80 x 24 console shows after a transcript of the plain stream.

Reads the transcript (UTF-8, as the Linux program writes it to a pipe) and
prints the screen as the window's copy command gives it: the last 24 rows,
trailing blanks removed, empty rows left out. The lines are laid out from
the text alone: CR LF ends a row, a row is full at 80 columns, a double-byte
character that would not fit in the last column moves to the next row.
"""
import sys

COLUMNS, ROWS = 80, 24


def width(ch):
    return len(ch.encode("shift_jis"))


def screen(text):
    rows = [""]
    column = 0
    for ch in text:
        if ch == "\r":
            continue
        if ch == "\n":
            rows.append("")
            column = 0
            continue
        w = width(ch)
        if column + w > COLUMNS:
            rows.append("")
            column = 0
        rows[-1] += ch
        column += w
        if column == COLUMNS:
            rows.append("")
            column = 0
    return rows[-ROWS:]


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    for row in screen(text):
        row = row.rstrip(" ")
        if row:
            print(row)


main()
