#pragma once

#include <functional>

class RandomSource;
class WindowSet;

// The program as it ships, wired in one place: the allocator's thresholds, the
// command line, the name given to the sound server, the application object,
// the window set with its songs and beep, and the event loop. main() is this
// and nothing else; a test build runs this same wiring with its own chances.
struct ProgramWiring
{
    // Where the chances come from; the clock-seeded source when null.
    RandomSource *random = nullptr;
    // Called once the windows are starting up, before the event loop runs.
    std::function<void(WindowSet &windows)> started;
};

int runProgram(int argc, char **argv, const ProgramWiring &wiring = {});
