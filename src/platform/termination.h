// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the process on a request from outside it, for the little that
// must not outlive the process (the tablebase loader's private folder).
#pragma once

namespace platform {

// Has `cleanup` run, once, when the process is asked to end from outside:
// SIGTERM, SIGINT or SIGHUP on POSIX systems; Ctrl-C, Ctrl-Break, closing
// the console, logging off or shutting down on Windows. The process then
// ends as that request would have ended it. A request the process was set
// to ignore (or that another handler already serves) is left as it is.
// Only the first call counts. `cleanup` runs on a thread of its own while
// the others go on, so it takes the locks it needs.
void cleanUpOnTermination(void (*cleanup)());

}  // namespace platform
