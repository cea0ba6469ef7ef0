// POSIX stand-in: open key handles are numbers into a table, never pointers, so a stale
// or invented handle is refused instead of followed.
#include "platform/posix/registry/registry_handles.h"

#include <cstddef>

namespace vandrel::posix::reg {
namespace {

// A handle names a slot of the table and the serial the slot had when the key was put in
// it; a slot's serial changes whenever its key is closed, so a closed handle's number is
// refused even once the slot holds another key. The slot is in the low half of the number
// (times four, from 0x1000 on), the serial, never 0, in the high half: no number given
// out is a predefined root, whose high half is 0.
constexpr unsigned kHalf = sizeof(std::uintptr_t) * 4;
constexpr std::uintptr_t kFirst = 0x1000;
constexpr std::uintptr_t kLowMask = (std::uintptr_t{1} << kHalf) - 1;
constexpr std::size_t kMaxSlots = (kLowMask - kFirst) / 4 + 1;
constexpr std::uintptr_t kLastSerial = kLowMask;

struct Slot {
    std::shared_ptr<OpenKey> key; // null while free
    std::uintptr_t serial = 1;    // never 0
};

std::mutex table_mutex;
std::vector<Slot> slots;
std::vector<std::size_t> free_slots; // the last one closed is used first

std::uintptr_t number_of(std::size_t slot, std::uintptr_t serial) {
    return (serial << kHalf) | (kFirst + 4 * static_cast<std::uintptr_t>(slot));
}

// The slot a number names, or slots.size() for a number that names none as it is now.
// The caller holds the table's lock.
std::size_t slot_of(HKEY key) {
    const auto number = reinterpret_cast<std::uintptr_t>(key);
    const std::uintptr_t low = number & kLowMask;
    if (low < kFirst || (low - kFirst) % 4 != 0) return slots.size();
    const auto slot = static_cast<std::size_t>((low - kFirst) / 4);
    if (slot >= slots.size() || !slots[slot].key || slots[slot].serial != number >> kHalf) return slots.size();
    return slot;
}

// A predefined root's key for the length of one call; kept out of find_handle's own
// code so that the table's lookup, which most calls make, stays short.
[[gnu::noinline]] std::shared_ptr<OpenKey> root_key(HKEY key) {
    return std::make_shared<OpenKey>(std::move(*predefined_root(key)), 0xFFFFFFFFu);
}

} // namespace

HKEY add_handle(std::shared_ptr<OpenKey> key) {
    std::lock_guard<std::mutex> guard(table_mutex);
    std::size_t slot = 0;
    if (!free_slots.empty()) {
        slot = free_slots.back();
        free_slots.pop_back();
    } else {
        if (slots.size() >= kMaxSlots) return nullptr;
        slot = slots.size();
        slots.emplace_back();
    }
    slots[slot].key = std::move(key);
    return reinterpret_cast<HKEY>(number_of(slot, slots[slot].serial));
}

std::shared_ptr<OpenKey> find_handle(HKEY key) {
    if (is_predefined_root(key)) return root_key(key);
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::size_t slot = slot_of(key);
    if (slot == slots.size()) return nullptr;
    return slots[slot].key;
}

bool remove_handle(HKEY key) {
    std::shared_ptr<OpenKey> closed;
    std::lock_guard<std::mutex> guard(table_mutex);
    const std::size_t slot = slot_of(key);
    if (slot == slots.size()) return false;
    // Released after the lock: the last reference frees the key's lists.
    closed = std::move(slots[slot].key);
    slots[slot].serial = slots[slot].serial == kLastSerial ? 1 : slots[slot].serial + 1;
    free_slots.push_back(slot);
    return true;
}

std::size_t open_handle_count() {
    std::lock_guard<std::mutex> guard(table_mutex);
    // Every slot is open or free.
    return slots.size() - free_slots.size();
}

} // namespace vandrel::posix::reg
