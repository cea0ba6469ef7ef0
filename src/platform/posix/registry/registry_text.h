// POSIX stand-in: the text of Wine's registry files (escapes, value lines, key lines, name order).
#ifndef VANDREL_POSIX_REGISTRY_TEXT_H
#define VANDREL_POSIX_REGISTRY_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::posix::reg {

// A value as the registry keeps it: its type and its bytes (strings as UTF-16LE).
struct ValueData {
    std::uint32_t type = 0;
    std::string bytes;
};

// A value line (and its continuation lines) taken apart.
struct ParsedValue {
    std::u16string name; // empty for the default value "@"
    ValueData data;
};

// Lower-case folding (text/case_fold) used for matching and ordering names; the key
// separator '\' folds to 0 so that whole paths compare as their components do.
std::u16string fold_path(std::u16string_view path);
// The same into a string kept for it, whose storage is reused.
void fold_path(std::u16string_view path, std::u16string& folded);
// One unit of a path as fold_path folds it.
char16_t fold_path_unit(char16_t unit);
std::u16string fold_name(std::u16string_view name);
// The same into a string kept for it, whose storage is reused.
void fold_name(std::u16string_view name, std::u16string& folded);

// Where the run of plain bytes (ASCII, no '\\') that starts at from ends in an escaped text.
std::size_t plain_end(std::string_view text, std::size_t from);

// Decodes an escaped UTF-8 text up to the unescaped terminator (or the end).
// Gives the text and sets end to the index past the terminator; nullopt for
// invalid UTF-8 or a missing terminator when one is required.
std::optional<std::u16string> unescape(std::string_view text, char terminator, std::size_t& end);

// Wine's escaped spelling of a text between the given delimiter characters.
std::string escape(std::u16string_view text, std::string_view delimiters);

std::string format_key_line(std::u16string_view path, std::int64_t unix_time);
// "#time=" line for a Unix time in nanoseconds.
std::string format_time_line(std::int64_t unix_nanoseconds);

// One value line, continuation lines joined (without their "\\\n  ") and
// without the line end. nullopt when it is not a value line Wine would read.
std::optional<ParsedValue> parse_value_line(std::string_view line);
// The part of a value line from the '=' after its name on, into out; false when it is
// not data Wine would read (out may then hold anything).
bool parse_value_data(std::string_view line, ValueData& out);
// A value line as Wine writes it, with its newline.
std::string format_value_line(std::u16string_view name, const ValueData& data);

} // namespace vandrel::posix::reg

#endif
