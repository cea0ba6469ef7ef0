// A file's identity, its long path and its classic classification, from any spelling of its path.
#ifndef VANDREL_INVENTORY_FILE_IDENTITY_H
#define VANDREL_INVENTORY_FILE_IDENTITY_H

#include "inventory/wide_text.h"
#include "vandrel.h"

namespace vandrel::inventory {

// The lower-case short path, the identity UpdateList compares; the lower-case
// path itself when the system gives no short form.
WideString IdentityOf(const WideString& path);

// The long form of the path, or the path as given when the system gives none.
WideString LongPathOf(const WideString& path);

// What GetBrowserVersion says of the file, reached by its short path in the
// ANSI code page; BROWSER_UNKNOWN when that path does not convert.
BROWSER ClassicOf(const WideString& path);

} // namespace vandrel::inventory

#endif
