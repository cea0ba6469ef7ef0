// The Wine registry files of a prefix, read the plain way: the floor of reading them at all.
#ifndef VANDREL_BENCH_HIVES_H
#define VANDREL_BENCH_HIVES_H

#include <cstddef>
#include <filesystem>

namespace vandrel::bench {

// Reads system.reg, user.reg and userdef.reg of the prefix folder into memory once;
// the number of bytes read.
std::size_t ReadHivesOnce(const std::filesystem::path& prefix);

} // namespace vandrel::bench

#endif
