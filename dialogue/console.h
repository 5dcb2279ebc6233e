// The real console: the process's standard input and output.
#pragma once

namespace tradecalc {

// Runs the dialogue on standard input and output, both in text mode (on
// Windows "\n" goes out as CR LF and CR LF comes in as "\n"). Input is read
// in large blocks and output written in large blocks; before every read of
// standard input, which may wait, everything written so far goes out.
// Returns the exit status of run_dialogue().
int run_console_dialogue();

}  // namespace tradecalc
