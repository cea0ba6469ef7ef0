// Merging what the sources say of one file.
#include "inventory/record_merge.h"

#include <algorithm>
#include <array>

namespace vandrel::inventory {

// Answers questions about one group of candidates that name the same file: which sources found it,
// whether it is registered as a browser, and its channel and scope. The functions only read the
// group and keep no state. FoundBy marks sources in a table indexed by Source, so duplicates
// collapse and the result follows the enum's order.
std::vector<std::string> FoundBy(const FileGroup& group) {
    std::array<bool, kSourceCount> found{};
    for (const Candidate& candidate : group.candidates) found[static_cast<std::size_t>(candidate.source)] = true;
    std::vector<std::string> names;
    for (int source = 0; source < kSourceCount; ++source) {
        if (found[static_cast<std::size_t>(source)]) names.emplace_back(SourceName(static_cast<Source>(source)));
    }
    return names;
}

bool IsRegistered(const FileGroup& group) {
    return std::any_of(group.candidates.begin(), group.candidates.end(), [](const Candidate& candidate) {
        return candidate.source == Source::kStartMenu || candidate.source == Source::kRegisteredApps;
    });
}

std::string RegisteredChannel(const FileGroup& group) {
    // The source decides before the position in the group; within one source, the first candidate
    // with a channel wins.
    for (const Source source : {Source::kVendor, Source::kStartMenu, Source::kRegisteredApps, Source::kProgId}) {
        for (const Candidate& candidate : group.candidates) {
            if (candidate.source == source && !candidate.channel.empty()) return candidate.channel;
        }
    }
    for (const Candidate& candidate : group.candidates) {
        if (!candidate.channel.empty()) return candidate.channel;
    }
    return {};
}

std::string ScopeOf(const FileGroup& group, const WideString& long_path, const Folders& folders) {
    if (IsBelow(long_path, folders.profile) || IsBelow(long_path, folders.local_app_data)) return "user";
    bool user = false;
    for (const Candidate& candidate : group.candidates) {
        // One machine candidate settles it at once, while a user one is only remembered, since a
        // machine one may still follow.
        if (candidate.scope == Scope::kMachine) return "machine";
        if (candidate.scope == Scope::kUser) user = true;
    }
    return user ? "user" : "machine";
}

} // namespace vandrel::inventory
