// Writes the seed corpus of every fuzz target: <folder>/<target>/<seed name>.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "seeds.h"

// Takes the target names from FuzzTargets and the seeds of each from SeedsFor. Returns 2 on wrong
// usage and 1 at the first seed it cannot write; files written before that stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = std::filesystem::u8path(argv[1]);
    for (const std::string& target : vandrel::fuzz::FuzzTargets()) {
        const std::filesystem::path folder = root / target;
        std::filesystem::create_directories(folder);
        for (const auto& seed : vandrel::fuzz::SeedsFor(target)) {
            // Binary mode keeps newline bytes unchanged on Windows. An existing file of the same
            // name is replaced, but nothing removes old seeds.
            std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
            out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", (folder / seed.name).string().c_str());
                return 1;
            }
        }
    }
    return 0;
}
