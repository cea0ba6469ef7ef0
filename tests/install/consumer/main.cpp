// A host built against an installed (or added) Vandrel: every header, both interfaces.
#include <vandrel.h>
#include <vandrel_browsers.h>
#include <vandrel_c.h>

#include <cstdio>
#include <cstring>

// Calls the C++ and the C interface of the library from an outside program and turns the results
// into an exit code for the build that runs it. Failures are counted and not fatal, so one run
// reports them all on stderr; the exit code is 0 only when the count stays at zero.
int main() {
    int failures = 0;
    auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };

    std::uint32_t minor = 7;
    // The preset 7 must survive, which shows that the minor version is not written when the file
    // cannot be identified.
    check(GetBrowserVersion("C:\\vandrel-consumer\\missing.exe", &minor) == BROWSER_UNKNOWN && minor == 7,
          "C++: a missing file is no browser");
    KString text("Consumer");
    text.ToLower();
    check(text == "consumer", "C++: KString across the boundary");

    vandrel_list* list = nullptr;
    check(vandrel_list_create(&list) == VANDREL_OK, "C: create a list");
    check(vandrel_list_append(list, "C:\\a.exe") == VANDREL_OK, "C: append");
    char buffer[16];
    size_t needed = 0;
    // The entry has eight characters, so needed is 9 with the NUL. The comparison comes last so
    // that buffer is read only after a successful call.
    check(vandrel_list_get(list, 0, buffer, sizeof buffer, &needed) == VANDREL_OK && needed == 9 &&
              std::strcmp(buffer, "C:\\a.exe") == 0,
          "C: read the entry back");
    vandrel_list_free(list);

    // The inventory links from both interfaces (it is run by the tests of a prefix).
    std::vector<vandrel::InstalledBrowser> (*inventory)() = &vandrel::ListInstalledBrowsers;
    // Taking the address makes the linker resolve the function without running it.
    check(inventory != nullptr, "C++: the inventory links");
    check(vandrel_browsers_count(nullptr, nullptr) == VANDREL_ERROR_INVALID_ARGUMENT, "C: inventory arguments checked");

    if (failures == 0) std::puts("consumer ok");
    return failures == 0 ? 0 : 1;
}
