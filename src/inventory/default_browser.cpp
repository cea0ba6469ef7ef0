// The default browser chain.
#include "inventory/default_browser.h"

#include "inventory/capabilities.h"
#include "inventory/classes.h"

namespace vandrel::inventory {
namespace {

// Follows the settings that decide who opens http, newest first, down to the path of an
// executable. A user choice yields a ProgId, which is resolved through the class's open command;
// the older StartMenuInternet default yields an entry whose command is read directly. The user's
// hive must come first in classes_hives, which must not be empty.
const Hive& user_hive(const Machine& machine) { return machine.classes_hives.front(); }

// A ProgId the user chose, or nothing when the choice is not set.
std::optional<WideString> user_choice(const Machine& machine, const char* key) {
    const WideString path =
        Wide("Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\") + Wide(key);
    // The value is looked for in a ProgId subkey first, then in the choice key itself.
    for (const WideString& where : {path + Wide("\\ProgId"), path}) {
        std::optional<WideString> prog_id = ReadString(user_hive(machine), where, Wide("ProgId"));
        if (prog_id && !Trim(*prog_id).empty()) return Trim(*prog_id);
    }
    return std::nullopt;
}

WideString path_of_prog_id(const Machine& machine, const WideString& prog_id) {
    const std::optional<ClassCommand> command = OpenCommandOf(machine.classes_hives, prog_id);
    return command ? PathOfValue(command->command) : WideString();
}

} // namespace

WideString DefaultBrowserPath(const Machine& machine) {
    for (const char* key : {"UserChoiceLatest", "UserChoice"}) {
        // A choice that is set ends the search, even when its ProgId leads to no path.
        if (std::optional<WideString> prog_id = user_choice(machine, key)) return path_of_prog_id(machine, *prog_id);
    }
    // Before Vista: the user's StartMenuInternet default names an entry of the user's or the machine's.
    const std::optional<WideString> name = ReadString(user_hive(machine), StartMenuInternetPath(), WideString());
    // A name with a backslash would lead to a deeper key, so it is treated as not set.
    if (name && !Trim(*name).empty() && name->find('\\') == WideString::npos) {
        const WideString command = StartMenuInternetPath() + Wide("\\") + Trim(*name) + Wide("\\shell\\open\\command");
        for (const Hive& hive : machine.classes_hives) {
            // The first hive that has the value decides, even if it names no path.
            if (std::optional<WideString> line = ReadString(hive, command, WideString())) return PathOfValue(*line);
        }
        // The named entry has no command anywhere; the http class is not tried instead.
        return {};
    }
    return path_of_prog_id(machine, Wide("http"));
}

} // namespace vandrel::inventory
