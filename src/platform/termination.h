// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the process on a request from outside it or on a fault, for the
// little that must not outlive the process (the tablebase loader's private
// folder).
#pragma once

#include <string>

namespace platform {

// Has `cleanup` run, once, when the process is asked to end from outside:
// SIGTERM, SIGINT or SIGHUP on POSIX systems; Ctrl-C, Ctrl-Break, closing
// the console, logging off or shutting down on Windows. The process then
// ends as that request would have ended it. A request the process was set
// to ignore (or that another handler already serves) is left as it is.
// Only the first call counts. `cleanup` runs on a thread of its own while
// the others go on, so it takes the locks it needs.
void cleanUpOnTermination(void (*cleanup)());

// Keeps `folder` (one of makePrivateFolder's, "" for none; each call
// replaces the last) to be removed with its entries when the process dies
// of what no ordinary code survives: a fault (SIGSEGV, SIGBUS) or a write
// to a closed output (SIGPIPE) on POSIX systems, an unhandled exception on
// Windows. The process then ends as it would have. The removal takes no
// lock and allocates nothing, so it works whatever the faulting thread
// holds. As with the requests above, a signal that the process ignores when
// this is called, or that another handler serves (a sanitizer's), is left as
// it is.
//
// A bus error at an address that a mapped file no longer covers (the file
// shrank under its mapping, which POSIX systems allow) is survived instead,
// and mappedFileShrank() is true from then on: inside readMappedFiles the
// call is abandoned; elsewhere the page reads as zeros. (Windows refuses to
// shorten a mapped file.)
void guardFolder(const std::string& folder);
// Runs `call(context)`, which reads files that another program may shorten
// or rewrite under their mapping: false when that made it fault (a bus
// error, or a bad address from what it read), and then it was abandoned at
// the faulting read, so it must hold nothing that matters at its reads (no
// lock, no allocation). Costs a saved context, no system call. Once
// guardFolder has been called.
bool readMappedFiles(void (*call)(void*), void* context);
// Removes the kept folder now, with no lock: for a termination request's
// cleanup, and for an exit from a thread that may hold any lock.
void removeGuardedFolder();
// Whether a mapped file has shrunk under its mapping since the process
// started: what is read from it is no longer what was checked.
bool mappedFileShrank();

}  // namespace platform
