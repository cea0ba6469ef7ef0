// The platform seam: the only file that chooses a platform. The core includes
// this instead of any system header and calls the Win32 functions it declares.
#ifndef VANDREL_WIN32_API_H
#define VANDREL_WIN32_API_H

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include <winver.h>
#  include <oleauto.h>
#  include <shlobj.h>
#  include <io.h>
#  include <mbctype.h>
#  include <mbstring.h>
#  include <stdio.h>
// A literal of WCHAR text, the same spelling for both builds.
#  define VANDREL_WIDE(text) L##text
#else
#  include "platform/posix/win32_types.h"
#  include "platform/posix/crt_api.h"
#  include "platform/posix/kernel_api.h"
#  include "platform/posix/text/oleaut_api.h"
#  include "platform/posix/registry/registry_api.h"
#  include "platform/posix/files/shell_api.h"
#  include "platform/posix/user/user_api.h"
#  include "platform/posix/version/version_api.h"
#  define VANDREL_WIDE(text) u##text
#endif

#include "platform/message_box_hook.h"

#endif
