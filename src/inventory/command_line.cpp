// Command lines and icon values to executable paths.
#include "inventory/command_line.h"

#include <array>
#include <cstddef>

namespace vandrel::inventory {
namespace {

constexpr std::size_t kLongestPath = 32767;

bool is_blank(WCHAR c) { return c == ' ' || (c >= 9 && c <= 13); }

bool is_letter(WCHAR c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:\..." or "\\server\share\...", but not the "\\.\" and "\\?\" device and raw namespaces.
bool is_absolute_file_path(WideView path) {
    if (path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return path.size() >= 5 && path[0] == '\\' && path[1] == '\\' && path[2] != '.' && path[2] != '?' &&
           path[2] != '\\';
}

// Characters no file name holds; a ':' is allowed only after the drive letter.
bool has_forbidden_character(WideView path) {
    // ASCII looked up in one table: control characters, '"', '*', ':', '<', '>', '?' and '|'.
    static const auto forbidden = [] {
        std::array<bool, 128> table{};
        for (std::size_t c = 0; c < 32; ++c) table[c] = true;
        for (const char c : {'"', '<', '>', '|', '?', '*', ':'}) table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const WCHAR c = path[i];
        if (c < 128 && forbidden[c] && (c != ':' || i != 1)) return true;
    }
    return false;
}

// Where the first ".exe" that ends a word ends (at the end, before white space, a comma or a quote).
std::size_t end_of_exe(WideView text) {
    static constexpr char kExe[] = ".exe";
    const auto exe_at = [&text](std::size_t at) {
        for (std::size_t i = 0; i < 4; ++i) {
            if (LowerChar(text[at + i]) != static_cast<WCHAR>(kExe[i])) return false;
        }
        return true;
    };
    for (std::size_t found = 0; found + 4 <= text.size(); ++found) {
        if (text[found] != '.' || !exe_at(found)) continue;
        const std::size_t end = found + 4;
        if (end == text.size() || is_blank(text[end]) || text[end] == ',' || text[end] == '"') return end;
    }
    return WideView::npos;
}

// A trailing ",<index>" (an icon's resource index, perhaps negative) cut off.
WideView without_icon_index(WideView text) {
    const std::size_t comma = text.rfind(',');
    if (comma == WideView::npos || comma + 1 == text.size()) return text;
    std::size_t digit = comma + 1;
    if (text[digit] == '-') ++digit;
    if (digit == text.size()) return text;
    for (std::size_t i = digit; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return text;
    }
    return TrimView(text.substr(0, comma));
}

WideView unquoted_path(WideView text) {
    const std::size_t exe = end_of_exe(text);
    if (exe != WideView::npos) return text.substr(0, exe);
    const WideView path = without_icon_index(text);
    std::size_t blank = 0;
    while (blank < path.size() && !is_blank(path[blank])) ++blank;
    return path.substr(0, blank);
}

// The path CommandLinePath gives, as a view into the text; empty when none.
WideView command_line_path(const WideString& text) {
    const WideView trimmed = TrimView(text);
    WideView path;
    if (!trimmed.empty() && trimmed[0] == '"') {
        const std::size_t closing = trimmed.find('"', 1);
        path = TrimView(trimmed.substr(1, closing == WideView::npos ? WideView::npos : closing - 1));
    } else {
        path = unquoted_path(trimmed);
    }
    if (path.size() > kLongestPath || !is_absolute_file_path(path) || has_forbidden_character(path)) {
        return WideView();
    }
    return path;
}

} // namespace

// Views into the text: only the path found is copied.
WideString CommandLinePath(const WideString& text) { return WideString(command_line_path(text)); }

bool NamesAbsolutePath(const WideString& text) { return !command_line_path(text).empty(); }

} // namespace vandrel::inventory
