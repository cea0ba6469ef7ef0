// Which of a version resource's translations speaks to the user.
#ifndef VANDREL_INVENTORY_TRANSLATION_CHOICE_H
#define VANDREL_INVENTORY_TRANSLATION_CHOICE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vandrel::inventory {

// One entry of \VarFileInfo\Translation: a language (0x0409) and a code page (0x04b0).
struct Translation {
    std::uint16_t language = 0;
    std::uint16_t code_page = 0;
};

// The index of the translation to read for a user of user_language: the first
// listed of that exact language, else of its primary language (the low ten
// bits), else language neutral (0), else any English, else the first one;
// nothing when none is listed.
std::optional<std::size_t> ChooseTranslation(const std::vector<Translation>& listed, std::uint16_t user_language);

} // namespace vandrel::inventory

#endif
