#pragma once

namespace app {
// The `fpsgame` command line: play, run, check.
int runProgram(int argc, char** argv);
} // namespace app
