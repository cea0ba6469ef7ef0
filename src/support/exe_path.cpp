// Executable path extraction: cut the executable out of a shell command line and ask the system for its 8.3 form.
#include "support/exe_path.h"

#include "platform/win32_api.h"

namespace {

// The path part of a command line: a quoted path without its quotes and the
// white space inside them; an unquoted text cut at its first space only when
// a quote follows later; any other text whole.
KString command_path(const KString& text) {
    KString path = text;
    const int quote = path.Find('"');
    if (quote == 0) {
        path = path.Mid(1, -1);
        const int closing = path.Find('"');
        if (closing != -1) path = path.Left(closing);
        path.TrimLeading();
        path.TrimTrailing();
    } else if (quote > 0) {
        const int space = path.Find(' ');
        if (space != -1) path = path.Left(space);
    }
    return path;
}

} // namespace

KString GetShortExePath(const char* text) {
    const KString path = command_path(KString(text));
    if (path.IsEmpty()) return KString();
    char buffer[MAX_PATH];
    const DWORD count = GetShortPathNameA(path, buffer, MAX_PATH);
    // A short form that does not fit the buffer is no usable path.
    if (count >= MAX_PATH) return KString();
    buffer[count] = '\0';
    return KString(buffer);
}
