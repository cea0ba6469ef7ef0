// POSIX stand-in: the environment Wine gives a 32-bit process of the prefix, built from its registry.
#ifndef VANDREL_POSIX_ENVIRONMENT_H
#define VANDREL_POSIX_ENVIRONMENT_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/win32_types.h"

namespace vandrel::posix {

struct Variable {
    std::u16string name;
    std::u16string value;
};

class Environment {
public:
    // Read afresh from the prefix: the system and user variables of the registry, the
    // folders of Windows, the profile and the Program Files folders of both views.
    static Environment of_prefix();
    // The same, kept while the prefix, its two hives and the Unix user name
    // stay as they were: a process of Windows has its environment fixed,
    // while here the registry may change between calls.
    static std::shared_ptr<const Environment> current();
    // Names match without regard to case.
    std::optional<std::u16string> get(std::u16string_view name) const;
    void set(std::u16string_view name, std::u16string value);
    // %NAME% replaced by its value; an unknown name and a lone '%' stay as written.
    std::u16string expand(std::u16string_view text) const;

private:
    std::vector<Variable> variables_;
};

// A string value of the registry (REG_SZ or REG_EXPAND_SZ, unexpanded) read through the wide calls.
std::optional<std::u16string> registry_text(HKEY root, const char16_t* key, const char16_t* name, REGSAM view = 0);

// The user's profile folder, "C:\users\<name>": from the prefix's profile list, else Wine's default.
std::u16string user_profile();

} // namespace vandrel::posix

#endif
