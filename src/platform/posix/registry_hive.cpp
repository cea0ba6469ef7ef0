// POSIX stand-in: a Wine registry file held as its bytes plus an index of its key sections.
#include "platform/posix/registry_hive.h"

#include <algorithm>

namespace vandrel::posix::reg {
namespace {

// The constructor tests for this text and empty() writes it, so a hive saved from empty() is
// recognised when it is read again.
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// The size test comes first because std::equal walks the whole prefix and would read past the end
// of a shorter text.
bool starts_with(const std::u16string& text, const std::u16string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

// Lines are cut at '\n', so a blank line of a CRLF file still holds its "\r".
bool is_blank_line(std::string_view line) { return line.empty() || line == "\r"; }

// The result is a view into the caller's bytes and lives no longer than they do.
std::string_view without_line_end(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

} // namespace

// There are no bytes and no sections yet. The non-empty new_header_ is what makes serialize()
// write this header in place of one taken from bytes_, and file_sorted_ stays true, so keys added
// later are written in sorted order.
Hive Hive::empty(std::string_view root_comment, bool win64) {
    Hive hive;
    hive.registry_file_ = true;
    hive.win64_ = win64;
    hive.new_header_ = std::string(kHeader) + "\n;; All keys relative to " + std::string(root_comment) + "\n\n#arch=" +
                       (win64 ? "win64" : "win32") + "\n";
    return hive;
}

// Splits the text into a header and sections without parsing any values; body_of() does that on
// first use. Sections store offsets into bytes_, not views, so they stay right when the hive is
// moved.
Hive::Hive(std::string bytes) : bytes_(std::move(bytes)) {
    const std::string_view data(bytes_);
    // The character after the header must end the line, so "WINE REGISTRY Version 20" is refused.
    const bool header_ok = data.substr(0, kHeader.size()) == kHeader &&
                           (data.size() == kHeader.size() || data[kHeader.size()] == '\n' ||
                            data[kHeader.size()] == '\r');
    // The whole content then counts as header: no key is found, and serialize() still gives back
    // the same bytes.
    if (!header_ok) {
        header_end_ = data.size();
        return;
    }
    registry_file_ = true;

    std::vector<std::size_t> key_lines;
    // A key line is a '[' at the start of a line. The file header fills the first line, so no key
    // can start at offset 0 and be missed by looking for the '\n' before it.
    for (std::size_t pos = data.find("\n["); pos != std::string_view::npos; pos = data.find("\n[", pos + 2)) {
        key_lines.push_back(pos + 1);
    }
    // Each section owns the blank lines just before its key line.
    std::vector<std::size_t> begins(key_lines.size());
    // Steps back over blank lines from each key line. With the 23-character header, "\n\n[A]" puts
    // '[' at 25: the empty line at 24 is taken, the header line at 0 is not blank, so the section
    // begins at 24.
    for (std::size_t i = 0; i < key_lines.size(); ++i) {
        std::size_t start = key_lines[i];
        // One past the previous '[', so the walk can never take in the previous key line.
        const std::size_t floor = i > 0 ? key_lines[i - 1] + 1 : 0;
        while (start > floor) {
            const std::size_t previous_end = start - 1; // the '\n' ending the previous line
            // At offset 0 there is no earlier character, and previous_end - 1 would wrap around to
            // a huge position.
            const std::size_t nl = previous_end == 0 ? std::string_view::npos : data.rfind('\n', previous_end - 1);
            const std::size_t previous_start = nl == std::string_view::npos ? 0 : nl + 1;
            if (previous_start < floor || !is_blank_line(data.substr(previous_start, previous_end - previous_start))) {
                break;
            }
            start = previous_start;
        }
        begins[i] = start;
    }
    header_end_ = key_lines.empty() ? data.size() : begins[0];
    // Only the header is searched, so the same text inside a section has no effect. Without the
    // mark the hive counts as 32-bit.
    win64_ = data.substr(0, header_end_).find("#arch=win64") != std::string_view::npos;

    sections_.resize(key_lines.size());
    for (std::size_t i = 0; i < key_lines.size(); ++i) {
        Section& section = sections_[i];
        section.begin = begins[i];
        section.key_line = key_lines[i];
        // Each section ends where the next begins, so header and sections together cover every
        // byte once. Writing them back in order therefore restores the file.
        section.end = i + 1 < key_lines.size() ? begins[i + 1] : data.size();
        const std::size_t eol = data.find('\n', section.key_line);
        const std::string_view line =
            data.substr(section.key_line, (eol == std::string_view::npos ? section.end : eol) - section.key_line);
        // A section whose key line cannot be parsed stays unnamed: it is kept in order_ and
        // written back, but it is left out of sorted_, so lookups do not see it.
        if (auto path = parse_key_name(line)) {
            section.path = std::move(*path);
            section.folded = fold_path(section.path);
            section.named = true;
        }
    }
    order_.resize(sections_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].named) sorted_.push_back(i);
    }
    // Sections of the same key are ordered by index, which is file order. Lookups rely on this to
    // let the later one win.
    const auto less = [this](std::size_t a, std::size_t b) {
        const int c = sections_[a].folded.compare(sections_[b].folded);
        return c < 0 || (c == 0 && a < b);
    };
    // True only when sorted_ and order_ hold the same sequence, which add_section() needs to use
    // one position for both. A single unnamed section makes it false.
    file_sorted_ = sorted_.size() == sections_.size() && std::is_sorted(sorted_.begin(), sorted_.end(), less);
    if (!file_sorted_) std::sort(sorted_.begin(), sorted_.end(), less);
}

// Parses the section once and keeps the result in the mutable body, so even a const lookup may
// write to the section. Sections from add_section() already have a body and never reach the
// parsing, which matters because they have no range in bytes_.
const Hive::Body& Hive::body_of(const Section& section) const {
    if (section.body) return *section.body;
    Body body;
    body.lead = bytes_.substr(section.begin, section.key_line - section.begin);
    const std::string_view data(bytes_);
    std::size_t pos = data.find('\n', section.key_line);
    // Moves past the key line, or to the section's end when no line follows it.
    pos = pos == std::string_view::npos || pos >= section.end ? section.end : pos + 1;
    while (pos < section.end) {
        // One record: a line and, while it ends with '\', the lines that continue it.
        std::size_t stop = pos;
        // For example, a line ending in "01,\" and the next line "02" become one record, whose
        // text keeps both line ends.
        for (;;) {
            const std::size_t eol = data.find('\n', stop);
            const std::size_t next = eol == std::string_view::npos || eol >= section.end ? section.end : eol + 1;
            const std::string_view line = without_line_end(data.substr(stop, next - stop));
            stop = next;
            if (line.empty() || line.back() != '\\' || stop >= section.end) break;
        }
        Line line;
        line.text = bytes_.substr(pos, stop - pos);
        const std::string_view content = without_line_end(line.text);
        if (content.substr(0, 6) == "#time=") {
            line.is_time = true;
        } else if (!content.empty() && (content[0] == '"' || content[0] == '@')) {
            // A line that cannot be parsed has no value and is not found by name, but its text
            // stays in the body and is written back.
            line.value = parse_value_line(content);
            if (line.value) line.folded_name = fold_name(line.value->name);
        }
        body.lines.push_back(std::move(line));
        pos = stop;
    }
    section.body = std::move(body);
    return *section.body;
}

// The casts to const select the parsing overload above; without them this function would call
// itself. Removing const is allowed since the section passed in is not const.
Hive::Body& Hive::body_of(Section& section) {
    return const_cast<Body&>(static_cast<const Hive*>(this)->body_of(static_cast<const Section&>(section)));
}

// Gives a half-open range, empty when the key has no section of its own. The numbers are positions
// in sorted_, not section indexes, and are out of date once a section is added or removed.
std::pair<std::size_t, std::size_t> Hive::range_of(const std::u16string& folded) const {
    const auto first = std::lower_bound(sorted_.begin(), sorted_.end(), folded,
                                        [this](std::size_t i, const std::u16string& key) {
                                            return sections_[i].folded < key;
                                        });
    auto last = first;
    while (last != sorted_.end() && sections_[*last].folded == folded) ++last;
    return {static_cast<std::size_t>(first - sorted_.begin()), static_cast<std::size_t>(last - sorted_.begin())};
}

// Folded paths separate their parts with NUL, the smallest code unit, so the keys below "a" sort
// directly after "a" and before "ab". One binary search for "a" plus NUL is enough to find the
// first of them.
bool Hive::has_descendants(const std::u16string& folded) const {
    const std::u16string prefix = folded.empty() ? folded : folded + u'\0';
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                                     [this](std::size_t i, const std::u16string& key) {
                                         return sections_[i].folded < key;
                                     });
    return it != sorted_.end() && starts_with(sections_[*it].folded, prefix) &&
           sections_[*it].folded.size() > prefix.size();
}

// A key needs no section of its own: a section for A\B alone makes A exist too. The root, an empty
// path, always exists.
bool Hive::key_exists(std::u16string_view path) const {
    if (path.empty()) return true;
    const std::u16string folded = fold_path(path);
    const auto range = range_of(folded);
    return range.first != range.second || has_descendants(folded);
}

// Walks the sorted block of sections below the key and takes the next path part of each. For
// "software", the prefix is 9 units long; in Software\Wine\Drivers the next separator is at 13, so
// units 9 to 12 give "Wine".
std::vector<std::u16string> Hive::sub_keys(std::u16string_view path) const {
    std::vector<std::u16string> names;
    const std::u16string folded = fold_path(path);
    const std::u16string prefix = folded.empty() ? folded : folded + u'\0';
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), prefix,
                               [this](std::size_t i, const std::u16string& key) { return sections_[i].folded < key; });
    std::u16string last_folded;
    for (; it != sorted_.end(); ++it) {
        const Section& section = sections_[*it];
        if (!starts_with(section.folded, prefix)) break;
        if (section.folded.size() == prefix.size()) continue; // an empty component
        std::size_t stop = section.folded.find(u'\0', prefix.size());
        if (stop == std::u16string::npos) stop = section.folded.size();
        const std::u16string child = section.folded.substr(prefix.size(), stop - prefix.size());
        // Everything below one child is adjacent in sorted_, so comparing with the last name is
        // enough to drop repeats.
        if (!names.empty() && child == last_folded) continue;
        last_folded = child;
        // Cuts the spelled path at offsets found in the folded one, which relies on folding
        // keeping the length of each part.
        names.push_back(section.path.substr(prefix.size(), stop - prefix.size()));
    }
    return names;
}

std::optional<ValueData> Hive::value(std::u16string_view path, std::u16string_view name) const {
    const std::u16string folded_name = fold_name(name);
    const auto range = range_of(fold_path(path));
    std::optional<ValueData> found;
    // Does not stop at the first match: each later one replaces it, across lines and across
    // sections of the key. set_value() changes that same last match.
    for (std::size_t r = range.first; r < range.second; ++r) {
        for (const Line& line : body_of(sections_[sorted_[r]]).lines) {
            if (line.value && line.folded_name == folded_name) found = line.value->data;
        }
    }
    return found;
}

// Merges all sections of the key, so a later time, class or value size replaces an earlier one. A
// key without a section still gets its sub key figures.
KeySummary Hive::summary(std::u16string_view path) const {
    KeySummary summary;
    const auto children = sub_keys(path);
    summary.sub_keys = children.size();
    for (const auto& child : children) summary.max_sub_key_length = std::max(summary.max_sub_key_length, child.size());
    const auto range = range_of(fold_path(path));
    std::vector<std::pair<std::u16string, std::size_t>> values; // folded name, data size
    for (std::size_t r = range.first; r < range.second; ++r) {
        for (const Line& line : body_of(sections_[sorted_[r]]).lines) {
            const std::string_view content = without_line_end(line.text);
            if (line.is_time) {
                std::int64_t time = 0;
                // Reads lower-case hex up to the first other character: "1d9" gives 1, then 29,
                // then 473.
                for (char c : content.substr(6)) {
                    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
                    if (digit < 0) break;
                    time = time * 16 + digit;
                }
                summary.filetime = time;
            } else if (content.substr(0, 8) == "#class=\"") {
                std::size_t end = 0;
                // When the text cannot be unescaped, the class found so far is kept.
                if (auto text = unescape(content.substr(8), '"', end)) summary.key_class = *text;
            } else if (line.value) {
                // A value name repeated in the key counts once.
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
    // Taken after all lines are read, since a later line may shrink a value: 40 bytes replaced by
    // 4 must count as 4.
    for (const auto& v : values) summary.max_value_length = std::max(summary.max_value_length, v.second);
    return summary;
}

// With Software\Wine present, software\WINE\New becomes Software\Wine\New. Lengths 17 and 13 are
// tried; 13 matches and those units are copied over, while the rest keeps the caller's spelling.
std::u16string Hive::spelled(std::u16string_view path) const {
    std::u16string result(path);
    const std::u16string folded = fold_path(path);
    // The longest existing front part gives its spelling.
    for (std::size_t length = folded.size(); length > 0;) {
        // Only whole path parts are tried.
        if (length == folded.size() || folded[length] == u'\0') {
            const std::u16string prefix = folded.substr(0, length);
            const auto it = std::lower_bound(
                sorted_.begin(), sorted_.end(), prefix,
                [this](std::size_t i, const std::u16string& key) { return sections_[i].folded < key; });
            // The match must end at a part boundary, so "wine" does not take its spelling from
            // "winetricks".
            if (it != sorted_.end() && starts_with(sections_[*it].folded, prefix) &&
                (sections_[*it].folded.size() == length || sections_[*it].folded[length] == u'\0')) {
                std::copy(sections_[*it].path.begin(), sections_[*it].path.begin() + static_cast<long>(length),
                          result.begin());
                return result;
            }
        }
        --length;
    }
    return result;
}

// Adds a section without checking for an existing one. The push_back may move sections_, so
// references to sections held by a caller become invalid; the returned index stays good, as
// entries are never erased from sections_.
std::size_t Hive::add_section(std::u16string path, std::int64_t now_ns) {
    Section section;
    // Must come before the next line, which moves path away.
    section.folded = fold_path(path);
    section.path = std::move(path);
    section.named = true;
    section.dirty = true;
    section.changed_ns = now_ns;
    // The lead "\n" becomes the blank line before the key when it is written.
    section.body = Body{"\n", {}};
    const std::size_t index = sections_.size();
    sections_.push_back(std::move(section));
    // The comparison reads the new section through its index, so it has to be in sections_
    // already. Having the highest index, it lands after other sections of the same key.
    const auto at = std::upper_bound(sorted_.begin(), sorted_.end(), index, [this](std::size_t a, std::size_t b) {
        const int c = sections_[a].folded.compare(sections_[b].folded);
        return c < 0 || (c == 0 && a < b);
    });
    // Kept as a number because the insert invalidates the iterator.
    const auto position = at - sorted_.begin();
    sorted_.insert(at, index);
    // A sorted file stays sorted: its file order is the sorted order.
    if (file_sorted_) {
        order_.insert(order_.begin() + position, index);
    } else {
        order_.push_back(index);
    }
    changed_ = true;
    return index;
}

// The entry stays in sections_ so that other indexes keep their meaning; leaving both lists is
// what hides it from lookups and from serialize(). The index must still be in both lists, as
// erasing a position that was not found is undefined.
void Hive::remove_from_order(std::size_t index) {
    sections_[index].removed = true;
    sorted_.erase(std::find(sorted_.begin(), sorted_.end(), index));
    order_.erase(std::find(order_.begin(), order_.end(), index));
    changed_ = true;
}

// A key that exists only through a deeper section counts as existing, so no section is made for
// it.
bool Hive::create_key(std::u16string_view path, std::int64_t now_ns) {
    if (key_exists(path)) return false;
    add_section(spelled(path), now_ns);
    return true;
}

void Hive::set_value(std::u16string_view path, std::u16string_view name, const ValueData& data,
                     std::int64_t now_ns) {
    const auto range = range_of(fold_path(path));
    // The last section of the key is the one to change, because its values win over earlier ones.
    const std::size_t index = range.first == range.second ? add_section(spelled(path), now_ns)
                                                          : sorted_[range.second - 1];
    // Taken only after add_section(), which may move the sections.
    Section& section = sections_[index];
    Body& body = body_of(section);
    Line line;
    line.value = ParsedValue{std::u16string(name), data};
    line.folded_name = fold_name(name);
    line.text = format_value_line(name, data);
    // Searches from the end to find the duplicate that value() returns.
    auto same = std::find_if(body.lines.rbegin(), body.lines.rend(),
                             [&](const Line& l) { return l.value && l.folded_name == line.folded_name; });
    if (same != body.lines.rend()) {
        line.value->name = same->value->name; // the name keeps its first spelling
        line.text = format_value_line(line.value->name, data);
        *same = std::move(line);
    } else {
        // Puts a new value before the first greater folded name: with "a" and "c" present, "b"
        // goes before "c".
        auto at = std::find_if(body.lines.begin(), body.lines.end(),
                               [&](const Line& l) { return l.value && l.folded_name > line.folded_name; });
        if (at == body.lines.end()) {
            // After the last value line, or at the end.
            auto last_value = std::find_if(body.lines.rbegin(), body.lines.rend(),
                                           [](const Line& l) { return l.value.has_value(); });
            // base() of the reverse iterator points just past the last value line. A body without
            // values gets the new line at its end, after any time or class line.
            at = last_value == body.lines.rend() ? body.lines.end() : last_value.base();
        }
        body.lines.insert(at, std::move(line));
    }
    // From here on render() builds this section from its body instead of copying its raw bytes.
    section.dirty = true;
    section.changed_ns = now_ns;
    changed_ = true;
}

// Deletes only a key with nothing below it, and refuses the root in the same way. All sections of
// the key go, since an earlier duplicate left behind would bring the key back with old values.
DeleteResult Hive::delete_key(std::u16string_view path, std::int64_t now_ns) {
    const std::u16string folded = fold_path(path);
    if (folded.empty()) return DeleteResult::has_sub_keys;
    if (has_descendants(folded)) return DeleteResult::has_sub_keys;
    const auto range = range_of(folded);
    if (range.first == range.second) return DeleteResult::missing;
    const std::u16string spelling = sections_[sorted_[range.first]].path;
    // A copy, because each removal shifts the positions in sorted_.
    const std::vector<std::size_t> doomed(sorted_.begin() + static_cast<long>(range.first),
                                          sorted_.begin() + static_cast<long>(range.second));
    for (std::size_t index : doomed) remove_from_order(index);
    // The parent stays a key, as it does on Windows and in Wine.
    const std::size_t slash = spelling.rfind(u'\\');
    // If A\B was the only section naming A, removing it would make A vanish too, so A gets a
    // section of its own. A top-level key has no parent to keep.
    if (slash != std::u16string::npos && !key_exists(std::u16string_view(spelling).substr(0, slash))) {
        add_section(spelling.substr(0, slash), now_ns);
    }
    return DeleteResult::deleted;
}

// A section that was only read is still copied raw, even though its body has been parsed.
std::string Hive::render(const Section& section) const {
    if (!section.dirty) return bytes_.substr(section.begin, section.end - section.begin);
    const Body& body = body_of(section);
    std::string out = body.lead;
    out += format_key_line(section.path, section.changed_ns / 1000000000);
    out += format_time_line(section.changed_ns);
    for (const Line& line : body.lines) {
        // The new time line is already written above.
        if (line.is_time) continue;
        out += line.text;
        // The last line of a file may lack its line end, and the next line would otherwise join
        // it.
        if (out.back() != '\n') out += '\n';
    }
    return out;
}

// Joins the header and the sections of order_. A removed section takes its leading blank lines
// with it, as they are part of its range.
std::string Hive::serialize() const {
    std::string out = new_header_.empty() ? bytes_.substr(0, header_end_) : new_header_;
    out.reserve(bytes_.size() + 256);
    for (std::size_t index : order_) {
        const Section& section = sections_[index];
        // Needed when a section is added after a file or header that does not end in a newline: a
        // '[' in the middle of a line would not be found as a key when read again.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += render(section);
    }
    return out;
}

} // namespace vandrel::posix::reg
