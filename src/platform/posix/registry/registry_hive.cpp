// POSIX stand-in: a Wine registry file held as its bytes plus an index of its key sections.
#include "platform/posix/registry/registry_hive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <tuple>

#include "platform/posix/registry/registry_key_name.h"
#include "platform/posix/text/utf16le.h"

namespace vandrel::posix::reg {
namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
// Blank lines past this many before a key line are padding left by an addition.
constexpr std::size_t kLongLead = 16;
// Lookups remembered at most; past this the memo starts again.
constexpr std::size_t kMaxLookups = 65536;

std::string_view without_line_end(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Wine's form of a value: a quoted string. A cut copy of such a line never reads as a
// value (Wine and this layer both need its closing quote), so it alone may be appended.
bool written_quoted(const ValueData& data) {
    const std::string& b = data.bytes;
    return (data.type == 1 || data.type == 2 || data.type == 7) && b.size() >= 2 && b.size() % 2 == 0 &&
           b[b.size() - 1] == '\0' && b[b.size() - 2] == '\0';
}

// How a folded name stands to a folded prefix: 0 it does not start with it, 1 it is it,
// 2 it starts with it and goes on.
int prefix_match(std::string_view escaped, std::u16string_view prefix) {
    FoldedName name(escaped);
    for (char16_t unit : prefix) {
        if (name.next() != unit) return 0;
    }
    return name.next() < 0 ? 1 : 2;
}

std::u16string with_separator(std::u16string_view folded) {
    std::u16string prefix(folded);
    if (!prefix.empty()) prefix += u'\0';
    return prefix;
}

// Whether the line that ends just before next (its line end included) ends with '\\'.
bool continued(const char* text, std::size_t start, std::size_t next) {
    while (next > start && (text[next - 1] == '\n' || text[next - 1] == '\r')) --next;
    return next > start && text[next - 1] == '\\';
}

// Calls f with each record of a section's body (after its key line, up to end): a line
// and, while it ends with '\\', the lines that continue it, line ends included. Each line's
// end is looked for once, no further than end.
template <typename F>
void for_each_record(std::string_view data, std::size_t key_line, std::size_t end, const F& f) {
    const char* const text = data.data();
    const auto line_end = [&](std::size_t from) {
        const void* eol = std::memchr(text + from, '\n', end - from);
        return eol == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(eol) - text) + 1;
    };
    for (std::size_t pos = key_line < end ? line_end(key_line) : end; pos < end;) {
        std::size_t line = pos;
        std::size_t stop = line_end(pos);
        while (stop < end && continued(text, line, stop)) {
            line = stop;
            stop = line_end(stop);
        }
        f(data.substr(pos, stop - pos));
        pos = stop;
    }
}

// The same with only the records that may be value lines: those that start with '"' or '@'.
template <typename F>
void for_each_value_record(std::string_view data, std::size_t key_line, std::size_t end, const F& f) {
    for_each_record(data, key_line, end, [&f](std::string_view record) {
        if (record[0] == '"' || record[0] == '@') f(record);
    });
}

// Room for more elements at once; still growing by doubling, as a section added at a time needs.
template <typename Vector>
void make_room(Vector& items, std::size_t more) {
    if (items.size() + more > items.capacity()) items.reserve(std::max(items.size() + more, 2 * items.capacity()));
}

// The start of the next key line at or after from: the '\n' before its '['.
std::size_t next_key_line(std::string_view data, std::size_t from) {
    // '[' is rare elsewhere in a registry file, so it is looked for rather than line ends.
    for (std::size_t at = data.find('[', from + 1); at != std::string_view::npos; at = data.find('[', at + 1)) {
        if (data[at - 1] == '\n') return at - 1;
    }
    return std::string_view::npos;
}

// Each byte of an escaped name as fold_name folds it when it stands for itself; the bytes
// that do not ('"', '\\' and those past 0x7F) as 'A', which no folded name holds.
constexpr std::array<char16_t, 256> folded_plain_bytes() {
    std::array<char16_t, 256> folded{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool plain = c < 0x80 && c != '"' && c != '\\';
        folded[c] = static_cast<char16_t>(!plain ? 'A' : c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
    return folded;
}
constexpr std::array<char16_t, 256> kFoldedPlainBytes = folded_plain_bytes();

// Where the data of a record that is a value line of this folded name starts (its '='
// as parse_value_line expects it), told from the name alone; npos for any other record.
std::size_t value_data_of(std::string_view content, std::u16string_view folded_name) {
    constexpr std::size_t kNone = std::string_view::npos;
    if (content.empty()) return kNone;
    if (content[0] == '@') return folded_name.empty() ? 1 : kNone;
    if (content[0] != '"') return kNone;
    // Plain ASCII stands for itself: most names differ within their first bytes. The bytes
    // are compared as folded while they agree with the name's units; the byte they stop at
    // tells the rest.
    const std::size_t compared = std::min(content.size(), folded_name.size() + 1);
    std::size_t i = 1;
    while (i < compared && kFoldedPlainBytes[static_cast<unsigned char>(content[i])] == folded_name[i - 1]) ++i;
    if (i < content.size()) {
        const auto c = static_cast<unsigned char>(content[i]);
        if (c == '"') return i - 1 == folded_name.size() ? i + 1 : kNone;
        if (c != '\\' && c < 0x80) return kNone;
    }
    std::size_t end = 0;
    const auto name = unescape(content.substr(1), '"', end);
    return name && fold_name(*name) == folded_name ? 1 + end : kNone;
}

} // namespace

Hive Hive::empty(std::string_view root_comment, bool win64) {
    Hive hive;
    hive.registry_file_ = true;
    hive.win64_ = win64;
    hive.bytes_ = HiveText(std::string(kHeader) + "\n;; All keys relative to " + std::string(root_comment) +
                           "\n\n#arch=" + (win64 ? "win64" : "win32") + "\n");
    hive.header_end_ = hive.bytes_.size();
    hive.saved_size_ = hive.bytes_.size();
    return hive;
}

Hive::Hive(HiveText bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() >= kTextLimit) throw std::bad_alloc();
    const std::string_view data(bytes_);
    saved_size_ = data.size();
    header_end_ = data.size();
    const bool header_ok = data.substr(0, kHeader.size()) == kHeader &&
                           (data.size() == kHeader.size() || data[kHeader.size()] == '\n' ||
                            data[kHeader.size()] == '\r');
    if (!header_ok) return;
    registry_file_ = true;
    index_from(0);
    win64_ = data.substr(0, header_end_).find("#arch=win64") != std::string_view::npos;
}

const Hive::SectionChange* Hive::change_of(std::size_t index) const {
    if (changes_.empty()) return nullptr;
    const auto found = changes_.find(index);
    return found == changes_.end() ? nullptr : &found->second;
}

bool Hive::removed(std::size_t index) const {
    const SectionChange* change = change_of(index);
    return change != nullptr && change->removed;
}

bool Hive::dirty(std::size_t index) const {
    const SectionChange* change = change_of(index);
    return change != nullptr && change->dirty;
}

std::string_view Hive::name_of(const Section& section) const {
    return std::string_view(bytes_).substr(section.key_line + 1, section.name_end - section.key_line - 1);
}

std::u16string Hive::path_of(const Section& section) const {
    std::size_t end = 0;
    return unescape(name_of(section), '\0', end).value_or(std::u16string());
}

int Hive::compare(std::size_t a, std::size_t b) const {
    return compare_names(name_of(sections_[a]), name_of(sections_[b]));
}

void Hive::index_from(std::size_t offset) {
    const std::string_view data(bytes_);
    const std::size_t first_new = sections_.size();
    std::size_t floor = offset;
    // Room for a section every 32 bytes, more than files hold, so that the index is stored
    // without being copied as it grows; pages not used are never touched.
    const std::size_t room = (data.size() - offset) / 32 + 1;
    make_room(sections_, room);
    make_room(sorted_, room);
    for (std::size_t pos = next_key_line(data, offset == 0 ? 0 : offset - 1); pos != std::string_view::npos;
         pos = next_key_line(data, pos + 2)) {
        Section section;
        section.key_line = static_cast<std::uint32_t>(pos + 1);
        // Each section owns the blank lines just before its key line.
        std::size_t start = section.key_line;
        while (start > floor) {
            const std::size_t previous_end = start - 1; // the '\n' ending the previous line
            // Blank: empty, or a lone '\r'; told from the bytes just before its end.
            std::size_t previous_start = previous_end;
            if (previous_end > 0 && data[previous_end - 1] != '\n') {
                if (data[previous_end - 1] != '\r' || (previous_end > 1 && data[previous_end - 2] != '\n')) break;
                previous_start = previous_end - 1;
            }
            if (previous_start < floor) break;
            start = previous_start;
        }
        section.begin = static_cast<std::uint32_t>(start);
        const std::size_t name_end = key_name_end_at(data.substr(section.key_line));
        if (name_end != std::string_view::npos) {
            section.name_end = static_cast<std::uint32_t>(section.key_line + name_end);
        }
        sections_.push_back(section);
        floor = section.key_line + 1;
    }
    const std::size_t count = sections_.size();
    for (std::size_t i = first_new; i < count; ++i) {
        sections_[i].end = i + 1 < count ? sections_[i + 1].begin : static_cast<std::uint32_t>(data.size());
    }
    const std::size_t next_begin = count > first_new ? sections_[first_new].begin : data.size();
    if (first_new > 0) {
        sections_[first_new - 1].end = static_cast<std::uint32_t>(next_begin);
    } else {
        header_end_ = next_begin;
    }

    // Wine writes its keys sorted: the sorted run is taken as it stands, one comparison
    // of neighbours a key; what follows it is sorted on its own and merged in.
    std::vector<std::size_t> tail;
    for (std::size_t i = first_new; i < count; ++i) {
        const Section& section = sections_[i];
        if (run_end_ == i) {
            if (!section.named()) {
                run_end_ = i + 1;
                continue;
            }
            const int c = sorted_.empty() ? 1 : compare(i, sorted_.back());
            if (c >= 0) {
                if (c == 0) repeated_bytes_ += section.end - section.begin;
                sorted_.push_back(i);
                run_end_ = i + 1;
                continue;
            }
        }
        if (section.named()) {
            tail.push_back(i);
            repeated_bytes_ += section.end - section.begin;
        }
    }
    const auto less = [this](std::size_t a, std::size_t b) {
        const int c = compare(a, b);
        return c < 0 || (c == 0 && a < b);
    };
    if (tail.size() < 32) {
        for (std::size_t i : tail) sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), i, less), i);
    } else {
        // The tail is mostly runs in order too (keys added a group at a time): its runs are
        // found with one comparison a key and merged pairwise.
        std::vector<std::size_t> bounds{0};
        for (std::size_t k = 1; k < tail.size(); ++k) {
            if (compare(tail[k - 1], tail[k]) > 0) bounds.push_back(k);
        }
        bounds.push_back(tail.size());
        while (bounds.size() > 2) {
            const std::size_t runs = bounds.size() - 1;
            std::vector<std::size_t> merged{0};
            for (std::size_t j = 0; j + 1 < runs; j += 2) {
                const auto at = [&](std::size_t b) { return tail.begin() + static_cast<std::ptrdiff_t>(bounds[b]); };
                std::inplace_merge(at(j), at(j + 1), at(j + 2), less);
                merged.push_back(bounds[j + 2]);
            }
            if (runs % 2 == 1) merged.push_back(bounds[runs]);
            bounds = std::move(merged);
        }
        const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
        sorted_.insert(sorted_.end(), tail.begin(), tail.end());
        std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), less);
    }

    // The keys that may be symbolic links: those with a line that starts "#link". Whether
    // one is a link is decided from its parsed lines when a path goes through it.
    const std::size_t new_lines = first_new < count ? sections_[first_new].key_line : data.size();
    for (std::size_t pos = data.find("#link", new_lines); pos != std::string_view::npos;
         pos = data.find("#link", pos + 1)) {
        if (data[pos - 1] != '\n') continue;
        const auto after = std::upper_bound(sections_.begin(), sections_.end(), pos,
                                            [](std::size_t at, const Section& s) { return at < s.key_line; });
        if (after == sections_.begin() || !std::prev(after)->named()) continue;
        link_keys_.push_back(fold_path(path_of(*std::prev(after))));
    }
    std::sort(link_keys_.begin(), link_keys_.end());
    link_keys_.erase(std::unique(link_keys_.begin(), link_keys_.end()), link_keys_.end());
    forget_lookups();
}

void Hive::forget_lookups() {
    found_.clear();
    found_below_.clear();
    sub_key_lists_.clear();
    last_value_ = {};
}

namespace {

// What a memo holds for the key, or what search finds, then remembered: the key is hashed
// once either way. Past kMaxLookups the memo starts again.
template <typename Memo, typename Search>
Hive::KeyRef remembered(Memo& memo, const std::u16string& key, const Search& search) {
    auto [it, added] = memo.try_emplace(key);
    if (!added) return it->second;
    if (memo.size() > kMaxLookups) {
        memo.clear();
        it = memo.try_emplace(key).first;
    }
    try {
        it->second = search();
    } catch (...) {
        memo.erase(it);
        throw;
    }
    return it->second;
}

} // namespace

Hive::KeyRef Hive::find(std::u16string_view path) const {
    fold_path(path, folded_);
    return remembered(found_, folded_, [&] { return search(path, true); });
}

Hive::KeyRef Hive::find_below(const KeyRef& parent, std::u16string_view path, std::size_t child) const {
    if (!parent.exists || child == 0 || child >= path.size() || path[child - 1] != u'\\' ||
        path.find(u'\\', child) != std::u16string_view::npos) {
        return find(path);
    }
    // While the index is unchanged (any change forgets this memo) a key that exists is told
    // by where its sections start (or, implied by its sub keys, its first descendant's) and
    // the length of its path: two keys with the same start are one above the other. Then
    // the child's folded name.
    constexpr std::size_t kUnits = sizeof(std::size_t) / sizeof(char16_t);
    const std::u16string_view name = path.substr(child);
    below_key_.resize(2 * kUnits + name.size());
    std::size_t place = parent.first;
    std::size_t length = child;
    for (std::size_t i = 0; i < kUnits; ++i, place >>= 16, length >>= 16) {
        below_key_[i] = static_cast<char16_t>(place & 0xFFFF);
        below_key_[kUnits + i] = static_cast<char16_t>(length & 0xFFFF);
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        // ASCII letters here, the rest (and the units fold_path maps apart) as fold_path folds them.
        const char16_t c = name[i];
        below_key_[2 * kUnits + i] = c < 0x80 && c > 1 ? (c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c)
                                                       : fold_path_unit(c);
    }
    return remembered(found_below_, below_key_, [&] { return search(path, false, child); });
}

Hive::KeyRef Hive::search(std::u16string_view path, bool folded, std::size_t child) const {
    // An ASCII path escaped as a file spells it ('\' doubled) is searched byte by byte
    // where the names agree, so the long front parts that keys share cost no decoding.
    // Written through a pointer into room for the worst case: every unit a doubled '\'.
    // A parent's part (before child) escaped by the search before is kept: the sub keys
    // of one key are looked up one after another.
    std::size_t from = 0;
    std::size_t kept = 0;
    if (child > 0 && escaped_parent_bytes_ != std::string::npos && escaped_parent_.size() == child &&
        std::memcmp(escaped_parent_.data(), path.data(), child * sizeof(char16_t)) == 0) {
        from = child;
        kept = escaped_parent_bytes_;
    } else {
        escaped_parent_bytes_ = std::string::npos;
    }
    escaped_.resize(kept + 2 * (path.size() - from));
    char* const start = escaped_.data();
    char* out = start + kept;
    bool ascii = true;
    for (const char16_t c : path.substr(from)) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c == u'\\') *out++ = '\\';
        *out++ = static_cast<char>(c);
    }
    escaped_.resize(static_cast<std::size_t>(out - start));
    if (from == 0 && child > 0 && ascii) {
        // All ASCII: the parent's part escaped is its units and its separators once more.
        const std::u16string_view parent = path.substr(0, child);
        escaped_parent_.assign(parent);
        escaped_parent_bytes_ = child + static_cast<std::size_t>(std::count(parent.begin(), parent.end(), u'\\'));
    }
    // The folded path, when the caller has not made it, only where the search needs it.
    const auto fold = [&] {
        if (!folded) fold_path(path, folded_);
        folded = true;
    };
    KeyRef found;
    if (ascii) {
        std::tie(found.first, found.last) = range_of_escaped(escaped_);
    } else {
        fold();
        std::tie(found.first, found.last) = range_of(folded_);
    }
    found.exists = path.empty() || found.first < found.last;
    if (!found.exists) {
        fold();
        found.exists = has_descendants(folded_);
    }
    hint_ = found.last;
    return found;
}

const Hive::Body& Hive::body_of(std::size_t index) const {
    if (const auto it = bodies_.find(index); it != bodies_.end()) return it->second;
    const Section& section = sections_[index];
    Body body;
    for_each_record(bytes_, section.key_line, section.end, [&](std::string_view record) {
        Line line;
        line.text = std::string(record);
        const std::string_view content = without_line_end(line.text);
        if (content.substr(0, 6) == "#time=") {
            line.is_time = true;
        } else if (!content.empty() && (content[0] == '"' || content[0] == '@')) {
            line.value = parse_value_line(content);
            if (line.value) line.folded_name = fold_name(line.value->name);
        }
        body.lines.push_back(std::move(line));
    });
    return bodies_.emplace(index, std::move(body)).first->second;
}

Hive::Body& Hive::body_of(std::size_t index) {
    return const_cast<Body&>(static_cast<const Hive*>(this)->body_of(index));
}

std::size_t Hive::lower_bound(std::u16string_view folded) const {
    return static_cast<std::size_t>(
        std::lower_bound(sorted_.begin(), sorted_.end(), folded,
                         [this](std::size_t i, std::u16string_view key) {
                             return compare_name(name_of(sections_[i]), key) < 0;
                         }) -
        sorted_.begin());
}

namespace {

// The first sorted position whose section does not order before the key (order gives a
// section's order against it). It is looked for out from a hint first, a few steps each
// growing twice as long: lookups often go through keys in their order (an enumeration's
// sub keys opened one by one), and then it lies next to where the last one ended. What
// is left is searched by halves.
template <typename Sorted, typename Order>
std::size_t first_not_before(const Sorted& sorted, std::size_t hint, const Order& order) {
    constexpr std::size_t kLongestStep = 16;
    const std::size_t count = sorted.size();
    const auto before = [&](std::size_t at) { return order(sorted[at]) < 0; };
    std::size_t low = 0;    // every position before it orders before the key
    std::size_t high = count; // the answer is at most this
    hint = std::min(hint, count);
    if (hint < count && before(hint)) {
        low = hint + 1;
        for (std::size_t step = 1; step <= kLongestStep && low + step - 1 < count; step *= 2) {
            if (!before(low + step - 1)) {
                high = low + step - 1;
                break;
            }
            low += step;
        }
    } else {
        high = hint;
        for (std::size_t step = 1; step <= kLongestStep && high >= step; step *= 2) {
            if (before(high - step)) {
                low = high - step + 1;
                break;
            }
            high -= step;
        }
    }
    const auto begin = sorted.begin();
    return static_cast<std::size_t>(std::partition_point(begin + static_cast<std::ptrdiff_t>(low),
                                                         begin + static_cast<std::ptrdiff_t>(high),
                                                         [&](std::size_t i) { return order(i) < 0; }) -
                                    begin);
}

// The run of sorted positions whose sections order as 0 against a key. A key that values
// were appended to has a section for each: the end is searched, not walked.
template <typename Sorted, typename Order>
std::pair<std::size_t, std::size_t> equal_run(const Sorted& sorted, std::size_t hint, const Order& order) {
    const std::size_t at = first_not_before(sorted, hint, order);
    const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(at);
    if (first == sorted.end() || order(*first) != 0) return {at, at};
    // Most keys have one section, a few several: the end is searched from the start out.
    std::size_t step = 1;
    auto low = first + 1;
    while (static_cast<std::size_t>(sorted.end() - low) > step && order(*(low + static_cast<std::ptrdiff_t>(step - 1))) == 0) {
        low += static_cast<std::ptrdiff_t>(step);
        step *= 2;
    }
    const auto high = static_cast<std::size_t>(sorted.end() - low) > step ? low + static_cast<std::ptrdiff_t>(step) : sorted.end();
    const auto last = std::partition_point(low, high, [&](std::size_t i) { return order(i) == 0; });
    return {at, static_cast<std::size_t>(last - sorted.begin())};
}

} // namespace

std::pair<std::size_t, std::size_t> Hive::range_of(std::u16string_view folded) const {
    return equal_run(sorted_, hint_, [&](std::size_t i) { return compare_name(name_of(sections_[i]), folded); });
}

std::pair<std::size_t, std::size_t> Hive::range_of_escaped(std::string_view escaped) const {
    return equal_run(sorted_, hint_, [&](std::size_t i) { return compare_names(name_of(sections_[i]), escaped); });
}

bool Hive::has_descendants(std::u16string_view folded) const {
    const std::u16string prefix = with_separator(folded);
    const std::size_t at = lower_bound(prefix);
    return at < sorted_.size() && prefix_match(name_of(sections_[sorted_[at]]), prefix) == 2;
}

bool Hive::key_exists(std::u16string_view path) const { return find(path).exists; }

std::optional<ValueData> Hive::value(std::u16string_view path, std::u16string_view name) const {
    return value(find(path), name);
}

std::vector<ParsedValue> Hive::values(std::u16string_view path) const { return values(find(path)); }

std::vector<std::u16string> Hive::sub_keys(std::u16string_view path) const { return sub_keys(find(path), path); }

std::shared_ptr<const Hive::SubKeyList> Hive::sub_key_list(const KeyRef& key, std::u16string_view path) const {
    // Few keys are enumerated; past this many the memo starts again.
    constexpr std::size_t kMaxLists = 4096;
    const auto id = std::make_tuple(key.first, key.last, path.size());
    if (const auto it = sub_key_lists_.find(id); it != sub_key_lists_.end()) return it->second;
    if (sub_key_lists_.size() >= kMaxLists) sub_key_lists_.clear();
    auto list = std::make_shared<SubKeyList>();
    list_sub_keys(key, path, *list, true);
    std::shared_ptr<const SubKeyList> shared = std::move(list);
    sub_key_lists_.emplace(id, shared);
    return shared;
}

char16_t* Hive::SubKeyList::add(std::size_t units) {
    if (units > room_ || blocks_.empty()) {
        // Blocks twice as large each time, from a few names' worth to 64 KiB (or one name's
        // own): none is copied as the list grows, and a short list takes little.
        constexpr std::size_t kFirstBlock = 128;
        constexpr std::size_t kLargestBlock = 32768;
        block_units_ = std::max(units, blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * block_units_));
        blocks_.push_back(std::make_unique<char16_t[]>(block_units_));
        room_ = block_units_;
    }
    char16_t* const at = blocks_.back().get() + (block_units_ - room_);
    room_ -= units;
    names_.emplace_back(at, units);
    return at;
}

void Hive::SubKeyList::add(std::u16string_view name) { std::copy(name.begin(), name.end(), add(name.size())); }

std::vector<std::u16string> Hive::sub_keys(const KeyRef& key, std::u16string_view path) const {
    SubKeyList list;
    list_sub_keys(key, path, list, false);
    std::vector<std::u16string> names;
    names.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list.name(i));
    return names;
}

void Hive::list_sub_keys(const KeyRef& key, std::u16string_view path, SubKeyList& names, bool places) const {
    // A sub key's place is where search would find it: its own sections, all of one folded
    // name and so side by side, come before its descendants; a sub key that only its
    // descendants imply stands, with no sections, where the first of them does.
    const auto first_seen = [&](std::size_t at, bool own) {
        if (places) names.places.push_back(KeyRef{at, own ? at + 1 : at, true});
    };
    const auto seen_again = [&](std::size_t at, bool own) {
        if (places && own && names.places.back().last == at) names.places.back().last = at + 1;
    };
    const std::u16string prefix = with_separator(fold_path(path));
    std::u16string last_folded, folded;
    // The front part of the last child's name that spells the prefix, ending with the
    // escaped separator: a name that starts with the same bytes needs no decoding of it.
    std::string_view front;
    // The last child's name as the bytes of the section it was found in: the sections of
    // that child, and of its own sub keys, that spell it alike are passed over undecoded.
    std::string_view child;
    // The descendants follow the key's own sections.
    for (std::size_t at = key.last; at < sorted_.size(); ++at) {
        const std::string_view escaped = name_of(sections_[sorted_[at]]);
        if (!child.empty() && escaped.substr(0, child.size()) == child &&
            (escaped.size() == child.size() || escaped.substr(child.size(), 2) == "\\\\")) {
            seen_again(at, escaped.size() == child.size());
            continue;
        }
        std::size_t start = 0;
        if (!front.empty() && escaped.substr(0, front.size()) == front) {
            start = front.size();
        } else {
            FoldedName name(escaped);
            bool match = true;
            for (char16_t unit : prefix) {
                if (name.next() != unit) {
                    match = false;
                    break;
                }
            }
            if (!match) break;
            start = name.position();
            if (start > 0 && escaped[start - 1] == '\\') front = escaped.substr(0, start);
        }
        // A child named in plain ASCII, the common case, is taken as its bytes stand.
        const std::size_t plain = plain_end(escaped, start);
        if (plain == escaped.size() || escaped.substr(plain, 2) == "\\\\") {
            if (plain == start) continue; // an empty component
            child = escaped.substr(0, plain);
            folded.resize(plain - start);
            for (std::size_t i = start; i < plain; ++i) {
                const auto c = static_cast<unsigned char>(escaped[i]);
                folded[i - start] = static_cast<char16_t>(fold_plain(c));
            }
            const bool own = plain == escaped.size();
            if (names.size() > 0 && folded == last_folded) {
                seen_again(at, own);
                continue;
            }
            last_folded = folded;
            // Plain ASCII: each byte is its unit.
            char16_t* units = names.add(plain - start);
            for (std::size_t i = start; i < plain; ++i) {
                *units++ = static_cast<char16_t>(static_cast<unsigned char>(escaped[i]));
            }
            first_seen(at, own);
            continue;
        }
        // Only the child's part of the name is decoded, and spelt out only once a child.
        FoldedName name(escaped.substr(start));
        folded.clear();
        int unit = 0;
        std::size_t stop = 0;
        for (;;) {
            stop = name.position();
            if ((unit = name.next()) <= 0) break;
            folded += static_cast<char16_t>(unit);
        }
        if (folded.empty()) continue; // an empty component
        child = escaped.substr(0, start + stop);
        const bool own = unit < 0;
        if (names.size() > 0 && folded == last_folded) {
            seen_again(at, own);
            continue;
        }
        last_folded = folded;
        std::size_t end = 0;
        names.add(unescape(escaped.substr(start, stop), '\0', end).value_or(std::u16string()));
        first_seen(at, own);
    }
}

std::optional<ValueData> Hive::value(const KeyRef& range, std::u16string_view name) const {
    const ValueData* found = find_value(range, name);
    if (found == nullptr) return std::nullopt;
    return *found;
}

const ValueData* Hive::find_value(const KeyRef& range, std::u16string_view name) const {
    fold_name(name, value_folded_);
    const std::u16string& folded_name = value_folded_;
    LastValue& last = last_value_;
    // A value is often asked for twice in a row, for its size and then for its data.
    if (last.key && last.key->first == range.first && last.key->last == range.last &&
        last.folded_name == folded_name) {
        return last.found ? &last.data : nullptr;
    }
    // The data goes into storage kept for it, so reads reuse it.
    last.key.reset();
    bool found = false;
    // A record of a section not taken apart yet is read in place, without its line end:
    // only the data of the name's line is parsed, into room of its own, so that a line
    // that does not parse leaves the value found before it.
    const auto read = [&](std::string_view content) {
        const std::size_t data = value_data_of(content, folded_name);
        if (data == std::string_view::npos || !parse_value_data(content.substr(data), last.parsing)) return;
        std::swap(last.data, last.parsing);
        found = true;
    };
    // The records of a key read in place are kept for the next name asked of it (a walk
    // reads several values of each key).
    if (last.records_key && last.records_key->first == range.first && last.records_key->last == range.last) {
        const char* const text = std::string_view(bytes_).data();
        for (const auto& [at, size] : last.records) read(std::string_view(text + at, size));
    } else {
        last.records_key.reset();
        last.records.clear();
        bool in_place = true;
        for (std::size_t r = range.first; r < range.last; ++r) {
            if (const auto body = bodies_.find(sorted_[r]); body != bodies_.end()) {
                in_place = false;
                for (const Line& line : body->second.lines) {
                    if (!line.value || line.folded_name != folded_name) continue;
                    last.data.type = line.value->data.type;
                    last.data.bytes.assign(line.value->data.bytes);
                    found = true;
                }
                continue;
            }
            const Section& section = sections_[sorted_[r]];
            for_each_value_record(bytes_, section.key_line, section.end, [&](std::string_view record) {
                const std::string_view content = without_line_end(record);
                last.records.emplace_back(static_cast<std::size_t>(content.data() - std::string_view(bytes_).data()),
                                          content.size());
                read(content);
            });
        }
        if (in_place) last.records_key = range;
    }
    last.key = range;
    last.folded_name.assign(folded_name);
    last.found = found;
    return found ? &last.data : nullptr;
}

std::vector<ParsedValue> Hive::values(const KeyRef& range) const {
    std::map<std::u16string, ParsedValue> found; // by folded name
    for (std::size_t r = range.first; r < range.last; ++r) {
        for (const Line& line : body_of(sorted_[r]).lines) {
            if (line.value) found.insert_or_assign(line.folded_name, *line.value);
        }
    }
    std::vector<ParsedValue> values;
    values.reserve(found.size());
    for (auto& v : found) values.push_back(std::move(v.second));
    return values;
}

std::optional<std::u16string> Hive::link_target(std::u16string_view path) const {
    const KeyRef range = find(path);
    bool link = false;
    std::optional<std::u16string> target;
    for (std::size_t r = range.first; r < range.last; ++r) {
        for (const Line& line : body_of(sorted_[r]).lines) {
            if (without_line_end(line.text) == "#link") link = true;
            if (line.value && line.value->data.type == 6 && line.folded_name == u"symboliclinkvalue") {
                target = utf16le_units(line.value->data.bytes);
            }
        }
    }
    if (!link) return std::nullopt;
    return target;
}

std::optional<std::pair<std::size_t, std::u16string>> Hive::first_link(std::u16string_view path) const {
    if (link_keys_.empty() || path.empty()) return std::nullopt;
    const auto whole_part = [&path](std::size_t length) { return length == path.size() || path[length] == u'\\'; };
    if (link_keys_.size() <= 16) {
        // Sorted, the keys that are front parts of the path come shortest first. The path
        // is folded only as far as it agrees with one.
        const auto starts_with = [&path](const std::u16string& key) {
            for (std::size_t i = 0; i < key.size(); ++i) {
                if (fold_path_unit(path[i]) != key[i]) return false;
            }
            return true;
        };
        for (const std::u16string& key : link_keys_) {
            if (key.size() > path.size() || !whole_part(key.size()) || !starts_with(key)) continue;
            if (auto target = link_target(path.substr(0, key.size()))) return std::make_pair(key.size(), std::move(*target));
        }
        return std::nullopt;
    }
    fold_path(path, link_folded_);
    const std::u16string_view folded = link_folded_;
    const auto less = [](const std::u16string& key, std::u16string_view part) { return key < part; };
    // Each front part that ends a component, shortest first.
    for (std::size_t length = 0; length <= folded.size(); ++length) {
        if (!whole_part(length)) continue;
        const std::u16string_view part = folded.substr(0, length);
        const auto at = std::lower_bound(link_keys_.begin(), link_keys_.end(), part, less);
        if (at == link_keys_.end() || *at != part) continue;
        if (auto target = link_target(path.substr(0, length))) return std::make_pair(length, std::move(*target));
    }
    return std::nullopt;
}

KeySummary Hive::summary(std::u16string_view path) const {
    KeySummary summary;
    const auto children = sub_keys(path);
    summary.sub_keys = children.size();
    for (const auto& child : children) summary.max_sub_key_length = std::max(summary.max_sub_key_length, child.size());
    const KeyRef range = find(path);
    std::vector<std::pair<std::u16string, std::size_t>> values; // folded name, data size
    for (std::size_t r = range.first; r < range.last; ++r) {
        for (const Line& line : body_of(sorted_[r]).lines) {
            const std::string_view content = without_line_end(line.text);
            if (line.is_time) {
                // A FILETIME has 16 hex digits at most; more are not read.
                std::uint64_t time = 0;
                int digits = 0;
                for (char c : content.substr(6)) {
                    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
                    if (digit < 0 || ++digits > 16) break;
                    time = time * 16 + static_cast<std::uint64_t>(digit);
                }
                summary.filetime = static_cast<std::int64_t>(time);
            } else if (content.substr(0, 8) == "#class=\"") {
                std::size_t end = 0;
                if (auto text = unescape(content.substr(8), '"', end)) summary.key_class = *text;
            } else if (line.value) {
                auto it = std::find_if(values.begin(), values.end(),
                                       [&](const auto& v) { return v.first == line.folded_name; });
                if (it == values.end()) {
                    values.emplace_back(line.folded_name, line.value->data.bytes.size());
                    summary.max_value_name_length = std::max(summary.max_value_name_length, line.value->name.size());
                } else {
                    it->second = line.value->data.bytes.size();
                }
            }
        }
    }
    summary.values = values.size();
    for (const auto& v : values) summary.max_value_length = std::max(summary.max_value_length, v.second);
    return summary;
}

std::u16string Hive::spelled(std::u16string_view path) const {
    // A key with a section of its own is spelled as the first of its sections.
    if (const KeyRef found = find(path); found.first < found.last) {
        std::u16string spelling = path_of(sections_[sorted_[found.first]]);
        if (spelling.size() == path.size()) return spelling;
    }
    std::u16string result(path);
    const std::u16string folded = fold_path(path);
    // The longest existing front part gives its spelling.
    for (std::size_t length = folded.size(); length > 0; --length) {
        if (length != folded.size() && folded[length] != u'\0') continue;
        const std::u16string_view prefix = std::u16string_view(folded).substr(0, length);
        const std::size_t at = lower_bound(prefix);
        if (at == sorted_.size()) continue;
        const Section& section = sections_[sorted_[at]];
        FoldedName name(name_of(section));
        bool match = true;
        for (char16_t unit : prefix) match = match && name.next() == unit;
        const int after = match ? name.next() : 1;
        if (match && after <= 0) {
            const std::u16string spelling = path_of(section);
            std::copy(spelling.begin(), spelling.begin() + static_cast<std::ptrdiff_t>(length), result.begin());
            return result;
        }
    }
    return result;
}

std::size_t Hive::add_section(std::u16string_view path, std::int64_t now_ns, std::string_view lines) {
    const std::size_t offset = bytes_.size();
    const std::string key_line = format_key_line(path, now_ns / 1000000000);
    const std::string time_line = format_time_line(now_ns);
    if (key_line.size() + time_line.size() + lines.size() + 2 >= kTextLimit - offset) throw std::bad_alloc();
    // A last line without its end (a file cut short) is ended first.
    if (!bytes_.empty() && bytes_.back() != '\n') bytes_ += '\n';
    bytes_ += '\n';
    bytes_ += key_line;
    bytes_ += time_line;
    bytes_ += lines;
    index_from(offset);
    changes_[sections_.size() - 1].changed_ns = now_ns;
    return sections_.size() - 1;
}

bool Hive::create_key(std::u16string_view path, std::int64_t now_ns) {
    if (key_exists(path)) return false;
    add_section(spelled(path), now_ns);
    return true;
}

namespace {

// Puts a value line among a key's lines: over the line of the same name, which keeps its
// first spelling, or where Wine sorts it.
template <typename Line>
void put_value(std::vector<Line>& lines, Line line) {
    auto same = std::find_if(lines.begin(), lines.end(),
                             [&](const Line& l) { return l.value && l.folded_name == line.folded_name; });
    if (same != lines.end()) {
        line.value->name = same->value->name;
        line.text = format_value_line(line.value->name, line.value->data);
        *same = std::move(line);
        return;
    }
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.value && l.folded_name > line.folded_name; });
    if (at == lines.end()) {
        // After the last value line, or at the end.
        auto last_value =
            std::find_if(lines.rbegin(), lines.rend(), [](const Line& l) { return l.value.has_value(); });
        at = last_value == lines.rend() ? lines.end() : last_value.base();
    }
    lines.insert(at, std::move(line));
}

} // namespace

void Hive::set_value(std::u16string_view path, std::u16string_view name, const ValueData& data,
                     std::int64_t now_ns) {
    last_value_ = {};
    const std::u16string folded_name = fold_name(name);
    const KeyRef range = find(path);
    // The name keeps the spelling it was first written with.
    std::u16string spelling(name);
    bool exists = false;
    for (std::size_t r = range.first; r < range.last && !exists; ++r) {
        const auto& lines = body_of(sorted_[r]).lines;
        const auto it = std::find_if(lines.begin(), lines.end(),
                                     [&](const Line& l) { return l.value && l.folded_name == folded_name; });
        if (it != lines.end()) {
            spelling = it->value->name;
            exists = true;
        }
    }
    // A new value goes in a section of its own at the end: Wine merges a key's later
    // sections into it, and so does this index. A value that already exists is never
    // set that way: Wine reads a value line cut short (a torn addition) as the value with
    // no data, which would lose the old one, so changing it rewrites the file.
    if (written_quoted(data) && !exists) {
        add_section(spelled(path), now_ns, format_value_line(spelling, data));
        return;
    }
    const std::size_t index =
        range.first == range.last ? add_section(spelled(path), now_ns) : sorted_[range.last - 1];
    Line line;
    line.value = ParsedValue{spelling, data};
    line.folded_name = folded_name;
    line.text = format_value_line(spelling, data);
    put_value(body_of(index).lines, std::move(line));
    SectionChange& change = changes_[index];
    change.dirty = true;
    change.changed_ns = now_ns;
    rewrite_needed_ = true;
}

DeleteResult Hive::delete_key(std::u16string_view path, std::int64_t now_ns) {
    const std::u16string folded = fold_path(path);
    if (folded.empty()) return DeleteResult::has_sub_keys;
    if (has_descendants(folded)) return DeleteResult::has_sub_keys;
    const KeyRef range = find(path);
    if (range.first == range.last) return DeleteResult::missing;
    const std::u16string spelling = path_of(sections_[sorted_[range.first]]);
    for (std::size_t r = range.first; r < range.last; ++r) changes_[sorted_[r]].removed = true;
    sorted_.erase(sorted_.begin() + static_cast<std::ptrdiff_t>(range.first),
                  sorted_.begin() + static_cast<std::ptrdiff_t>(range.last));
    forget_lookups();
    rewrite_needed_ = true;
    // The parent stays a key, as it does on Windows and in Wine.
    const std::size_t slash = spelling.rfind(u'\\');
    if (slash != std::u16string::npos && !key_exists(std::u16string_view(spelling).substr(0, slash))) {
        add_section(std::u16string_view(spelling).substr(0, slash), now_ns);
    }
    return DeleteResult::deleted;
}

bool Hive::delete_value(std::u16string_view path, std::u16string_view name, std::int64_t now_ns) {
    last_value_ = {};
    const std::u16string folded_name = fold_name(name);
    const KeyRef range = find(path);
    bool found = false;
    for (std::size_t r = range.first; r < range.last; ++r) {
        auto& lines = body_of(sorted_[r]).lines;
        const auto kept = std::remove_if(lines.begin(), lines.end(),
                                         [&](const Line& l) { return l.value && l.folded_name == folded_name; });
        if (kept == lines.end()) continue;
        lines.erase(kept, lines.end());
        SectionChange& change = changes_[sorted_[r]];
        change.dirty = true;
        change.changed_ns = now_ns;
        found = true;
    }
    // A removal cannot be written as an addition: the file is rewritten.
    if (found) rewrite_needed_ = true;
    return found;
}

std::optional<std::string_view> Hive::addition() const {
    if (rewrite_needed_) return std::nullopt;
    // Compacting once the repeated sections outweigh half of the rest keeps the file
    // within three halves of its merged size.
    const std::size_t rest = bytes_.size() - std::min(bytes_.size(), repeated_bytes_);
    if (repeated_bytes_ > 65536 && repeated_bytes_ > rest / 2) return std::nullopt;
    return std::string_view(bytes_).substr(saved_size_);
}

void Hive::render_merged(const std::vector<std::size_t>& group, std::string& out) const {
    const Section& first = sections_[group.front()];
    const Section& last = sections_[group.back()];
    bool dirty = false;
    std::int64_t changed_ns = 0;
    for (std::size_t index : group) {
        if (const SectionChange* change = change_of(index); change != nullptr && change->dirty) {
            dirty = true;
            changed_ns = std::max(changed_ns, change->changed_ns);
        }
    }
    const std::string_view data(bytes_);
    // The first spelling of the name, the latest time.
    if (dirty) {
        out += format_key_line(path_of(first), changed_ns / 1000000000);
        out += format_time_line(changed_ns);
    } else {
        const std::size_t eol = std::min<std::size_t>(data.find('\n', last.key_line), last.end);
        out += '[';
        out += name_of(first);
        out += data.substr(last.name_end, eol - last.name_end);
        out += '\n';
    }
    std::vector<Line> lines;
    const Line* time = nullptr;
    for (std::size_t index : group) {
        for (const Line& line : body_of(index).lines) {
            if (line.is_time) {
                time = &line;
            } else if (line.value) {
                put_value(lines, line);
            } else if (std::none_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text == line.text; })) {
                lines.push_back(line);
            }
        }
    }
    if (!dirty && time != nullptr) {
        out += time->text;
        if (out.back() != '\n') out += '\n';
    }
    for (const Line& line : lines) {
        out += line.text;
        if (out.back() != '\n') out += '\n';
    }
}

std::string Hive::serialize() const {
    if (!changed()) return std::string(bytes_.view());
    const std::string_view data(bytes_);
    // Sections whose key line could not be read go with the named section before them.
    std::map<std::size_t, std::vector<std::size_t>> followers;
    std::vector<std::size_t> leading;
    std::size_t owner = std::string::npos;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].named()) {
            if (!removed(i)) owner = i;
        } else if (owner == std::string::npos) {
            leading.push_back(i);
        } else {
            followers[owner].push_back(i);
        }
    }
    std::string out(data.substr(0, header_end_));
    out.reserve(bytes_.size() + 256);
    const auto verbatim = [&](const Section& section) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        std::size_t begin = section.begin;
        if (section.key_line - section.begin > kLongLead) {
            out += '\n';
            begin = section.key_line;
        }
        out += data.substr(begin, section.end - begin);
    };
    for (std::size_t i : leading) verbatim(sections_[i]);
    std::vector<std::size_t> group;
    for (std::size_t at = 0; at < sorted_.size();) {
        group.assign(1, sorted_[at]);
        std::size_t next = at + 1;
        while (next < sorted_.size() && compare(sorted_[next], sorted_[at]) == 0) group.push_back(sorted_[next++]);
        if (group.size() == 1 && !dirty(group[0])) {
            verbatim(sections_[group[0]]);
        } else {
            const Section& first = sections_[group[0]];
            if (!out.empty() && out.back() != '\n') out += '\n';
            const std::size_t lead = first.key_line - first.begin;
            out += lead > kLongLead ? std::string_view("\n") : data.substr(first.begin, lead);
            render_merged(group, out);
        }
        for (std::size_t index : group) {
            if (const auto it = followers.find(index); it != followers.end()) {
                for (std::size_t f : it->second) verbatim(sections_[f]);
            }
        }
        at = next;
    }
    return out;
}

} // namespace vandrel::posix::reg
