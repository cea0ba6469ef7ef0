// Reading the hive files whole, as the floor of a cold discovery.
#include "support/hives.h"

#include <cstdio>
#include <string>

namespace vandrel::bench {

std::size_t ReadHivesOnce(const std::filesystem::path& prefix) {
    std::size_t total = 0;
    for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
        const std::string path = (prefix / hive).string();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) continue;
        std::string bytes;
        char block[1 << 16];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof(block), file)) > 0) bytes.append(block, got);
        std::fclose(file);
        total += bytes.size();
    }
    return total;
}

} // namespace vandrel::bench
