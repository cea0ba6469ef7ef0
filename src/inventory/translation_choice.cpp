// Choosing the translation of a version resource for the user's language.
#include "inventory/translation_choice.h"

namespace vandrel::inventory {
namespace {

// Goes over the list up to four times, each pass with another test, and returns the first hit.
// List order therefore decides only between entries that pass the same test.
constexpr std::uint16_t kPrimaryMask = 0x3FF;
constexpr std::uint16_t kEnglish = 0x09;

std::uint16_t primary(std::uint16_t language) { return static_cast<std::uint16_t>(language & kPrimaryMask); }

} // namespace

std::optional<std::size_t> ChooseTranslation(const std::vector<Translation>& listed, std::uint16_t user_language) {
    if (listed.empty()) return std::nullopt;
    const auto first_where = [&listed](auto matches) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (matches(listed[i].language)) return i;
        }
        return std::nullopt;
    };
    if (auto found = first_where([&](std::uint16_t l) { return l == user_language; })) return found;
    // For user 0x0807 and a list of 0x0409, 0x0407, no entry is exact, but 0x0407 shares primary
    // 0x07, so index 1 is returned.
    if (auto found = first_where([&](std::uint16_t l) { return primary(l) == primary(user_language); })) return found;
    if (auto found = first_where([](std::uint16_t l) { return l == 0; })) return found;
    if (auto found = first_where([](std::uint16_t l) { return primary(l) == kEnglish; })) return found;
    // The empty list has already returned, so index 0 exists.
    return 0;
}

} // namespace vandrel::inventory
