#pragma once

// Writes a backtrace of the calling thread to "stacktrace.log" in the application
// folder and to the log; with screenOutput also to standard output.
void dump_backtrace(bool screenOutput);

// The same for a signal handler: waits at most a short while for the log, and writes
// straight to the log file when another thread (or the interrupted one) holds it.
void dump_backtrace_in_handler(bool screenOutput);

// Makes ready beforehand what dump_backtrace_in_handler needs, so that it allocates
// nothing (the interrupted thread may hold the allocator's lock). Call once at start-up.
void PrepareBacktraceInHandler();

// The backtrace file is rotated above this size to one older copy ".1".
const long MaxBacktraceFileSize = 1048576;
