#pragma once

// Writes a backtrace of the calling thread to "stacktrace.log" in the application
// folder and to the log; with screenOutput also to standard output.
void dump_backtrace(bool screenOutput);
