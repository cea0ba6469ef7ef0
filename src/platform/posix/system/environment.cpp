// POSIX stand-in: ExpandEnvironmentStringsW against the variables Wine gives a 32-bit process of the prefix.
#include "platform/posix/system/environment.h"
#include "platform/posix/system/known_folders.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/posix/kernel_api.h"
#include "platform/posix/last_error.h"
#include "platform/posix/prefix.h"
#include "platform/posix/registry/registry_api.h"
#include "platform/posix/registry/registry_store.h"
#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"

namespace vandrel::posix {
namespace {

// Builds the set of variables that a 32-bit process of the current prefix would see, and expands
// %NAME% text against it. ExpandEnvironmentStringsW asks Environment::current for a shared,
// constant snapshot; current compares the prefix, the two hive numbers and the user name with
// those of the last build, and calls of_prefix when they differ or cannot be read. of_prefix fills
// the set in a fixed order, because a registry value can only refer to variables set before it.
// The cached snapshot and its source are guarded by one mutex.
constexpr const char16_t* kSessionEnvironment = u"System\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char16_t* kProfileList = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr const char16_t* kCurrentVersion = u"Software\\Microsoft\\Windows\\CurrentVersion";

bool same_name(std::u16string_view a, std::u16string_view b) { return fold_upper(a) == fold_upper(b); }

// Every string value of a key, in the registry's order.
std::vector<Variable> registry_texts(HKEY root, const char16_t* path) {
    std::vector<Variable> found;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return found;
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // The length is both input and output: the call replaces it with the length of the name
        // found, so it must be 256 again on each pass.
        DWORD name_length = 256, type = 0, size = 0;
        if (RegEnumValueW(key, index, name, &name_length, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        // The data is read by name through registry_text, which cuts it at its NUL; a value that
        // cannot be read any more is left out.
        if (auto value = registry_text(root, path, name)) found.push_back({std::u16string(name, name_length), *value});
    }
    RegCloseKey(key);
    return found;
}

// What the environment is built from: the registry's hives by the numbers
// that change whenever they do, and the user name Wine falls back to.
struct EnvironmentSource {
    std::string prefix;
    std::uint64_t machine = 0;
    std::uint64_t user = 0;
    std::string user_name;

    // The prefix is compared as well as the numbers, since hives of two prefixes could carry equal
    // ones.
    bool operator==(const EnvironmentSource& other) const {
        return prefix == other.prefix && machine == other.machine && user == other.user &&
               user_name == other.user_name;
    }
};

// Copies the number out of the callback; on false the caller must not rely on generation.
bool hive_generation(reg::HiveId id, std::uint64_t& generation) {
    return reg::read_hive(id, [&](const reg::Hive&, std::uint64_t number) {
               generation = number;
               return static_cast<LONG>(ERROR_SUCCESS);
           }) == ERROR_SUCCESS;
}

// Held by current() for the whole of of_prefix(), and not recursive: nothing that of_prefix()
// calls may call current(), which is why shell_folder is handed the unfinished environment
// instead.
std::mutex environment_mutex;

// A failed query counts as a 32-bit prefix.
bool win64_prefix() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

// Asks for type and size first, then for the data. A missing key, a missing value, another type or
// a failed read all give nullopt, while a value that is present but empty gives an empty string,
// so a caller's value_or does not replace it.
std::optional<std::u16string> registry_text(HKEY root, const char16_t* path, const char16_t* name, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<std::u16string> text;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<BYTE> data(size + 2, 0);
        if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            // Size counts bytes and may include the terminator: "C:" stored with its NUL is 6
            // bytes, so 3 units, cut to 2 below. Data stored without a NUL keeps its full length.
            std::u16string value(size / 2, u'\0');
            std::memcpy(&value[0], data.data(), value.size() * 2);
            const auto nul = value.find(u'\0');
            if (nul != std::u16string::npos) value.resize(nul);
            text = std::move(value);
        }
    }
    RegCloseKey(key);
    return text;
}

std::u16string user_profile() {
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &list) == ERROR_SUCCESS) {
        std::optional<std::u16string> found;
        for (DWORD index = 0; !found; ++index) {
            WCHAR sid[256];
            DWORD length = 256;
            if (RegEnumKeyExW(list, index, sid, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            // Accounts of users have SIDs that start this way; the profile list also holds system
            // accounts such as S-1-5-18, which are passed over. The first user SID with a readable
            // ProfileImagePath ends the loop.
            if (std::u16string_view(sid, length).substr(0, 9) != u"S-1-5-21-") continue;
            const std::u16string path = std::u16string(kProfileList) + u"\\" + sid;
            found = registry_text(HKEY_LOCAL_MACHINE, path.c_str(), u"ProfileImagePath");
        }
        RegCloseKey(list);
        if (found && !found->empty()) return *found;
    }
    // Wine names the folder after the Unix user.
    const char* user = std::getenv("USER");
    // An unset or empty USER gives "user", and so does a name that does not convert from UTF-8.
    const auto name = utf8_to_utf16(user != nullptr && *user != '\0' ? user : "user");
    return u"C:\\users\\" + name.value_or(u"user");
}

Environment Environment::of_prefix() {
    Environment env;
    const std::u16string root =
        registry_text(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows NT\\CurrentVersion", u"SystemRoot")
            .value_or(u"C:\\windows");
    // Set before the session variables are read, as their values commonly refer to %SystemRoot%.
    env.set(u"SystemRoot", root);
    env.set(u"SystemDrive", root.substr(0, 2));
    env.set(u"windir", root);
    for (const auto& variable : registry_texts(HKEY_LOCAL_MACHINE, kSessionEnvironment)) {
        // Expanded before it is stored, because expand() does not look inside the values it
        // inserts. A reference to a variable that comes later in the registry's order stays as
        // written.
        env.set(variable.name, env.expand(variable.value));
    }
    if (auto name = registry_text(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                                  u"ComputerName")) {
        env.set(u"COMPUTERNAME", *name);
    }
    const std::u16string data = env.expand(registry_text(HKEY_LOCAL_MACHINE, kProfileList, u"ProgramData")
                                               .value_or(u"C:\\ProgramData"));
    env.set(u"ALLUSERSPROFILE", data);
    env.set(u"ProgramData", data);
    env.set(u"PUBLIC", env.expand(registry_text(HKEY_LOCAL_MACHINE, kProfileList, u"Public").value_or(u"C:\\users\\Public")));
    const std::u16string profile = env.expand(user_profile());
    env.set(u"USERPROFILE", profile);
    env.set(u"USERNAME", profile.substr(profile.find_last_of(u'\\') + 1));
    env.set(u"HOMEDRIVE", profile.substr(0, 2));
    env.set(u"HOMEPATH", profile.size() > 2 ? profile.substr(2) : u"\\");
    // The folders as a 32-bit process sees them: its own Program Files, and on a 64-bit
    // system the 64-bit one beside it; Wine's defaults where the registry names none.
    const bool win64 = win64_prefix();
    // The view is added to the access rights when the key is opened: 0 keeps the default view,
    // KEY_WOW64_64KEY selects the 64-bit one. That is how the same value name serves both
    // ProgramFiles and ProgramW6432.
    const auto folder = [&](const char16_t* variable, const char16_t* value, REGSAM view, const char16_t* fallback) {
        env.set(variable, registry_text(HKEY_LOCAL_MACHINE, kCurrentVersion, value, view).value_or(fallback));
    };
    folder(u"ProgramFiles", u"ProgramFilesDir", 0, win64 ? u"C:\\Program Files (x86)" : u"C:\\Program Files");
    folder(u"CommonProgramFiles", u"CommonFilesDir", 0,
           win64 ? u"C:\\Program Files (x86)\\Common Files" : u"C:\\Program Files\\Common Files");
    if (win64) {
        folder(u"ProgramFiles(x86)", u"ProgramFilesDir (x86)", 0, u"C:\\Program Files (x86)");
        folder(u"CommonProgramFiles(x86)", u"CommonFilesDir (x86)", 0, u"C:\\Program Files (x86)\\Common Files");
        folder(u"ProgramW6432", u"ProgramFilesDir", KEY_WOW64_64KEY, u"C:\\Program Files");
        folder(u"CommonProgramW6432", u"CommonFilesDir", KEY_WOW64_64KEY, u"C:\\Program Files\\Common Files");
    }
    // Must follow USERPROFILE, since the default paths of both folders start with %USERPROFILE%.
    for (const auto& [csidl, name] : {std::pair<int, const char16_t*>{CSIDL_APPDATA, u"APPDATA"},
                                      std::pair<int, const char16_t*>{CSIDL_LOCAL_APPDATA, u"LOCALAPPDATA"}}) {
        if (auto path = shell_folder(csidl, SHGFP_TYPE_CURRENT, env)) env.set(name, *path);
    }
    // The user's own variables win over the system's; Wine gives the user a Temp folder of
    // the profile when neither names one.
    for (const char16_t* temp : {u"TEMP", u"TMP"}) {
        // Runs before the user's variables are read, so that those can refer to %TEMP% or replace
        // it.
        if (!env.get(temp)) env.set(temp, profile + u"\\Temp");
    }
    for (const auto& variable : registry_texts(HKEY_CURRENT_USER, u"Environment")) {
        env.set(variable.name, env.expand(variable.value));
    }
    return env;
}

std::shared_ptr<const Environment> Environment::current() {
    static std::optional<EnvironmentSource> built_from;
    static std::shared_ptr<const Environment> built;
    EnvironmentSource source;
    source.prefix = current_prefix();
    const char* user = std::getenv("USER");
    // Unset and empty compare equal here, and user_profile() treats them alike too.
    source.user_name = user != nullptr ? user : "";
    // Taken before the build: a hive changed while it reads shows as a new number next time.
    const bool known = hive_generation(reg::HiveId::machine, source.machine) &&
                       hive_generation(reg::HiveId::user, source.user);
    // Covers the comparison, the build and the update, so callers on several threads do not change
    // the two statics at once.
    std::lock_guard<std::mutex> lock(environment_mutex);
    if (known && built && built_from && *built_from == source) return built;
    built = std::make_shared<const Environment>(of_prefix());
    if (known) {
        built_from = std::move(source);
    } else {
        // Without both numbers a later change could not be noticed, so nothing is remembered and
        // the next call builds again.
        built_from.reset();
    }
    // Callers share ownership: a later rebuild replaces the static pointer, but a snapshot still
    // held elsewhere stays valid and unchanged.
    return built;
}

std::optional<std::u16string> Environment::get(std::u16string_view name) const {
    for (const auto& variable : variables_) {
        if (same_name(variable.name, name)) return variable.value;
    }
    return std::nullopt;
}

// Replacing a value keeps the spelling and position of the first set: "Path" followed by "PATH"
// leaves one entry, named "Path".
void Environment::set(std::u16string_view name, std::u16string value) {
    for (auto& variable : variables_) {
        if (same_name(variable.name, name)) {
            variable.value = std::move(value);
            return;
        }
    }
    variables_.push_back({std::u16string(name), std::move(value)});
}

// Goes through the text once, from left to right, without scanning inserted values again. With
// windir as "C:\windows", "%windir%\x 5%" becomes "C:\windows\x 5%", the last '%' having no
// partner.
std::u16string Environment::expand(std::u16string_view text) const {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        const std::size_t close = text.find(u'%', i + 1);
        if (close == std::u16string_view::npos) {
            out += text.substr(i);
            break;
        }
        const auto value = get(text.substr(i + 1, close - i - 1));
        out += value ? std::u16string_view(*value) : text.substr(i, close - i + 1);
        // The closing '%' is used up even when the name is unknown: in "%no%windir%" the rest is
        // "windir%", which is copied as it stands.
        i = close + 1;
    }
    return out;
}

} // namespace vandrel::posix

// The size needed, in characters with the NUL, is returned whether or not it fits; the
// buffer is written only when it does.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (source == nullptr) {
        vandrel::posix::set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length needed depends on the values, so the text is expanded in full even when the
    // caller only asks for the size.
    const std::u16string expanded = vandrel::posix::Environment::current()->expand(source);
    const auto needed = static_cast<DWORD>(expanded.size() + 1);
    // "%SystemDrive%\x" with drive "C:" expands to 4 characters, so 5 are needed: a size of 4
    // leaves the buffer untouched and still returns 5. The count includes the NUL that c_str()
    // supplies.
    if (destination != nullptr && size >= needed) std::memcpy(destination, expanded.c_str(), needed * sizeof(WCHAR));
    return needed;
}
