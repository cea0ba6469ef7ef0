// The user's language on both builds: US English, as Wine gives the user of a prefix in the C or
// en_US locale, and the language the POSIX version reader takes.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/win32_api.h"

namespace {

TEST(UserLanguageTest, IsUsEnglish) {
    const LANGID language = GetUserDefaultUILanguage();
    std::printf("GetUserDefaultUILanguage: 0x%04x\n", static_cast<unsigned>(language));
    EXPECT_EQ(language, 0x0409);
}

} // namespace
