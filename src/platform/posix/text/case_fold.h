// POSIX stand-in: the upper-casing of UTF-16 units by which Windows compares file names without regard to case.
#ifndef VANDREL_POSIX_CASE_FOLD_H
#define VANDREL_POSIX_CASE_FOLD_H

#include <string>
#include <string_view>

namespace vandrel::posix {

// The upper-case form of one unit: ASCII, Latin-1, Latin Extended-A and B (in
// part), Greek, Cyrillic, Armenian, Latin Extended Additional, circled and
// full-width letters. Other units stay as they are.
char16_t fold_upper(char16_t unit);
std::u16string fold_upper(std::u16string_view text);

} // namespace vandrel::posix

#endif
