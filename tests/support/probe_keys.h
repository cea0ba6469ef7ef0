// The registry keys the discovery probes read, for fixtures.
#ifndef VANDREL_TEST_PROBE_KEYS_H
#define VANDREL_TEST_PROBE_KEYS_H

namespace vandrel::test {

constexpr const char kMarkupCommand[] = "NetscapeMarkup\\shell\\open\\command";  // below HKEY_CLASSES_ROOT
constexpr const char kHtmlCommand[] = "htmlfile\\shell\\open\\command";          // below HKEY_CLASSES_ROOT
constexpr const char kNavigator[] = "Software\\Netscape\\Netscape Navigator\\";  // below HKEY_LOCAL_MACHINE
constexpr const char kNetscape6[] = "Software\\Netscape\\Netscape 6\\";
constexpr const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

} // namespace vandrel::test

#endif
