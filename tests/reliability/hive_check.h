// Helpers of the reliability tests: the prefix's hive files as bytes, their
// header, the stored list as the library reads it, and a count of error boxes.
#ifndef VANDREL_RELIABILITY_HIVE_CHECK_H
#define VANDREL_RELIABILITY_HIVE_CHECK_H

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "list/browser_list.h"
#include "platform/win32_api.h"
#include "support/registry.h"

namespace vandrel::reliability {

// All bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces a file as a whole (a new file renamed over it), without the library.
inline void ReplaceBytes(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path temp = path.string() + ".test-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(temp, path);
}

// The header that Wine writes and reads: the version line, the root comment, the arch line.
inline bool HasUserHiveHeader(const std::string& bytes) {
    const std::string head = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\";
    return bytes.compare(0, head.size(), head) == 0 && bytes.find("\n#arch=win") != std::string::npos &&
           !bytes.empty() && bytes.back() == '\n';
}

// The key sections of a hive file by their key line's name (as escaped in the
// file), each with all its lines; the header under "".
inline std::map<std::string, std::string> SectionsByKey(const std::string& bytes) {
    std::map<std::string, std::string> sections;
    std::size_t at = 0;
    std::string name;
    while (at < bytes.size()) {
        std::size_t next = bytes.find("\n[", at);
        while (next != std::string::npos && next > 0 && bytes[next - 1] != '\n') next = bytes.find("\n[", next + 1);
        const std::size_t end = next == std::string::npos ? bytes.size() : next + 1;
        sections[name] += bytes.substr(at, end - at);
        if (next == std::string::npos) break;
        const std::size_t close = bytes.find("] ", end);
        const std::size_t eol = bytes.find('\n', end);
        name = bytes.substr(end + 1, (close < eol ? close : eol) - end - 1);
        at = end;
    }
    return sections;
}

// The value lines of every key, by key name and value name, sections of one key
// merged and later lines winning, as Wine reads a file: what a rewrite must keep
// byte for byte, whichever way it lays out the sections.
inline std::map<std::string, std::map<std::string, std::string>> ValueLinesByKey(const std::string& bytes) {
    std::map<std::string, std::map<std::string, std::string>> keys;
    for (const auto& [key, text] : SectionsByKey(bytes)) {
        if (key.empty()) continue;
        auto& values = keys[key];
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            // A value line and its continuation lines ("\\" at the end, then two spaces).
            while (end + 2 < text.size() && end > 0 && text[end - 1] == '\\' && text.compare(end + 1, 2, "  ") == 0) {
                end = text.find('\n', end + 1);
                if (end == std::string::npos) end = text.size();
            }
            const std::string line = text.substr(at, end - at);
            if (!line.empty() && (line[0] == '"' || line[0] == '@')) {
                const std::size_t equals = line[0] == '@' ? 1 : line.find("\"=");
                values[line.substr(0, equals)] = line;
            }
            at = end + 1;
        }
    }
    return keys;
}

// The bytes without the key section that starts at at, when it holds no value line.
inline std::string WithoutEmptySectionAt(const std::string& bytes, std::size_t at) {
    std::size_t end = bytes.find("\n\n", at + 2);
    if (end == std::string::npos) end = bytes.size() - 1;
    std::size_t line = bytes.find('\n', at + 2);
    while (line < end) {
        const std::size_t next = bytes.find('\n', line + 1);
        if (bytes[line + 1] != '#') return bytes;  // a value line
        line = next;
    }
    return bytes.substr(0, at) + bytes.substr(end);
}

// The bytes without the sections of that key (escaped as in the file) that hold
// no value: the key that a failed write may have created, and nothing more.
inline std::string WithoutEmptyKey(std::string bytes, const std::string& escaped_key) {
    const std::string start = "\n\n[" + escaped_key + "] ";
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = bytes.find(start, from);
        if (at == std::string::npos) return bytes;
        std::string cut = WithoutEmptySectionAt(bytes, at);
        if (cut.size() == bytes.size()) {
            from = at + 1;
        } else {
            bytes = std::move(cut);
        }
    }
}

// The stored list as GetBrowserPathList reads it: Path0 up to the stop condition.
inline std::vector<std::string> ReadStoredList() {
    std::vector<std::string> list;
    StoredPathReader reader;
    KString text;
    while (reader.Next(text)) list.emplace_back(static_cast<const char*>(text));
    return list;
}

// Counts the error boxes shown while it lives; no box reaches the screen.
class BoxCounter {
public:
    BoxCounter() : previous_(vandrel::platform::SetMessageBoxFunction(&Count)) { boxes() = 0; }
    ~BoxCounter() { vandrel::platform::SetMessageBoxFunction(previous_); }
    BoxCounter(const BoxCounter&) = delete;
    BoxCounter& operator=(const BoxCounter&) = delete;
    int Boxes() const { return boxes(); }

private:
    static std::atomic<int>& boxes() {
        static std::atomic<int> count{0};
        return count;
    }
    static int Count(HWND, LPCSTR text, LPCSTR caption, UINT type) {
        if (std::string(text) == "can not update the registry." && std::string(caption) == "Error" &&
            type == MB_ICONERROR) {
            ++boxes();
        } else {
            std::fprintf(stderr, "unexpected box: %s / %s\n", caption, text);
            boxes() += 1000;
        }
        return IDOK;
    }
    vandrel::platform::MessageBoxFunction previous_;
};

} // namespace vandrel::reliability

#endif
