// Fixtures of the in-process benchmarks: real PE files in the current prefix, made once per process.
#ifndef VANDREL_BENCH_FIXTURES_H
#define VANDREL_BENCH_FIXTURES_H

#include <cstddef>
#include <string>
#include <vector>

#include "support/pe_writer.h"

namespace vandrel::bench {

// The Windows long paths of `count` distinct Netscape executables, each four folders deep
// below C: with mixed-case long names; made on disk at the first request.
const std::vector<std::string>& ListEntryPaths(std::size_t count);

// A browser executable that no list entry names.
const std::string& CandidatePath();

// A Netscape 7.1 executable of about `size` bytes (the version resource near its start,
// zero bytes behind it), with where its parts lie.
struct VersionFile {
    std::string path;
    vandrel::test::PeImage image;
    std::size_t resource_size = 0; // bytes of the version resource at image.resource_data_offset
};
const VersionFile& VersionFileOfSize(std::size_t size);

} // namespace vandrel::bench

#endif
