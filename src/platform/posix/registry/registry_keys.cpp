// POSIX stand-in: opening, enumerating, reading and writing keys of the prefix's hives by UTF-16 names.
#include "platform/posix/registry/registry_keys.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/posix/registry/registry_handles.h"
#include "platform/posix/registry/registry_store.h"
#include "platform/posix/registry/registry_view.h"

namespace vandrel::posix::reg {
namespace {

// Windows' limits, in UTF-16 units: 255 for each part of a key's path, 16,383 for a value
// name. Wine would drop longer names when it next saves the hive; both are refused with
// ERROR_INVALID_PARAMETER, as Wine's own functions refuse them.
constexpr std::size_t kMaxKeyNamePart = 255;
constexpr std::size_t kMaxValueName = 16383;

bool has_overlong_part(std::u16string_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(find_separator(path, start), path.size());
        if (end - start > kMaxKeyNamePart) return true;
        if (end == path.size()) return false;
        start = end + 1;
    }
}

// The file is checked once a walk, where it starts: at an open from a predefined root,
// the first index of an enumeration and RegQueryInfoKey. Reads through an open key, and
// opens below one, use the hive as cached, which is at least as fresh as that key's open.
LONG read_for(HKEY root, HiveId id, const HiveReader& read) {
    return is_predefined_root(root) ? read_hive(id, read) : read_cached_hive(id, read);
}

// The key's place in the hive: as the handle remembers it, or found again (then kept).
// The caller holds the store's lock, as every reader of the hive does: the place is only
// ever read or written under it.
Hive::KeyRef place_of(OpenKey& key, const Hive& hive, std::uint64_t generation) {
    if (key.cache.place_generation != generation) {
        key.cache.place = hive.find(key.location.path);
        key.cache.place_generation = generation;
    }
    return key.cache.place;
}

// Where the part after the open key's path starts, when the located path is that key's
// path and one more part (however it was reached: views and links are resolved first).
std::size_t child_of(const std::u16string& base, const std::u16string& path) {
    if (base.empty() || path.size() <= base.size() + 1 || path[base.size()] != u'\\') return 0;
    return std::memcmp(path.data(), base.data(), base.size() * sizeof(char16_t)) == 0 ? base.size() + 1 : 0;
}

// Whether two names are one key's: alike unit by unit as the index folds them.
bool same_key_name(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    // Most often spelt as listed.
    if (std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && fold_path_unit(a[i]) != fold_path_unit(b[i])) return false;
    }
    return true;
}

// The place of the sub key of that name from the key's last enumeration, when its list
// is of this generation and holds the name where a walk would ask for it next: at the
// last index enumerated (a walk that opens each name as it gets it) or just after the
// last sub key opened this way (one that lists the names first). The caller holds the
// key's mutex.
std::optional<Hive::KeyRef> listed_place(KeyCache& cache, std::uint64_t generation, std::u16string_view name) {
    if (!cache.sub_keys || cache.generation != generation) return std::nullopt;
    const Hive::SubKeyList& list = *cache.sub_keys;
    for (const std::size_t at : {cache.next_open, cache.enumerated}) {
        if (at < list.size() && same_key_name(list.name(at), name)) {
            cache.next_open = at + 1;
            return list.places[at];
        }
    }
    return std::nullopt;
}

// Where a sub key of an open key lies; found gets its place in the hive, which tells
// whether it exists. (The path keeps the caller's spelling: every use of it matches
// without regard to case, and what is written takes the stored spelling.)
LONG find_sub_key(HKEY root, OpenKey& base, std::u16string_view sub_key, REGSAM access,
                  std::optional<KeyLocation>& location, KeyCache& found) {
    const bool from_root = is_predefined_root(root);
    return read_for(root, base.location.hive, [&](const Hive& hive, std::uint64_t generation) {
        location = locate(base.location, sub_key, access, hive);
        if (!location) return ERROR_BAD_PATHNAME;
        const std::size_t child = from_root ? 0 : child_of(base.location.path, location->path);
        // Below an open key, whose own parts were checked when it was opened, only the
        // parts after its path are new.
        const std::u16string_view name = std::u16string_view(location->path).substr(child);
        const bool one_part = find_separator(name) == std::u16string_view::npos;
        if (one_part ? name.size() > kMaxKeyNamePart : has_overlong_part(name)) return ERROR_INVALID_PARAMETER;
        if (child == 0 || !one_part) {
            found.place = hive.find(location->path);
        } else {
            // One part below an open key: taken from the key's list of sub keys when the
            // walk asks for the name it holds next, else looked up by the key's place and
            // that part.
            Hive::KeyRef parent;
            std::optional<Hive::KeyRef> listed;
            {
                std::lock_guard<std::mutex> guard(base.mutex);
                listed = listed_place(base.cache, generation, name);
                if (!listed) parent = place_of(base, hive, generation);
            }
            found.place = listed ? *listed : hive.find_below(parent, location->path, child);
        }
        found.place_generation = generation;
        return ERROR_SUCCESS;
    });
}

// The key behind a handle, with the access an operation needs.
LONG usable(HKEY handle, REGSAM needed, std::shared_ptr<OpenKey>& key) {
    key = find_handle(handle);
    if (!key) return ERROR_INVALID_HANDLE;
    if ((key->access & needed) != needed) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LONG name_at(const std::shared_ptr<const Hive::SubKeyList>& names, DWORD index, SubKeyName& name) {
    if (index >= names->size()) return ERROR_NO_MORE_ITEMS;
    name.list = names;
    name.index = index;
    return ERROR_SUCCESS;
}

} // namespace

bool is_string_type(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

LONG open_key(HKEY root, std::u16string_view sub_key, REGSAM access, bool create, PHKEY result,
              LPDWORD disposition) {
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto base = find_handle(root);
    if (!base) return ERROR_INVALID_HANDLE;
    std::optional<KeyLocation> location;
    KeyCache cache;
    if (const LONG located = find_sub_key(root, *base, sub_key, access, location, cache); located != ERROR_SUCCESS) {
        return located;
    }
    const bool exists = cache.place.exists;
    if (!exists && !create) return ERROR_FILE_NOT_FOUND;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    if (!exists) {
        // A new sub key needs the right to create one below the key it is named from.
        if ((base->access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        const LONG created = change_hive(location->hive, [&](Hive& hive) {
            if (hive.create_key(location->path, now_nanoseconds())) outcome = REG_CREATED_NEW_KEY;
            location->path = hive.spelled(location->path);
            return ERROR_SUCCESS;
        });
        if (created != ERROR_SUCCESS) return created;
    }
    if (disposition != nullptr) *disposition = outcome;
    auto key = std::make_shared<OpenKey>(std::move(*location), access);
    // A key just created changed the hive: its place is found again at the first read.
    if (exists) key->cache = std::move(cache);
    *result = add_handle(std::move(key));
    return *result != nullptr ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG sub_key_name(HKEY handle, DWORD index, SubKeyName& name) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_ENUMERATE_SUB_KEYS, key); status != ERROR_SUCCESS) return status;
    // An enumeration lists the names the hive held at its first index; the next indexes
    // reuse that list without checking the file again, so a walk of n sub keys reads the
    // file's state once, not n times.
    if (index > 0) {
        std::lock_guard<std::mutex> guard(key->mutex);
        if (key->cache.sub_keys) {
            key->cache.enumerated = index;
            return name_at(key->cache.sub_keys, index, name);
        }
    }
    return read_hive(key->location.hive, [&](const Hive& hive, std::uint64_t generation) {
        std::lock_guard<std::mutex> guard(key->mutex);
        const Hive::KeyRef place = place_of(*key, hive, generation);
        if (!place.exists) return ERROR_KEY_DELETED;
        KeyCache& cache = key->cache;
        if (!cache.sub_keys || cache.generation != generation) {
            cache.sub_keys = hive.sub_key_list(place, key->location.path);
            cache.generation = generation;
        }
        cache.enumerated = index;
        return name_at(cache.sub_keys, index, name);
    });
}

LONG key_summary(HKEY handle, KeySummary& summary) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    return read_hive(key->location.hive, [&](const Hive& hive, std::uint64_t) {
        if (!hive.key_exists(key->location.path)) return ERROR_KEY_DELETED;
        summary = hive.summary(key->location.path);
        return ERROR_SUCCESS;
    });
}

void put_summary(const KeySummary& summary, LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                 LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                 LPDWORD security_descriptor_length, PFILETIME last_write) {
    const auto put = [](LPDWORD out, std::size_t value) {
        if (out != nullptr) *out = static_cast<DWORD>(value);
    };
    put(sub_keys, summary.sub_keys);
    put(max_sub_key_length, summary.max_sub_key_length);
    put(max_class_length, summary.key_class.size());
    put(values, summary.values);
    put(max_value_name_length, summary.max_value_name_length);
    put(max_value_length, summary.max_value_length);
    put(security_descriptor_length, 0);
    if (last_write != nullptr) {
        last_write->dwLowDateTime = static_cast<DWORD>(summary.filetime & 0xFFFFFFFF);
        last_write->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(summary.filetime) >> 32);
    }
}

LONG query_value(HKEY handle, std::u16string_view name, ValueData& value) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    return read_cached_hive(key->location.hive, [&](const Hive& hive, std::uint64_t generation) {
        const Hive::KeyRef place = place_of(*key, hive, generation);
        if (!place.exists) return ERROR_KEY_DELETED;
        const ValueData* found = hive.find_value(place, name);
        if (found == nullptr) return ERROR_FILE_NOT_FOUND;
        // Copied while the hive is held, into the caller's storage as it stands.
        value.type = found->type;
        value.bytes.assign(found->bytes);
        return ERROR_SUCCESS;
    });
}

LONG value_at(HKEY handle, DWORD index, ParsedValue& value) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    // Like the sub keys, the values are checked against the file at the first index only.
    const auto read = index == 0 ? read_hive : read_cached_hive;
    return read(key->location.hive, [&](const Hive& hive, std::uint64_t generation) {
        std::lock_guard<std::mutex> guard(key->mutex);
        const Hive::KeyRef place = place_of(*key, hive, generation);
        if (!place.exists) return ERROR_KEY_DELETED;
        // Listed once for the walk of a key's values, not at each index.
        KeyCache& cache = key->cache;
        if (!cache.values || cache.values_generation != generation) {
            cache.values = std::make_shared<const std::vector<ParsedValue>>(hive.values(place));
            cache.values_generation = generation;
        }
        if (index >= cache.values->size()) return ERROR_NO_MORE_ITEMS;
        value = (*cache.values)[index];
        return ERROR_SUCCESS;
    });
}

LONG set_value(HKEY handle, std::u16string_view name, const ValueData& value) {
    if (name.size() > kMaxValueName) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    return change_hive(key->location.hive, [&](Hive& hive) {
        if (!hive.key_exists(key->location.path)) return ERROR_KEY_DELETED;
        hive.set_value(key->location.path, name, value, now_nanoseconds());
        return ERROR_SUCCESS;
    });
}

LONG delete_value(HKEY handle, std::u16string_view name) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    return change_hive(key->location.hive, [&](Hive& hive) {
        if (!hive.key_exists(key->location.path)) return ERROR_KEY_DELETED;
        return hive.delete_value(key->location.path, name, now_nanoseconds()) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG delete_key(HKEY root, std::optional<std::u16string_view> sub_key, REGSAM access) {
    const auto base = find_handle(root);
    if (!base) return ERROR_INVALID_HANDLE;
    if (!sub_key) return ERROR_INVALID_PARAMETER;
    std::optional<KeyLocation> location;
    KeyCache found;
    if (const LONG located = find_sub_key(root, *base, *sub_key, access, location, found); located != ERROR_SUCCESS) {
        return located;
    }
    if (!found.place.exists) return ERROR_FILE_NOT_FOUND;
    if (location->path.empty()) return ERROR_ACCESS_DENIED;
    return change_hive(location->hive, [&](Hive& hive) {
        switch (hive.delete_key(location->path, now_nanoseconds())) {
        case DeleteResult::deleted: return ERROR_SUCCESS;
        case DeleteResult::missing: return ERROR_FILE_NOT_FOUND;
        case DeleteResult::has_sub_keys: return ERROR_ACCESS_DENIED;
        }
        return ERROR_ACCESS_DENIED;
    });
}

LONG flush_key(HKEY handle) {
    std::shared_ptr<OpenKey> key;
    if (const LONG status = usable(handle, 0, key); status != ERROR_SUCCESS) return status;
    return flush_hive(key->location.hive);
}

LONG close_key(HKEY handle) {
    if (is_predefined_root(handle)) return ERROR_SUCCESS;
    return remove_handle(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

} // namespace vandrel::posix::reg
