// An open registry key that closes itself: every key the core opens or creates
// is held by one of these, so it is closed on every way out.
#ifndef VANDREL_REG_KEY_H
#define VANDREL_REG_KEY_H

#include "platform/win32_api.h"

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Where RegOpenKeyExA or RegCreateKeyExA puts the handle; closes any key held first.
    HKEY* Receive() {
        Close();
        return &key_;
    }
    HKEY Get() const { return key_; }
    bool IsOpen() const { return key_ != nullptr; }

    // Closes the key now (its result is not used); a later call does nothing.
    void Close() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
            key_ = nullptr;
        }
    }

private:
    HKEY key_ = nullptr;
};

#endif
