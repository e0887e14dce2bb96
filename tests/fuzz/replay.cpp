// Replays inputs through a fuzz target without libFuzzer, so that the test
// suite runs every seed and every input that ever crashed or hung a target
// with the compiler and sanitizers of its own build.
//
//   replay_TARGET [--timeout SECONDS] FILE_OR_FOLDER...
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// Comes from the fuzz target that this runner is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Declared weak, so a target without an initializer still links; the symbol is then null and main
// skips the call.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

// Holds the path of the input being run, for the alarm handler to print; longer paths are cut to
// fit.
char g_current[4096];

// Runs inside the SIGALRM handler, so it uses only write and _exit rather than stdio or exit. Exit
// status 1 marks a hang.
void hung(int)
{
    const char prefix[] = "replay: hung on ";
    (void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
    (void)!write(STDERR_FILENO, g_current, strlen(g_current));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    unsigned timeout = 10;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            // A value that is not a number gives 0, and alarm(0) sets no alarm, so the inputs then
            // run with no time limit.
            timeout = unsigned(std::atoi(argv[++i]));
            continue;
        }
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Sorted because a directory's listing order is unspecified, so every run replays a
            // folder in the same order.
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "replay: no such input: %s\n", argv[i]);
            // Status 2 is for bad arguments, apart from the 1 of a hang.
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: nothing to replay\n");
        return 2;
    }
    // Called once, after every input has been found and before the first one runs.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::signal(SIGALRM, hung);
    for (const auto &path : inputs) {
        std::ifstream in(path, std::ios::binary);
        // The whole file becomes one input; a file that cannot be opened gives an empty input.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::snprintf(g_current, sizeof g_current, "%s", path.c_str());
        // The timer is armed for each input on its own and cleared right after, so time does not
        // add up across inputs.
        alarm(timeout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        alarm(0);
    }
    // Reaching this point means no input aborted or set off the alarm.
    std::printf("replay: %zu inputs, none crashed or hung\n", inputs.size());
    return 0;
}
