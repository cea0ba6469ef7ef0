// The message box the core shows goes through one replaceable function, so
// that tests and the vandrel command can count or print boxes on both builds.
#ifndef VANDREL_MESSAGE_BOX_HOOK_H
#define VANDREL_MESSAGE_BOX_HOOK_H

namespace vandrel::platform {

using MessageBoxFunction = int (*)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Shows a message box through the current function (MessageBoxA unless replaced).
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Replaces the function; null restores MessageBoxA. Returns the previous one.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

} // namespace vandrel::platform

#endif
