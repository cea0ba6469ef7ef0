// POSIX stand-in: GetUserDefaultUILanguage, the user language the version reader also takes.
#include "platform/posix/kernel_api.h"
#include "platform/posix/system/user_language.h"

LANGID WINAPI GetUserDefaultUILanguage() { return vandrel::posix::kUserLanguage; }
