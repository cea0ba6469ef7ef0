// Fuzzes the version-information reader: any bytes as an executable file (or as
// the version resource of an otherwise sound one), then the size query, the
// read, the three queries the library makes and GetBrowserVersion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_target.h"
#include "platform/win32_api.h"
#include "support/pe_writer.h"
#include "support/sandbox.h"

namespace {

// Reads every byte that a query hands back, so that a value running past the
// buffer shows under the sanitizers, and checks that it lies inside the buffer.
void touch(const std::vector<unsigned char>& block, const void* found, UINT length) {
    if (found == nullptr) return;
    const auto* at = static_cast<const unsigned char*>(found);
    if (at < block.data() || at + length > block.data() + block.size()) std::abort();
    volatile unsigned sum = 0;
    for (UINT i = 0; i < length; ++i) sum = sum + at[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vandrel::test::Sandbox sandbox;
    vandrel::fuzz::FuzzInput input(data, size);
    const auto mode = input.Take<std::uint8_t>();
    std::string bytes = input.Rest();
    if ((mode & 1) != 0) {
        // The bytes are the resource of a well-formed PE, which reaches the tree walk at once.
        vandrel::test::PeOptions options;
        options.pe32_plus = (mode & 4) != 0;
        options.resource = bytes;
        bytes = vandrel::test::BuildPe(options).bytes;
    }
    // The file-name rule applies to files without a usable resource.
    const std::string path = sandbox.WriteFile((mode & 2) != 0 ? "Netscp.exe" : "fuzz.exe", bytes);

    DWORD handle = 0xdeadbeef;
    const DWORD info_size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (info_size > 0 && info_size < (1u << 24)) {
        std::vector<unsigned char> block(info_size);
        if (GetFileVersionInfoA(path.c_str(), 0, info_size, block.data())) {
            LPVOID found = nullptr;
            UINT length = 0;
            if (VerQueryValueA(block.data(), "\\", &found, &length)) touch(block, found, length);
            found = nullptr;
            if (VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &found, &length)) {
                touch(block, found, length);
            }
            if (found != nullptr && length >= 4) {
                const auto* pair = static_cast<const std::uint16_t*>(found);
                char name[64];
                std::snprintf(name, sizeof name, "\\StringFileInfo\\%04x%04x\\CompanyName", pair[0], pair[1]);
                found = nullptr;
                if (VerQueryValueA(block.data(), name, &found, &length)) touch(block, found, length);
            }
        }
    }
    std::uint32_t minor = 0xdeadbeef;
    const BROWSER kind = GetBrowserVersion(path.c_str(), &minor);
    if (kind == 9 || kind < BROWSER_UNKNOWN || kind > BROWSER_MS_7) std::abort();
    return 0;
}
