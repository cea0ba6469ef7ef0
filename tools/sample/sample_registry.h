// Writing the sample's registry values: through this build's registry calls, or as
// registry-editor files for Wine's own editors to load.
#ifndef VANDREL_SAMPLE_REGISTRY_H
#define VANDREL_SAMPLE_REGISTRY_H

#include <string>
#include <vector>

#include "sample_layout.h"

namespace vandrel::sample {

// Sets every value in the view its writer writes; returns the keys that failed.
std::vector<std::string> ApplyValues(const std::vector<SampleValue>& values, const Folders& folders);

// Writes FOLDER/sample-64.reg (the values a 64-bit installer or anyone writes: for the
// 64-bit editor) and FOLDER/sample-32.reg (those of 32-bit installers: for the 32-bit
// editor, which the system redirects), UTF-16 with a byte-order mark. On a 32-bit
// system both load into the one view. False when a file could not be written.
bool WriteRegFiles(const std::vector<SampleValue>& values, const Folders& folders, const std::string& folder);

// The current user's local application data as the registry states it, UTF-8; empty
// when it states none.
std::string LocalAppData();
// Records it for a prefix that has none yet, as Wine does for a user of that name.
bool SetLocalAppData(const std::string& utf8_path);

} // namespace vandrel::sample

#endif
