// Printing the browser inventory.
#include "browsers_report.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "browser_names.h"

namespace vandrel::tool {
namespace {

// Renders a list of browsers in the order given, as a table or as JSON. The table turns each
// browser into a row of texts and measures them all before printing, because the padding depends
// on the widest cell of each column. The JSON form takes the fields directly, so empty ones stay
// empty there, and adds details the table leaves out.
constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

// The width of a UTF-8 text on a terminal, counting one column a code point.
std::size_t display_width(const std::string& text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): C3 A9 is two bytes but
    // one column.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// The order must match the heading in PrintBrowserTable. A dash keeps an empty name or channel
// visible as a cell.
Row row_of(const InstalledBrowser& browser) {
    return {browser.name.empty() ? "-" : browser.name, browser.version, browser.channel.empty() ? "-" : browser.channel, browser.arch,
            browser.scope, browser.path};
}

} // namespace

void PrintBrowserTable(std::ostream& out, const std::vector<InstalledBrowser>& browsers) {
    if (browsers.empty()) {
        out << "No browsers found.\n";
        return;
    }
    const Row heading = {"NAME", "VERSION", "CHANNEL", "ARCH", "SCOPE", "PATH"};
    std::array<std::size_t, kColumns> widths{};
    auto widen = [&widths](const Row& row) {
        for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], display_width(row[i]));
    };
    // Measuring the heading too keeps a column at least as wide as its title.
    widen(heading);
    for (const InstalledBrowser& browser : browsers) widen(row_of(browser));

    auto print = [&](const char* mark, const Row& row) {
        out << mark;
        for (std::size_t i = 0; i < kColumns; ++i) {
            out << row[i];
            // The subtraction cannot wrap, since widths holds the maximum over these same rows. In
            // a column four wide, "x64" gets 4 - 3 + 2 = 3 spaces; the last column gets none, so
            // lines carry no padding at the end.
            if (i + 1 < kColumns) out << std::string(widths[i] - display_width(row[i]) + 2, ' ');
        }
        out << '\n';
    };
    print("  ", heading);
    // Both marks are two characters wide, which keeps the rows aligned with the heading.
    for (const InstalledBrowser& browser : browsers) print(browser.is_default ? "* " : "  ", row_of(browser));
    const bool any_default = std::any_of(browsers.begin(), browsers.end(),
                                         [](const InstalledBrowser& browser) { return browser.is_default; });
    if (any_default) out << "(* the default browser for http)\n";
}

void PrintBrowserJson(std::ostream& out, const std::vector<InstalledBrowser>& browsers) {
    // The ordered type prints keys in the order they are added, and starting from an explicit
    // array makes an empty list print as [].
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const InstalledBrowser& browser : browsers) {
        array.push_back({{"path", browser.path},
                         {"family", browser.family},
                         {"name", browser.name},
                         {"channel", browser.channel},
                         {"version", browser.version},
                         {"arch", browser.arch},
                         {"scope", browser.scope},
                         {"default", browser.is_default},
                         {"found_by", browser.found_by},
                         {"classic",
                          {{"browser", BrowserName(browser.classic)}, {"number", static_cast<int>(browser.classic)}}}});
    }
    // Texts come from files and the registry: a byte that is no UTF-8 is replaced, never fatal.
    out << array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

} // namespace vandrel::tool
