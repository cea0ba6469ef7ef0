// The translation read for the user: exact language, primary language, neutral, English, the first.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "inventory/translation_choice.h"

namespace {

using vandrel::inventory::ChooseTranslation;
using vandrel::inventory::Translation;

// Nearness comes before list order: for user 0x0409 the list 0x0407, 0x0000, 0x0809 must give 2,
// since 0x0809 and 0x0409 share the primary language 0x09 in their low ten bits, though the
// neutral entry stands earlier. List order counts only among entries of the same rank.
TEST(TranslationChoiceTest, TheUsersLanguageWins) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> languages;  // each with code page 04b0
        std::uint16_t user;
        // An index into languages, not a language identifier; an empty list is the one case here
        // without a choice.
        std::optional<std::size_t> chosen;
    };
    const std::vector<Case> cases = {
        {"nothing listed", {}, 0x0409, std::nullopt},
        {"the only one", {0x0407}, 0x0409, 0},
        {"exact, listed last", {0x0407, 0x0809, 0x0000, 0x0409}, 0x0409, 3},
        {"the first of the exact ones", {0x0409, 0x0409}, 0x0409, 0},
        {"primary language before neutral", {0x0407, 0x0000, 0x0809}, 0x0409, 2},
        {"neutral sub-language counts as primary", {0x0000, 0x0009}, 0x0409, 1},
        {"neutral before English", {0x040c, 0x0409, 0x0000}, 0x0407, 2},
        {"English when nothing nearer", {0x040c, 0x0809}, 0x0407, 1},
        {"else the first", {0x040c, 0x0411}, 0x0407, 0},
        {"a German user reads German", {0x0409, 0x0407}, 0x0407, 1},
        {"Swiss German for a German user", {0x0409, 0x0807}, 0x0407, 1},
        {"the first English, not US English", {0x040c, 0x0c09, 0x0409}, 0x0407, 1},
    };
    for (const Case& c : cases) {
        std::vector<Translation> listed;
        for (const std::uint16_t language : c.languages) listed.push_back(Translation{language, 0x04b0});
        EXPECT_EQ(ChooseTranslation(listed, c.user), c.chosen) << c.name;
    }
}

// Entries 1 and 2 have the same language and differ in code page alone. The earlier one must win,
// although the later one has the 04b0 that the other test uses throughout.
TEST(TranslationChoiceTest, TheCodePageDoesNotDecide) {
    const std::vector<Translation> listed = {{0x0407, 0x04b0}, {0x0409, 0x04e4}, {0x0409, 0x04b0}};
    EXPECT_EQ(ChooseTranslation(listed, 0x0409), std::optional<std::size_t>(1));
}

} // namespace
