// HKEY_CLASSES_ROOT as the inventory reads it: the user's Software\Classes over the machine's.
#ifndef VANDREL_INVENTORY_CLASSES_H
#define VANDREL_INVENTORY_CLASSES_H

#include <optional>
#include <vector>

#include "inventory/registry_reader.h"
#include "inventory/wide_text.h"

namespace vandrel::inventory {

struct ClassCommand {
    WideString command;
    Scope scope;  // whose Software\Classes held it
};

// The "shell\open\command" default value of a class (a ProgId, "http"): the
// first of the classes hives that holds one.
std::optional<ClassCommand> OpenCommandOf(const std::vector<Hive>& classes_hives, const WideString& class_name);

} // namespace vandrel::inventory

#endif
