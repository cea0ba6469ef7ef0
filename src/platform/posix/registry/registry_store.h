// POSIX stand-in: the prefix's two hive files, read when they change and saved atomically
// under a lock that all processes using the prefix take.
#ifndef VANDREL_POSIX_REGISTRY_STORE_H
#define VANDREL_POSIX_REGISTRY_STORE_H

#include <cstdint>
#include <functional>
#include <type_traits>

#include "platform/posix/registry/registry_hive.h"
#include "platform/posix/win32_types.h"

namespace vandrel::posix::reg {

enum class HiveId { machine, user };

// A reader passed down for the length of one call, never kept: it refers to the caller's
// callable instead of copying it (a std::function would allocate for most lambdas).
class HiveReader {
public:
    template <typename Read, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Read>, HiveReader>>>
    HiveReader(const Read& read) // NOLINT(google-explicit-constructor): lambdas pass as readers
        : callable_(&read), call_([](const void* callable, const Hive& hive, std::uint64_t generation) -> LONG {
              return (*static_cast<const Read*>(callable))(hive, generation);
          }) {}
    LONG operator()(const Hive& hive, std::uint64_t generation) const { return call_(callable_, hive, generation); }

private:
    const void* callable_;
    LONG (*call_)(const void*, const Hive&, std::uint64_t);
};

// Calls read with the latest text of the hive file (a missing file reads as no keys): the
// file is checked first. The number changes whenever the hive does, so callers can keep
// what they derived.
LONG read_hive(HiveId id, const HiveReader& read);
// Calls read with the hive as this process last read or wrote it, without checking the
// file; a hive not read yet, or forgotten after a failed save, is read first. For reads
// that follow a checked one in the same walk (through a key opened from a root).
LONG read_cached_hive(HiveId id, const HiveReader& read);

// Calls change on the latest hive under its lock and, when it changed something,
// saves the file before returning. The change must leave the hive untouched when it fails.
// Refused when the file could not be fully read or a wineserver holds the prefix.
LONG change_hive(HiveId id, const std::function<LONG(Hive& hive)>& change);

// Makes the hive's saved changes durable.
LONG flush_hive(HiveId id);

// Now, in nanoseconds since 1970.
std::int64_t now_nanoseconds();

} // namespace vandrel::posix::reg

#endif
