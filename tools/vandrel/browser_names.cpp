// The names of the BROWSER values.
#include "browser_names.h"

namespace vandrel::tool {

// Maps each listed enumerator to its own spelling as a string literal, so the caller has nothing
// to free. The switch has no default case; a number matching no case falls past it to the
// placeholder name at the end.
const char* BrowserName(BROWSER browser) {
    switch (browser) {
    case BROWSER_UNKNOWN: return "BROWSER_UNKNOWN";
    case BROWSER_MS_4_NEW: return "BROWSER_MS_4_NEW";
    case BROWSER_NS_4_0: return "BROWSER_NS_4_0";
    case BROWSER_MS_4_70: return "BROWSER_MS_4_70";
    case BROWSER_NS_3: return "BROWSER_NS_3";
    case BROWSER_MS_4_OLD: return "BROWSER_MS_4_OLD";
    case BROWSER_NS_2: return "BROWSER_NS_2";
    case BROWSER_NS_4_5: return "BROWSER_NS_4_5";
    case BROWSER_MS_5: return "BROWSER_MS_5";
    case BROWSER_NS_6: return "BROWSER_NS_6";
    case BROWSER_MS_6: return "BROWSER_MS_6";
    case BROWSER_NS_7: return "BROWSER_NS_7";
    case BROWSER_MS_7: return "BROWSER_MS_7";
    }
    return "BROWSER_?";
}

} // namespace vandrel::tool
