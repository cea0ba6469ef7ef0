// POSIX stand-in for MessageBoxA: the caption and the text on one line of standard error.
#include <cerrno>
#include <string>
#include <unistd.h>

#include "platform/posix/syscalls.h"
#include "platform/posix/user/user_api.h"

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    const std::string line = std::string(caption != nullptr ? caption : "Error") + ": " + (text != nullptr ? text : "") + "\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = vandrel::posix::syscalls().write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    return IDOK;
}
