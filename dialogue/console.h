// The real console: the process's standard input and output, wired to the
// dialogue. It sits in the dialogue's folder, the top layer, since it is the
// one place where the operating system's streams meet the dialogue; main()
// only calls it, and nothing below includes it.
#pragma once

namespace tradecalc {

// Runs the dialogue on standard input and output as text (on Windows "\n"
// goes out as CR LF and CR LF comes in as "\n"). Pipes and files are read
// and written in 64 KiB blocks, a console in calls of at most 16 KiB
// (stream_calls.h); before every read of standard input, which may wait,
// everything written so far goes out. A stream left non-blocking is waited
// for, as a blocking one would be. Returns the exit status of run_dialogue().
int run_console_dialogue();

}  // namespace tradecalc
