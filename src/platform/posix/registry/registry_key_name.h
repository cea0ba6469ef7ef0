// POSIX stand-in: key names compared as they stand in a registry file, escaped UTF-8,
// decoded only as far as a comparison needs.
#ifndef VANDREL_POSIX_REGISTRY_KEY_NAME_H
#define VANDREL_POSIX_REGISTRY_KEY_NAME_H

#include <cstddef>
#include <string_view>

namespace vandrel::posix::reg {

// Where the escaped name of a key line ends (the index of its closing ']' after the
// opening '['); npos when the line holds no name that unescape() accepts.
std::size_t key_name_end(std::string_view key_line);
// The same for a key line at the start of text that goes on past the line's end (the rest of
// the file): a name of plain ASCII and escaped separators is told in one look at its bytes,
// without the line's end being looked for first.
std::size_t key_name_end_at(std::string_view text);

// The folded unit of a byte below 0x80 other than '\\', which stands for itself in a name.
inline int fold_plain(unsigned char c) { return static_cast<unsigned>(c - 'A') < 26u ? c + 32 : c == 0 ? 1 : c; }

// The folded UTF-16 units of an escaped name, one at a time, as fold_path() of the
// decoded name gives them.
class FoldedName {
public:
    explicit FoldedName(std::string_view escaped) : text_(escaped) {}
    // The next unit, or -1 at the end.
    int next() {
        if (pending_ < 0 && at_ < text_.size()) {
            // Plain ASCII and the escaped separator, the bulk of every name, inline.
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c < 0x80 && c != '\\') {
                ++at_;
                return fold_plain(c);
            }
            if (c == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] == '\\') {
                at_ += 2;
                return 0;
            }
        }
        return next_slowly();
    }
    // The byte offset in the escaped name of the next unit (after a whole code point).
    std::size_t position() const { return at_; }

private:
    int next_slowly();
    std::string_view text_;
    std::size_t at_ = 0;
    int pending_ = -1; // the second unit of a surrogate pair
};

// Compares two escaped names, or an escaped name with a folded path, in the order of
// their folded paths.
int compare_names(std::string_view a, std::string_view b);
int compare_name(std::string_view escaped, std::u16string_view folded);
// Whether the folded name begins with the folded prefix.
bool name_starts_with(std::string_view escaped, std::u16string_view folded_prefix);

} // namespace vandrel::posix::reg

#endif
