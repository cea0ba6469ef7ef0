// One record per file: the candidates that name the same file, merged.
#ifndef VANDREL_INVENTORY_RECORD_MERGE_H
#define VANDREL_INVENTORY_RECORD_MERGE_H

#include <string>
#include <vector>

#include "inventory/candidate.h"

namespace vandrel::inventory {

// The candidates of one file, in the order the sources named them.
struct FileGroup {
    WideString identity;  // IdentityOf the file
    WideString path;      // the first spelling found
    std::vector<Candidate> candidates;
};

// Groups existing files by identity, in the order first found; identify(path)
// gives the identity, or empty for a path that names no existing file.
template <typename Identify>
std::vector<FileGroup> GroupByFile(const Candidates& candidates, Identify identify);

// The sources' names, each once, in the order of Source.
std::vector<std::string> FoundBy(const FileGroup& group);

// Whether a source that registers browsers as browsers named it (StartMenuInternet, RegisteredApplications).
bool IsRegistered(const FileGroup& group);

// The channel the registrations name: the updater's first, then StartMenuInternet, RegisteredApplications,
// the ProgIds, then any other; empty when none names one.
std::string RegisteredChannel(const FileGroup& group);

// "user" for a file whose long path lies below the user's profile; else "machine" when a machine
// registration named it, "user" when only the user's did, "machine" otherwise.
std::string ScopeOf(const FileGroup& group, const WideString& long_path, const Folders& folders);

} // namespace vandrel::inventory

#include "inventory/record_merge_impl.h"

#endif
