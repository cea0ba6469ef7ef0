// Printing paths and their classification, as text lines or as a JSON array.
#ifndef VANDREL_TOOL_REPORT_H
#define VANDREL_TOOL_REPORT_H

#include <ostream>
#include <string>
#include <vector>

#include "vandrel.h"

namespace vandrel::tool {

struct Classified {
    std::string path;
    BROWSER browser;
    bool has_minor;
    std::uint32_t minor;
};

// GetBrowserVersion of the path, noting whether it handed back a minor version.
Classified Classify(const std::string& path);

// Paths are ANSI code page text; what is printed is UTF-8.
// One path a line, front first.
void PrintPaths(std::ostream& out, const BrowserPathList& list);
// "PATH: NAME (NUMBER)" and ", minor N" where one was handed back.
void PrintClassified(std::ostream& out, const std::vector<Classified>& items);
// [{"path": ..., "browser": NAME, "number": N, "minor": M}, ...], minor only where handed back.
void PrintJson(std::ostream& out, const std::vector<Classified>& items);

} // namespace vandrel::tool

#endif
