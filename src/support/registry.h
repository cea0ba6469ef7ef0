// Registry access: read one string value with a default, write one string value durably.
#ifndef VANDREL_REGISTRY_H
#define VANDREL_REGISTRY_H

#include "platform/win32_api.h"
#include "support/kstring.h"

// The text of a REG_SZ or REG_EXPAND_SZ value (unexpanded), or the default
// (null: the empty text) when anything fails. A null value name reads the
// key's default value.
KString ReadRegString(const char* sub_key, const char* value_name, HKEY root, const char* default_text);

// Creates the key if needed, writes the text as REG_SZ with its NUL and
// flushes it. A failure shows the error box and gives false.
bool WriteRegString(const char* sub_key, const char* value_name, HKEY root, const char* text);

// Shows the error box of a registry write that did not succeed.
void ReportRegistryWriteFailure();

#endif
