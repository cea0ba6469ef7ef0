// Open commands of classes, the user's before the machine's.
#include "inventory/classes.h"

namespace vandrel::inventory {

std::optional<ClassCommand> OpenCommandOf(const std::vector<Hive>& classes_hives, const WideString& class_name) {
    // A class name with a path separator would reach outside Software\Classes\<name>.
    if (class_name.empty() || class_name.find('\\') != WideString::npos) return std::nullopt;
    const WideString path = Wide("Software\\Classes\\") + class_name + Wide("\\shell\\open\\command");
    for (const Hive& hive : classes_hives) {
        std::optional<WideString> command = ReadString(hive, path, WideString());
        if (command && !Trim(*command).empty()) return ClassCommand{*command, hive.scope};
    }
    return std::nullopt;
}

} // namespace vandrel::inventory
