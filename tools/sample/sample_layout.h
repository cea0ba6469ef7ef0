// What the sample prefix holds: executables and registry values, laid out as the real
// installers lay them out, with the folders they use left as placeholders.
#ifndef VANDREL_SAMPLE_LAYOUT_H
#define VANDREL_SAMPLE_LAYOUT_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/pe_writer.h"

namespace vandrel::sample {

// Paths and texts may hold these placeholders, replaced when the sample is written:
// {PF} the 64-bit Program Files, {PF86} Program Files (x86), {LAD} the current user's
// local application data, {USERS} the folder of the user profiles.
struct Folders {
    std::string program_files = "C:\\Program Files";
    std::string program_files_x86 = "C:\\Program Files (x86)";
    std::string local_app_data;
    std::string users = "C:\\users";
};
std::string Expand(const std::string& text, const Folders& folders);

// One executable: where it lies, its machine type and what its version resource says.
struct SampleFile {
    std::string path;
    test::Machine machine = test::Machine::x64;
    test::ProductStrings product;
    bool has_version = true;          // false: a valid executable without any resource
};

// The process that wrote a value: a 64-bit installer writes HKLM's 64-bit view, a
// 32-bit one the 32-bit view (Software\Wow6432Node on a 64-bit system). Keys under
// HKCU and the keys Windows shares between the views look the same from either.
enum class Writer { any, x64, x86 };

enum class Root { machine, user, classes };

// One registry value; the data of string types is UTF-8 text, of other types raw bytes.
struct SampleValue {
    Root root = Root::machine;
    Writer writer = Writer::any;
    std::string key;
    std::optional<std::string> name;  // none: the key's default value
    std::uint32_t type = 1;           // REG_SZ
    std::string data;
    bool terminated = true;           // string types: stored with their terminating NUL
};

struct Layout {
    std::vector<SampleFile> files;
    std::vector<SampleValue> values;
    std::vector<std::pair<std::string, std::string>> other_files;  // path, bytes: files that are no executables
    std::vector<std::string> stored;  // the stored list of an earlier run, front first
};

// The browsers of the classic operations: Netscape 3 to 7, a Microsoft 6, a non-browser.
Layout ClassicLayout();
// Browsers of today, their side-by-side channels, per-user installs, the default set by
// the user, and the decoys that look like browsers and are not.
Layout ModernLayout();
// What a prefix booted by Wine holds of its own: the Program Files folders in the registry,
// its Internet Explorer, and winebrowser opening http; for a prefix made without Wine.
Layout WinePrefixLayout();

} // namespace vandrel::sample

#endif
