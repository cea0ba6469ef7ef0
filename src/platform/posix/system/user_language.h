// POSIX stand-in: the user's language, en-US as in a default Wine prefix; one value for every reader.
#ifndef VANDREL_POSIX_USER_LANGUAGE_H
#define VANDREL_POSIX_USER_LANGUAGE_H

#include "platform/posix/win32_types.h"

namespace vandrel::posix {

constexpr LANGID kUserLanguage = 0x0409;
// The primary language: the low ten bits (0x09, English).
constexpr LANGID kUserPrimaryLanguage = kUserLanguage & 0x3FF;

} // namespace vandrel::posix

#endif
