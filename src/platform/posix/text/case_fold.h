// POSIX stand-in: the one case map of UTF-16 units by which names compare without regard to case
// (file names, registry names, version resource keys), as Wine uses one for all of them.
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
// The lower-case partner of an upper-case unit of that same map (the registry orders names by it).
char16_t fold_lower(char16_t unit);

} // namespace vandrel::posix

#endif
