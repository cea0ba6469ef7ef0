// The channel rules: one small table per place a channel shows.
#include "inventory/channel.h"

#include <cstddef>

namespace vandrel::inventory {
namespace {

struct Mark {
    const char* text;  // lower-case ASCII
    const char* channel;
};

// The name without a per-user suffix (".<user name>" or "." and base32 characters).
WideString without_suffix(const WideString& name) {
    // Cuts at the first dot, so "BraveSSHTM.ABC" becomes "BraveSSHTM"; a name that starts with a
    // dot becomes empty.
    const std::size_t dot = name.find('.');
    return dot == WideString::npos ? name : name.substr(0, dot);
}

// Lets one mark cover spaced and joined spellings: "Opera Developer" and "OperaDeveloper" both
// become "operadeveloper".
WideString lower_without_spaces(const WideString& text) {
    WideString out;
    for (WCHAR c : ToLower(text)) {
        if (c != ' ') out += c;
    }
    return out;
}

template <std::size_t N>
std::string exact(WideView lower, const Mark (&marks)[N]) {
    for (const Mark& mark : marks) {
        if (EqualsAscii(lower, mark.text)) return mark.channel;
    }
    return {};
}

template <std::size_t N>
std::string contained(const WideString& lower, const Mark (&marks)[N]) {
    for (const Mark& mark : marks) {
        if (HoldsAscii(lower, mark.text)) return mark.channel;
    }
    return {};
}

bool ends_with(const WideString& text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualsAscii(WideView(text).substr(text.size() - suffix.size()), suffix);
}

// A letter followed by a digit in a version string ("62.0a1", "129.0b5").
bool has_tag(const WideString& lower, WCHAR letter) {
    // The bounds keep both neighbours inside the string, so texts under three characters never
    // match. In "62.0a1" the letter at index 4 has '0' before it and '1' after it.
    for (std::size_t i = 1; i + 1 < lower.size(); ++i) {
        if (lower[i] == letter && lower[i - 1] >= '0' && lower[i - 1] <= '9' && lower[i + 1] >= '0' &&
            lower[i + 1] <= '9') {
            return true;
        }
    }
    return false;
}

} // namespace

std::string ChannelOfStartMenuName(const WideString& name) {
    const WideString lower = lower_without_spaces(without_suffix(name));
    // The longer word first: "developer" ends in neither "dev" nor "beta".
    static const Mark kEndings[] = {{"canary", "canary"}, {"nightly", "nightly"}, {"developer", "developer"},
                                    {"beta", "beta"},     {"dev", "dev"},         {"stable", "stable"},
                                    {"esr", "esr"}};
    for (const Mark& mark : kEndings) {
        if (ends_with(lower, mark.text)) return mark.channel;
    }
    // The names of the stable channels, which carry no word of their own.
    static const Mark kStable[] = {{"googlechrome", "stable"}, {"microsoftedge", "stable"}, {"brave", "stable"},
                                   {"vivaldi", "stable"}};
    return exact(lower, kStable);
}

std::string ChannelOfProgId(const WideString& prog_id) {
    static const Mark kProgIds[] = {
        {"chromehtml", "stable"},      {"chromebhtml", "beta"},      {"chromedhtml", "dev"},
        {"chromesshtm", "canary"},     {"msedgehtm", "stable"},      {"msedgebhtml", "beta"},
        {"msedgedhtml", "dev"},        {"msedgesshtm", "canary"},    {"bravehtml", "stable"},
        {"bravebhtml", "beta"},        {"bravedhtml", "dev"},        {"bravesshtm", "nightly"},
        {"operastable", "stable"},     {"operabeta", "beta"},        {"operadeveloper", "developer"},
        {"operagxstable", "stable"},   {"vivaldihtm", "stable"},
    };
    // The tables hold names without suffix, so the suffix has to go before the exact comparison.
    return exact(ToLower(without_suffix(prog_id)), kProgIds);
}

std::string ChannelOfUpdaterTag(const WideString& ap) {
    const WideString lower = ToLower(ap);
    static const Mark kTokens[] = {{"stable", "stable"}, {"beta", "beta"},       {"dev", "dev"},
                                   {"canary", "canary"}, {"nightly", "nightly"}};
    std::size_t start = 0;
    while (start <= lower.size()) {
        std::size_t end = start;
        while (end < lower.size() && lower[end] != '-' && lower[end] != '_' && lower[end] != ' ' &&
               lower[end] != ',' && lower[end] != ';') {
            ++end;
        }
        std::string channel = exact(WideView(lower).substr(start, end - start), kTokens);
        if (!channel.empty()) return channel;
        start = end + 1;
    }
    return {};
}

std::string ChannelOfFolder(const WideString& path) {
    static const Mark kFolders[] = {
        {"\\google\\chrome\\application\\", "stable"},
        {"\\google\\chrome beta\\", "beta"},
        {"\\google\\chrome dev\\", "dev"},
        {"\\google\\chrome sxs\\", "canary"},
        {"\\microsoft\\edge\\application\\", "stable"},
        {"\\microsoft\\edge beta\\", "beta"},
        {"\\microsoft\\edge dev\\", "dev"},
        {"\\microsoft\\edge sxs\\", "canary"},
        {"\\bravesoftware\\brave-browser\\", "stable"},
        {"\\bravesoftware\\brave-browser-beta\\", "beta"},
        {"\\bravesoftware\\brave-browser-dev\\", "dev"},
        {"\\bravesoftware\\brave-browser-nightly\\", "nightly"},
        {"\\opera\\", "stable"},
        {"\\opera beta\\", "beta"},
        {"\\opera developer\\", "developer"},
        {"\\opera gx\\", "stable"},
        {"\\vivaldi\\application\\", "stable"},
        {"\\firefox developer edition\\", "developer"},
        {"\\firefox nightly\\", "nightly"},
    };
    // The backslashes around each mark make it match whole folder names: "\opera\" is not found in
    // "\opera beta\". The path must have its long folder names, as a shortened one would match no
    // mark.
    return contained(ToLower(path), kFolders);
}

std::string ChannelOfGecko(const WideString& product, const WideString& version) {
    static const Mark kProducts[] = {{"developer edition", "developer"}, {"nightly", "nightly"}, {"beta", "beta"},
                                     {"esr", "esr"}};
    std::string by_product = contained(ToLower(product), kProducts);
    // The product name outranks the version, so "Firefox Nightly" is nightly even with a plain
    // version number.
    if (!by_product.empty()) return by_product;
    const WideString lower = ToLower(version);
    // Has to precede the digit test below, which would call "115.3.0esr" stable.
    if (lower.find(Wide("esr")) != WideString::npos) return "esr";
    if (has_tag(lower, 'a')) return "nightly";
    if (has_tag(lower, 'b')) return "beta";
    // A version that starts with a digit and has no tag, such as "129.0", counts as stable; an
    // empty one or one starting otherwise stays undecided.
    if (!lower.empty() && lower[0] >= '0' && lower[0] <= '9') return "stable";
    return {};
}

std::string ChannelOfOperaProduct(const WideString& product) {
    static const Mark kProducts[] = {{"opera beta", "beta"},
                                     {"opera developer", "developer"},
                                     {"opera internet browser", "stable"},
                                     {"opera gx internet browser", "stable"}};
    // "Opera beta Internet Browser" does not contain "opera internet browser", so the stable marks
    // cannot claim it.
    return contained(ToLower(product), kProducts);
}

} // namespace vandrel::inventory
