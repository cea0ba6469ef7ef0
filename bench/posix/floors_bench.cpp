// The physical floors of the calls, measured by the same harness in the same run: stat of every
// path component, reading the hives, one flushed append, one atomic rewrite of user.reg, reading
// a PE's headers and version resource, and printf formatting into a fixed buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/fixtures.h"
#include "support/hives.h"
#include "support/world.h"

namespace {

namespace fs = std::filesystem;
using vandrel::bench::HostPath;
using vandrel::bench::PrefixFolder;

// Every component of a path below drive_c, from the folder "drive_c" itself down to the file.
std::vector<std::string> components(const std::string& windows_path) {
    const fs::path drive = PrefixFolder() / "drive_c";
    const fs::path file = HostPath(windows_path);
    std::vector<std::string> out{drive.string()};
    fs::path walked = drive;
    // The relative path is worked out from the text alone, without touching the disk. A file at
    // drive_c/a/b.exe yields drive_c, drive_c/a and drive_c/a/b.exe, so three stat calls.
    for (const auto& part : file.lexically_relative(drive)) {
        walked /= part;
        out.push_back(walked.string());
    }
    return out;
}

// One pass covers the whole list of paths, so the time is per list, not per path. The components
// are collected before the clock starts, and a folder shared by several paths is kept once for
// each of them, so it is queried again every time.
void stat_paths(benchmark::State& state) {
    std::vector<std::string> all;
    for (const std::string& path : vandrel::bench::ListEntryPaths(static_cast<std::size_t>(state.range(0)))) {
        for (std::string& component : components(path)) all.push_back(std::move(component));
    }
    for (auto _ : state) {
        for (const std::string& component : all) {
            struct stat info;
            if (stat(component.c_str(), &info) != 0) {
                state.SkipWithError("stat failed");
                break;
            }
        }
    }
}

void read_version_bytes(benchmark::State& state, std::size_t size) {
    const auto& file = vandrel::bench::VersionFileOfSize(size);
    const std::string path = HostPath(file.path).string();
    // Both buffers are allocated once, outside the loop, so a pass costs one open, two reads and
    // one close.
    std::vector<char> headers(4096), resource(file.resource_size);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        // The && chain keeps the reads from running on a descriptor that failed to open. pread
        // takes its own offset, so no seek is needed between the headers and the resource data.
        const bool ok = fd >= 0 && pread(fd, headers.data(), headers.size(), 0) > 0 &&
                        pread(fd, resource.data(), resource.size(), static_cast<off_t>(file.image.resource_data_offset)) >= 0;
        // Closing comes before the check, so a failed read does not leave the descriptor open.
        if (fd >= 0) close(fd);
        if (!ok) {
            state.SkipWithError("cannot read the PE");
            break;
        }
    }
}

// The formats and arguments match those of the KString_Format cases one for one, so the difference
// between the two results is what KString adds. The buffer on the stack is reused by every pass.
void format_floor(benchmark::State& state, int which) {
    char buffer[260];
    for (auto _ : state) {
        switch (which) {
        case 0: std::snprintf(buffer, sizeof(buffer), "Path%d", 42); break;
        case 1: std::snprintf(buffer, sizeof(buffer), "%s\\Main", "4.79 (en)"); break;
        default: std::snprintf(buffer, sizeof(buffer), "\\StringFileInfo\\%04x%04x\\CompanyName", 0x0409u, 0x04b0u);
        }
        benchmark::DoNotOptimize(buffer);
    }
}

void read_hives(benchmark::State& state) {
    const fs::path prefix = PrefixFolder();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = vandrel::bench::ReadHivesOnce(prefix);
    // The byte count of the last pass is reported beside the time, to show how much data it stands
    // for.
    state.counters["bytes"] = static_cast<double>(bytes);
}

void append_flushed(benchmark::State& state) {
    const std::string path = (PrefixFolder() / "bench-append.bin").string();
    // O_APPEND matters for the truncation below: ftruncate leaves the file offset alone, so
    // without it the next write would land at the old position and leave a hole in front.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    const std::string block(4096, 'a');
    std::int64_t written = 0;
    for (auto _ : state) {
        // A pass counts only when the full block was written and flushed; a short write is an
        // error. A failed open also shows up here, as the write then fails.
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || fdatasync(fd) != 0) {
            state.SkipWithError("append failed");
            break;
        }
        // After 256 blocks of 4096 bytes the file has reached 1 MiB and is emptied, which bounds
        // the disk space used. The clock is stopped meanwhile, and the flush inside the pause
        // keeps the cost of truncating out of the next timed append.
        if (++written % 256 == 0) {
            state.PauseTiming();
            if (ftruncate(fd, 0) != 0) state.SkipWithError("truncate failed");
            fdatasync(fd);
            state.ResumeTiming();
        }
    }
    close(fd);
    unlink(path.c_str());
}

void atomic_rewrite(benchmark::State& state) {
    const fs::path prefix = PrefixFolder();
    std::ifstream in(prefix / "user.reg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The copy goes to a file of its own, so user.reg is only read. The temporary file sits in the
    // same folder because rename cannot move a file across file systems.
    const std::string target = (prefix / "bench-user.reg").string();
    const std::string temporary = target + ".tmp";
    for (auto _ : state) {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The contents are flushed before the rename, so that the target name never refers to data
        // that has not reached the disk.
        bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        // On POSIX, rename replaces the target in one step: a reader sees either the old file or
        // the new one.
        ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
        // The rename is a change to the folder, so the folder needs its own fsync to make the new
        // name durable.
        const int folder = open(prefix.c_str(), O_RDONLY | O_DIRECTORY);
        ok = ok && folder >= 0 && fsync(folder) == 0;
        if (folder >= 0) close(folder);
        if (!ok) {
            state.SkipWithError("rewrite failed");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    unlink(target.c_str());
}

const bool registered = [] {
    // All four registrations use the same name; the argument added to it tells them apart, from
    // Floor/StatPath/1 to Floor/StatPath/1000.
    for (int n : {1, 10, 100, 1000}) {
        benchmark::RegisterBenchmark("Floor/StatPath", stat_paths)->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("Floor/ReadVersionBytes/100KB", [](benchmark::State& s) { read_version_bytes(s, 100 * 1024); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Floor/ReadVersionBytes/20MB", [](benchmark::State& s) { read_version_bytes(s, 20 * 1024 * 1024); })
        ->Unit(benchmark::kMicrosecond)->UseRealTime();
    // The formatting floors keep the default unit, nanoseconds, to line up with the KString_Format
    // cases; the file operations are reported in microseconds.
    benchmark::RegisterBenchmark("Floor/snprintf/value_name", [](benchmark::State& s) { format_floor(s, 0); })->UseRealTime();
    benchmark::RegisterBenchmark("Floor/snprintf/install_sub_key", [](benchmark::State& s) { format_floor(s, 1); })->UseRealTime();
    benchmark::RegisterBenchmark("Floor/snprintf/company_name_block", [](benchmark::State& s) { format_floor(s, 2); })->UseRealTime();
    benchmark::RegisterBenchmark("Floor/ReadHives", read_hives)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Floor/Append4KiB_fdatasync", append_flushed)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Floor/AtomicRewrite_user_reg", atomic_rewrite)->Unit(benchmark::kMicrosecond)->UseRealTime();
    return true;
}();

} // namespace
