// GroupByFile, kept apart from the declarations it belongs to.
#ifndef VANDREL_INVENTORY_RECORD_MERGE_IMPL_H
#define VANDREL_INVENTORY_RECORD_MERGE_IMPL_H

#include <unordered_map>

namespace vandrel::inventory {

template <typename Identify>
std::vector<FileGroup> GroupByFile(const Candidates& candidates, Identify identify) {
    std::vector<FileGroup> groups;
    // Hashed: the keys are long paths that share their fronts, which ordered maps compare again and again.
    std::unordered_map<WideString, std::size_t> by_identity;
    std::unordered_map<WideString, WideString> known;  // lower-case spelling -> identity, so each spelling is looked up once
    for (const Candidate& candidate : candidates) {
        const WideString spelling = ToLower(candidate.path);
        auto seen = known.find(spelling);
        if (seen == known.end()) seen = known.emplace(spelling, identify(candidate.path)).first;
        const WideString& identity = seen->second;
        if (identity.empty()) continue;
        const auto [at, added] = by_identity.emplace(identity, groups.size());
        if (added) groups.push_back({identity, candidate.path, {}});
        groups[at->second].candidates.push_back(candidate);
    }
    return groups;
}

} // namespace vandrel::inventory

#endif
