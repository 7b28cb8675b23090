#pragma once

// Writes a backtrace of the calling thread to "stacktrace.log" in the application
// folder and to the log; with screenOutput also to standard output.
void dump_backtrace(bool screenOutput);

// The same for a signal handler: async-signal-safe. Frames keep their raw names and
// every line goes out with write(2); the caller holds the log's handler lock
// (Logger::HandlerLock) or writes without it.
void dump_backtrace_in_handler(bool screenOutput);

// Makes ready beforehand what dump_backtrace_in_handler needs (paths, the time zone).
// Call once at start-up, before the handlers are installed.
void PrepareBacktraceInHandler();

// The backtrace file is rotated above this size to one older copy ".1".
const long MaxBacktraceFileSize = 1048576;
