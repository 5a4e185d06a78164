// SPDX-License-Identifier: MIT
// Stands in for a fuzzing engine, so that any compiler builds the targets and
// the test suite replays their corpus through them:
//
//   fuzz_TARGET FILE_OR_FOLDER...
//
// runs the target once on each file named and on each file under each
// folder named, in name order. An input that breaks a property aborts, as
// under libFuzzer. Finding no input at all fails: a corpus gone missing must
// not pass as a clean replay.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fs = std::filesystem;

namespace {

// The input that a failed check aborts in, named from the signal handler.
std::string current;

extern "C" void nameInput(int signal)
{
    const char what[] = "\nfailed on input: ";
    (void)!write(STDERR_FILENO, what, sizeof what - 1);
    (void)!write(STDERR_FILENO, current.data(), current.size());
    (void)!write(STDERR_FILENO, "\n", 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path named(argv[i]);
        if (!fs::is_directory(named)) {
            inputs.push_back(named);
            continue;
        }
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(named)) {
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    std::signal(SIGABRT, nameInput);
    std::signal(SIGSEGV, nameInput);
    for (const fs::path &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::vector<char> bytes {std::istreambuf_iterator<char>(file),
                                       std::istreambuf_iterator<char>()};
        // A buffer of exactly the input's size, as libFuzzer gives, so that
        // the sanitizers see a read past its end.
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        current = input.string();
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
