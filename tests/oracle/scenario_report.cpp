// What the player reports: texts as exact bytes, and the store read back raw.
#include "list/browser_list.h"
#include "scenario.h"

namespace vandrel::oracle {

// Turns raw bytes into text that JSON can carry and reads the Path0, Path1, ... values through it,
// once Unexpand has put the short name tokens back.
json Bytes(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            // Two UTF-8 bytes carry the code point: 0xe9 becomes 0xc3 0xa9.
            utf8.push_back(static_cast<char>(0xc0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        }
    }
    return utf8;
}

json StoredValues(const ShortNames& names) {
    json values = json::array();
    for (int n = 0;; ++n) {
        const std::string name = "Path" + std::to_string(n);
        const auto value = vandrel::test::GetValue(HKEY_CURRENT_USER, BROWSER_PATHS_KEY, name.c_str());
        // The first gap ends the listing: with Path0 and Path2 stored, one value is listed while
        // the count says 2.
        if (!value) break;
        values.push_back({{"name", name}, {"type", value->type}, {"data", Bytes(names.Unexpand(value->bytes))}});
    }
    const auto counts = vandrel::test::CountKey(HKEY_CURRENT_USER, BROWSER_PATHS_KEY);
    return {{"values", values},
            {"count", counts ? json(counts->values) : json(nullptr)},
            {"sub_keys", counts ? json(counts->sub_keys) : json(nullptr)}};
}

} // namespace vandrel::oracle
