#pragma once

namespace zant {
// Program entry: initialises the application, titles it, creates the console
// window, runs the message loop and returns the exit code.
int runConsole(int argc, char** argv);
}  // namespace zant
