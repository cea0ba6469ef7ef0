// POSIX stand-in: the recent path lookups of one thread, kept while the cached folders they came from stand.
#include "platform/posix/files/lookup_memo.h"

namespace vandrel::posix {

LookupMemo::LookupMemo() {
    by_stamp_.reserve(kLookups);
    by_attributes_.reserve(kLookups);
}

void LookupMemo::hold(std::uint64_t generation, const std::string& prefix) {
    if (held_ && generation == generation_ && prefix == prefix_) return;
    clear();
    held_ = true;
    generation_ = generation;
    prefix_ = prefix;
}

const PathLookup* LookupMemo::find(std::u16string_view path, PathNeeds needs) {
    Index& index = index_of(needs);
    const auto found = index.find(path);
    if (found == index.end()) return nullptr;
    // Splicing relinks the node without copying it, so the iterators and the key views into its
    // path stay valid.
    order_.splice(order_.begin(), order_, found->second);
    return &found->second->lookup;
}

void LookupMemo::put(std::u16string_view path, PathNeeds needs, const PathLookup& lookup) {
    if (path.size() > kLongestPath) return;
    Index& index = index_of(needs);
    if (const auto found = index.find(path); found != index.end()) {
        found->second->lookup = lookup;
        order_.splice(order_.begin(), order_, found->second);
        return;
    }
    order_.push_front(Kept{std::u16string(path), needs, lookup});
    // The key must view the node's own copy of the path, since the caller's text may be gone by
    // the next lookup.
    index.emplace(order_.front().path, order_.begin());
    if (order_.size() > kLookups) {
        // Both indexes share one bound: the 513th lookup drops the least recently used, whichever
        // index holds it. Its key goes first, while the text it views still exists.
        index_of(order_.back().needs).erase(order_.back().path);
        order_.pop_back();
    }
}

void LookupMemo::clear() {
    by_stamp_.clear();
    by_attributes_.clear();
    order_.clear();
}

LookupMemo& lookup_memo() {
    // One memo per thread needs no lock, but each thread has to call hold() itself to notice a new
    // generation.
    thread_local LookupMemo memo;
    return memo;
}

} // namespace vandrel::posix
