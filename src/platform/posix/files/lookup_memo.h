// POSIX stand-in: the recent path lookups of one thread, kept while the cached folders they came from stand.
#ifndef VANDREL_POSIX_LOOKUP_MEMO_H
#define VANDREL_POSIX_LOOKUP_MEMO_H

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/posix/files/path_resolve.h"

namespace vandrel::posix {

// Lookups whose every step came from a watched cache entry, by the path as
// given and what was asked. Such a walk gives the same answer again while the
// folder cache's generation stands (no entry has left it) and the prefix is
// the same text, so each call first hands both to hold().
class LookupMemo {
public:
    LookupMemo();
    // Forgets every lookup when the generation or the prefix is not the one held.
    void hold(std::uint64_t generation, const std::string& prefix);
    const PathLookup* find(std::u16string_view path, PathNeeds needs);
    void put(std::u16string_view path, PathNeeds needs, const PathLookup& lookup);

    // At most this many lookups, of paths up to this long.
    static constexpr std::size_t kLookups = 512;
    static constexpr std::size_t kLongestPath = 1024;

private:
    struct Kept {
        std::u16string path;
        PathNeeds needs;
        PathLookup lookup;
    };
    using Order = std::list<Kept>;
    using Index = std::unordered_map<std::u16string_view, Order::iterator>;
    Index& index_of(PathNeeds needs) { return needs == PathNeeds::stamp ? by_stamp_ : by_attributes_; }
    void clear();

    Order order_;  // most recently used first
    Index by_stamp_;
    Index by_attributes_;  // keyed by views of the paths in order_
    bool held_ = false;
    std::uint64_t generation_ = 0;
    std::string prefix_;
};

// The calling thread's memo.
LookupMemo& lookup_memo();

} // namespace vandrel::posix

#endif
