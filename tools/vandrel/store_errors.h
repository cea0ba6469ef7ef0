// Counts the library's error boxes during one command and prints each as a line on standard error.
#ifndef VANDREL_TOOL_STORE_ERRORS_H
#define VANDREL_TOOL_STORE_ERRORS_H

namespace vandrel::tool {

// While alive, every error box becomes "Caption: text" on standard error.
class StoreErrors {
public:
    StoreErrors();
    ~StoreErrors();
    StoreErrors(const StoreErrors&) = delete;
    StoreErrors& operator=(const StoreErrors&) = delete;

    int Count() const;
};

} // namespace vandrel::tool

#endif
