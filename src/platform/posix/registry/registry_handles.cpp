// POSIX stand-in: open key handles are numbers into a table, never pointers, so a stale
// or invented handle is refused instead of followed.
#include "platform/posix/registry/registry_handles.h"

#include <map>
#include <mutex>

namespace vandrel::posix::reg {
namespace {

std::mutex table_mutex;
std::map<std::uintptr_t, OpenKey> table;
std::uintptr_t next_handle = 0x1000;

std::uintptr_t number_of(HKEY key) { return reinterpret_cast<std::uintptr_t>(key); }

} // namespace

HKEY add_handle(OpenKey key) {
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::uintptr_t number = next_handle;
    next_handle += 4;
    table.emplace(number, std::move(key));
    return reinterpret_cast<HKEY>(number);
}

std::optional<OpenKey> find_handle(HKEY key) {
    if (auto root = predefined_root(key)) {
        OpenKey open;
        open.location = *root;
        open.access = 0xFFFFFFFFu;
        return open;
    }
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(number_of(key));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

void update_handle(HKEY key, const OpenKey& updated) {
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(number_of(key));
    if (it != table.end()) it->second = updated;
}

bool remove_handle(HKEY key) {
    std::lock_guard<std::mutex> guard(table_mutex);
    return table.erase(number_of(key)) == 1;
}

std::size_t open_handle_count() {
    std::lock_guard<std::mutex> guard(table_mutex);
    return table.size();
}

} // namespace vandrel::posix::reg
