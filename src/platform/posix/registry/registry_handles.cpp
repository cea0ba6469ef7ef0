// POSIX stand-in: open key handles are numbers into a table, never pointers, so a stale
// or invented handle is refused instead of followed.
#include "platform/posix/registry/registry_handles.h"

#include <unordered_map>

namespace vandrel::posix::reg {
namespace {

std::mutex table_mutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<OpenKey>> table;
std::uintptr_t next_handle = 0x1000;

std::uintptr_t number_of(HKEY key) { return reinterpret_cast<std::uintptr_t>(key); }

} // namespace

HKEY add_handle(std::shared_ptr<OpenKey> key) {
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::uintptr_t number = next_handle;
    next_handle += 4;
    table.emplace(number, std::move(key));
    return reinterpret_cast<HKEY>(number);
}

std::shared_ptr<OpenKey> find_handle(HKEY key) {
    if (auto root = predefined_root(key)) return std::make_shared<OpenKey>(std::move(*root), 0xFFFFFFFFu);
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(number_of(key));
    if (it == table.end()) return nullptr;
    return it->second;
}

bool remove_handle(HKEY key) {
    std::shared_ptr<OpenKey> closed;
    std::lock_guard<std::mutex> guard(table_mutex);
    const auto it = table.find(number_of(key));
    if (it == table.end()) return false;
    // Released after the lock: the last reference frees the key's lists.
    closed = std::move(it->second);
    table.erase(it);
    return true;
}

std::size_t open_handle_count() {
    std::lock_guard<std::mutex> guard(table_mutex);
    return table.size();
}

} // namespace vandrel::posix::reg
