// The POSIX backend of the file system. Every system call it makes goes
// through the `SystemCalls` table of posix_system_calls.hpp, so that a test
// can replace one entry (to force ENOSPC, EINTR, a short write or read, or to
// count calls) and put the real one back afterwards.
#pragma once

#include "platform/file_system.hpp"
#include "platform/posix/posix_system_calls.hpp"

namespace dovrelt {

// The backend. Beyond the interface's contract:
// - EINTR is retried by the seam for every call but close (Linux releases
//   the descriptor even when close is interrupted, so a retry could close a
//   descriptor opened meanwhile);
// - a write that stores fewer bytes than asked is continued with the rest;
//   the failure that stops it is reported, a write that stores nothing
//   without an error gives ENOSPC;
// - a component of a name that does not exist as spelt is looked for again
//   without regard to ASCII letter case, as Windows names are case-blind; an
//   exact spelling always wins, and among several case variants the one
//   first in byte order is taken;
// - sharing is enforced among the files this process holds open (by device
//   and inode), and a file held open cannot be deleted; other processes are
//   not asked.
FileSystem& PosixFileSystem();

}  // namespace dovrelt
