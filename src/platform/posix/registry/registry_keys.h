// POSIX stand-in: the registry operations behind both the ANSI and the wide functions, on UTF-16 names.
#ifndef VANDREL_POSIX_REGISTRY_KEYS_H
#define VANDREL_POSIX_REGISTRY_KEYS_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/registry/registry_hive.h"
#include "platform/posix/win32_types.h"

namespace vandrel::posix::reg {

bool is_string_type(DWORD type);

// Opens (or creates) the sub key below root in the view the access asks for.
LONG open_key(HKEY root, std::u16string_view sub_key, REGSAM access, bool create, PHKEY result,
              LPDWORD disposition);
// A sub key name, held by the list of the enumeration it came from.
struct SubKeyName {
    std::shared_ptr<const Hive::SubKeyList> list;
    std::size_t index = 0;
    std::u16string_view get() const { return list->name(index); }
};
// The name of the sub key at an index, in Wine's order.
LONG sub_key_name(HKEY handle, DWORD index, SubKeyName& name);
LONG key_summary(HKEY handle, KeySummary& summary);
// The counts and sizes RegQueryInfoKey reports, into the outputs that are given.
void put_summary(const KeySummary& summary, LPDWORD sub_keys, LPDWORD max_sub_key_length, LPDWORD max_class_length,
                 LPDWORD values, LPDWORD max_value_name_length, LPDWORD max_value_length,
                 LPDWORD security_descriptor_length, PFILETIME last_write);
// The value of that name (empty: the default value) as stored.
LONG query_value(HKEY handle, std::u16string_view name, ValueData& value);
// The value at an index, in Wine's order.
LONG value_at(HKEY handle, DWORD index, ParsedValue& value);
LONG set_value(HKEY handle, std::u16string_view name, const ValueData& value);
LONG delete_value(HKEY handle, std::u16string_view name);
// No sub key name is refused once the root is known to be a key.
LONG delete_key(HKEY root, std::optional<std::u16string_view> sub_key, REGSAM access = 0);
LONG flush_key(HKEY handle);
LONG close_key(HKEY handle);

} // namespace vandrel::posix::reg

#endif
