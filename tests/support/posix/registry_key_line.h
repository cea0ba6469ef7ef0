// Test support: the key name of a key line of a registry file ("[Software\\Key] 1797944422").
#ifndef VANDREL_TEST_REGISTRY_KEY_LINE_H
#define VANDREL_TEST_REGISTRY_KEY_LINE_H

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/registry/registry_text.h"

namespace vandrel::posix::reg {

inline std::optional<std::u16string> parse_key_name(std::string_view key_line) {
    if (key_line.empty() || key_line[0] != '[') return std::nullopt;
    std::size_t end = 0;
    return unescape(key_line.substr(1), ']', end);
}

} // namespace vandrel::posix::reg

#endif
