// Fixture files of the in-process benchmarks.
#include "support/fixtures.h"

#include <cstdio>
#include <map>
#include <memory>

#include "support/world.h"

namespace vandrel::bench {
namespace {

// Builds executables in memory, writes them to their Windows paths through WriteHostFile and
// returns references to the results. Function-local statics hold what was made, so asking again
// with the same argument is a lookup with no disk work. The list entries and the candidate share
// one path builder and differ in its vendor part.
constexpr const char kNetscape[] = "Netscape Communications Corporation";

// With "" and 1 the vendor folder is "Browser Vendor 0001", with "Candidate " and 1 it is "Browser
// Vendor Candidate 0001", so the candidate cannot collide with a list entry.
std::string entry_path(const std::string& vendor, std::size_t number) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%04zu", number);
    return std::string("C:\\Vandrel Bench Programs\\Browser Vendor ") + vendor + digits +
           "\\Web Browser Suite\\Release Channel\\WebBrowserApp" + digits + ".exe";
}

} // namespace

const std::vector<std::string>& ListEntryPaths(std::size_t count) {
    static std::vector<std::string> made;
    // One copy per count, because growing the other vector would invalidate references already
    // handed out, while map nodes stay put as counts are added.
    static std::map<std::size_t, std::vector<std::string>> prefixes;
    if (made.size() < count) {
        const std::string exe = vandrel::test::MakeBrowserExe(kNetscape, 7, 1);
        // Resumes at the old size: asking for 10 after 1 writes only numbers 0001 to 0009.
        for (std::size_t i = made.size(); i < count; ++i) {
            made.push_back(entry_path("", i));
            WriteHostFile(made.back(), exe);
        }
    }
    auto& front = prefixes[count];
    if (front.empty()) front.assign(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(count));
    return front;
}

const std::string& CandidatePath() {
    static const std::string path = [] {
        const std::string candidate = entry_path("Candidate ", 1);
        WriteHostFile(candidate, vandrel::test::MakeBrowserExe(kNetscape, 6, 2));
        return candidate;
    }();
    return path;
}

const VersionFile& VersionFileOfSize(std::size_t size) {
    static std::map<std::size_t, std::unique_ptr<VersionFile>> files;
    auto& file = files[size];
    if (!file) {
        vandrel::test::VersionInfo info;
        info.file_version = {7, 1, 0, 0};
        info.product_version = {7, 1, 0, 0};
        info.translations = {{0x0409, 0x04b0}};
        info.string_tables = {{{0x0409, 0x04b0},
                               {{"CompanyName", kNetscape}, {"ProductVersion", "7.1"}, {"FileVersion", "7.1"}},
                               ""}};
        vandrel::test::PeOptions options;
        options.resource = vandrel::test::BuildVersionResource(info);
        options.file_size = size;
        file = std::make_unique<VersionFile>();
        file->resource_size = options.resource->size();
        file->image = vandrel::test::BuildPe(options);
        file->path = "C:\\Vandrel Bench Programs\\Version Files\\Netscape Build\\Size " + std::to_string(size) +
                     "\\netscp.exe";
        WriteHostFile(file->path, file->image.bytes);
    }
    return *file;
}

} // namespace vandrel::bench
