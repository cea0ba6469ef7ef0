// The crash states of an addition to user.reg, made and checked with the POSIX layer.
//
// A hive is written through the layer; then each case makes one change that the layer
// adds at the end of the file. Every state a crash may leave is written out as a file:
// the old file followed by each front part of the addition (every length from none to
// all), and the old file followed by as many zero bytes as the addition has. Each state
// is then read as the prefix's user.reg through the layer's registry functions: every
// value of the old file must read as before, and the added value as before the change
// (absent) or as written; and after one more value is written on top of the state, that
// value reads back too. Wine reads all these files in the win32 suite (torn_append_wine.py),
// from the list this program leaves in the folder.
//
// Usage: torn_append_states <empty work folder>; exit status 0 when every state reads well.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/win32_api.h"

namespace {

namespace fs = std::filesystem;

struct Value {
    std::string key;
    std::string name;
    DWORD type;
    std::string bytes;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

bool set(const Value& v) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, v.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const LONG result = RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                                       static_cast<DWORD>(v.bytes.size()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// The value as the layer reads it now: false when it is absent (or its key is).
bool get(const Value& v, DWORD& type, std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, v.key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    std::string buffer(65536, '\0');
    auto size = static_cast<DWORD>(buffer.size());
    const LONG result =
        RegQueryValueExA(key, v.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return false;
    bytes = buffer.substr(0, size);
    return true;
}

// What the old file holds, as Wine and hosts leave such values.
std::vector<Value> old_values() {
    const std::string list = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths";
    return {
        {list, "Path0", REG_SZ, std::string("C:\\Program Files\\Netscape\\Netscp.exe\0", 38)},
        {list, "Path1", REG_SZ, std::string("C:\\Caf\xe9\\\"quoted\"\\x.exe\0", 24)},
        {"Software\\Other\\App", "", REG_SZ, std::string("default\0", 8)},
        {"Software\\Other\\App", "name", REG_SZ, std::string("keep me\0", 8)},
        {"Software\\Other\\App", "dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
        {"Software\\Other\\App", "binary", REG_BINARY, std::string(100, '\x5a')},
        {"Software\\Other\\App", "expand", REG_EXPAND_SZ, std::string("%SystemRoot%\\x\0", 15)},
        {"Software\\Other\\Zeta", "z", REG_SZ, std::string("last key\0", 9)},
    };
}

// Written after each crash state, as the next save would.
const Value kLater = {"Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths", "Later", REG_SZ,
                      std::string("C:\\Later\\l.exe\0", 15)};

struct Case {
    const char* name;
    Value added;
    std::size_t filler; // bytes of an unrelated value written first, to move where the addition falls
};

std::vector<Case> cases() {
    const std::string list = "Software\\Korvalen\\Networking\\Browser Settings\\Browser Paths";
    return {
        {"list entry", {list, "Path2", REG_SZ, std::string("C:\\Web\\msie6.exe\0", 17)}, 0},
        {"escapes", {list, "Path2", REG_SZ, std::string("C:\\\"q\"\\\xe9\x81\xa0" "a\t\x01\\x.exe\0", 20)}, 0},
        {"new key", {"Software\\New Vendor\\Browser", "Path", REG_SZ, std::string("C:\\New\\b.exe\0", 13)}, 0},
        // Far enough into a page that the addition would cross into the next one.
        {"page end", {list, "Path2", REG_SZ, std::string("C:\\Across\\the\\page\\end.exe\0", 27)}, 3990},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: torn_append_states <empty work folder>\n";
        return 2;
    }
    const fs::path work = fs::absolute(argv[1]);
    fs::remove_all(work);
    const fs::path prefix = work / "prefix";
    fs::create_directories(prefix);
    setenv("VANDREL_PREFIX", prefix.c_str(), 1);
    const fs::path user_reg = prefix / "user.reg";

    std::ofstream manifest(work / "states.txt");
    int problems = 0;
    int states = 0;
    const auto problem = [&](const std::string& text) {
        if (problems++ < 20) std::cerr << text << "\n";
    };
    int number = 0;
    for (const Case& c : cases()) {
        ++number;
        fs::remove(user_reg);
        std::vector<Value> values = old_values();
        if (c.filler > 0) {
            // A filler sized so that the old file ends c.filler bytes into a page.
            for (const Value& v : values) set(v);
            const std::size_t size = read_file(user_reg).size();
            const std::size_t room = (c.filler + 4096 - size % 4096) % 4096;
            values.push_back({"Software\\Other\\Filler", "f", REG_SZ, std::string(room > 64 ? room - 60 : 1, 'f') + '\0'});
            fs::remove(user_reg);
        }
        for (const Value& v : values) {
            if (!set(v)) problem(std::string(c.name) + ": the old values could not be written");
        }
        // The key of a value added to a new key exists before, as the library creates it.
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, c.added.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            RegCloseKey(key);
        }
        const std::string before = read_file(user_reg);
        if (!set(c.added)) problem(std::string(c.name) + ": the added value could not be written");
        const std::string after = read_file(user_reg);
        if (after.size() <= before.size() || after.compare(0, before.size(), before) != 0) {
            problem(std::string(c.name) + ": the change was not added at the end");
            continue;
        }
        const std::string addition = after.substr(before.size());
        manifest << "case " << number << " " << hex(c.added.key) << " " << hex(c.added.name) << " " << c.added.type
                 << " " << hex(c.added.bytes) << " " << (work / ("base-" + std::to_string(number) + ".reg")).string()
                 << "\n";
        write_file(work / ("base-" + std::to_string(number) + ".reg"), before);

        std::vector<std::string> torn;
        for (std::size_t cut = 0; cut <= addition.size(); ++cut) torn.push_back(before + addition.substr(0, cut));
        torn.push_back(before + std::string(addition.size(), '\0'));
        for (std::size_t t = 0; t < torn.size(); ++t) {
            const std::string label = std::string(c.name) + (t + 1 == torn.size() ? " zeros" : " cut " + std::to_string(t));
            const fs::path file = work / ("state-" + std::to_string(number) + "-" + std::to_string(t) + ".reg");
            write_file(file, torn[t]);
            manifest << "state " << number << " " << file.string() << "\n";
            ++states;
            // Read as the prefix's user.reg: a new file renamed over it, so that the layer,
            // seeing another inode, reads it afresh.
            write_file(prefix / "next.reg", torn[t]);
            fs::rename(prefix / "next.reg", user_reg);
            for (const Value& v : values) {
                DWORD type = 0;
                std::string bytes;
                if (!get(v, type, bytes) || type != v.type || bytes != v.bytes) {
                    problem(label + ": " + v.key + "\\" + v.name + " does not read as before");
                }
            }
            DWORD type = 0;
            std::string bytes;
            if (get(c.added, type, bytes) && (type != c.added.type || bytes != c.added.bytes)) {
                problem(label + ": the added value reads neither as absent nor as written");
            }
            // The next write after the crash, on top of the state: it is kept, and so is the rest.
            if (!set(kLater) || !get(kLater, type, bytes) || bytes != kLater.bytes) {
                problem(label + ": a later value could not be written and read back");
            }
            const fs::path later = work / ("later-" + std::to_string(number) + "-" + std::to_string(t) + ".reg");
            write_file(later, read_file(user_reg));
            manifest << "later " << number << " " << later.string() << "\n";
            for (const Value& v : values) {
                if (!get(v, type, bytes) || type != v.type || bytes != v.bytes) {
                    problem(label + ", then a later value: " + v.key + "\\" + v.name + " does not read as before");
                }
            }
        }
    }
    // A value that exists already is never set by an addition (a cut line of its name would
    // cost Wine the old value): setting it again replaces the file.
    {
        const Value again = {old_values()[1].key, old_values()[1].name, REG_SZ, std::string("C:\\Again.exe\0", 14)};
        const auto inode = [&] {
            struct stat info = {};
            return stat(user_reg.c_str(), &info) == 0 ? info.st_ino : 0;
        };
        const auto old_inode = inode();
        DWORD type = 0;
        std::string bytes;
        if (!set(again) || inode() == old_inode || !get(again, type, bytes) || bytes != again.bytes) {
            problem("an existing value set again was not written by a rewrite");
        }
    }
    std::cout << states << " crash states of " << number << " additions, " << problems << " problems\n";
    return problems == 0 ? 0 : 1;
}
