// Drive letters of the user's Windows-style names, mapped to directories.
// A name such as "r:\zumei.csv" resolves through this per-user table: the
// letter stands for a directory of the file system. Letters are looked up
// without regard to case. A letter without an entry has no directory, which
// the file layer reports as an invalid drive.
//
// Where the table comes from, highest precedence first:
//   1. the environment variable DOVRELT_DRIVES: entries separated by ';' or
//      line ends, e.g. DOVRELT_DRIVES="r:/home/me/sample-cd;s:/media/cdrom";
//   2. the file "drives" in the user's configuration folder
//      ($XDG_CONFIG_HOME/dovrelt/drives, else ~/.config/dovrelt/drives): one
//      entry per line, blank lines and lines starting with '#' ignored.
// An entry is a letter, a colon and the directory (blanks around the
// directory ignored), e.g. "r: /media/cdrom". A directory starting with "~/"
// is under $HOME; a relative one is taken from the current directory when a
// name is resolved. Directories are written in the file system's encoding
// (UTF-8). Lines that are not entries are ignored.
#pragma once

#include <optional>
#include <string>

namespace dovrelt {

// The directory mapped to `letter` (A-Z or a-z), or none.
std::optional<std::string> DriveDirectory(char letter);

// The path of the per-user table file (it need not exist; empty when there
// is no configuration folder).
std::string DriveTableFilePath();

// The table is read once, at the first lookup; this forgets it so that the
// next lookup reads the environment and the file again.
void ReloadDriveTable();

}  // namespace dovrelt
