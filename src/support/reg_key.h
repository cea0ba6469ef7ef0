// An open registry key, closed when its holder goes out of scope.
#ifndef VANDREL_REG_KEY_H
#define VANDREL_REG_KEY_H

#include "platform/win32_api.h"

class RegKey {
public:
    explicit RegKey(HKEY key) : key_(key) {}
    ~RegKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    HKEY get() const { return key_; }

private:
    HKEY key_;
};

#endif
