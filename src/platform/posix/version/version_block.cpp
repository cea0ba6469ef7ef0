// POSIX stand-in: the layout of the version-information buffer and the walk of its VS_VERSIONINFO tree.
#include "platform/posix/version/version_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/posix/text/case_fold.h"
#include "platform/posix/text/codepage.h"
#include "platform/posix/text/utf16le.h"

namespace vandrel::posix {
namespace {

// Header: magic, raw tree size, offset of the text area, its size.
constexpr std::uint32_t kMagic = 0x56695644;  // "DViV"
// Being a multiple of 4, it keeps what is aligned within the tree at the same alignment relative
// to the start of the buffer.
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kGuardSize = 8;
constexpr std::size_t kFixedInfoSize = 52;    // VS_FIXEDFILEINFO
// Bounds the recursion of add_texts; the lookup is a loop and does not use it. Text below this
// depth gets no record, so only the wide query finds it.
constexpr int kMaxDepth = 16;                 // real trees are four deep

std::size_t align4(std::size_t value) { return (value + 3) & ~static_cast<std::size_t>(3); }

std::uint32_t get32(const unsigned char* at) {
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

void put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) {
    std::memcpy(out.data() + at, &value, sizeof(value));
}

char16_t unit(const unsigned char* raw, std::size_t at) { return utf16le_unit(raw + at); }

// One block of the tree, all of it inside its parent: wLength, wValueLength, wType, key, value, children.
struct Node {
    // Offsets count from the start of the tree, not of the parent; add_texts stores this one in
    // its records as the block's identity.
    std::size_t offset = 0;
    std::size_t end = 0;
    std::size_t key_units = 0;
    // As stored in the block: UTF-16 units for text, bytes for binary values. It may claim more
    // than value_bytes holds.
    std::uint16_t value_length = 0;
    bool text = false;
    std::size_t value_offset = 0;
    std::size_t value_bytes = 0;  // what of the value lies inside the block
    std::size_t children = 0;
};

// Reads one block at offset, with limit the end of its parent or of the tree. In the result
// value_offset, value_offset + value_bytes and children lie in that order and none passes end, so
// later code can read within them without checking again.
std::optional<Node> parse(const unsigned char* raw, std::size_t offset, std::size_t limit) {
    if (offset > limit || limit - offset < 6) return std::nullopt;
    const std::size_t length = unit(raw, offset);
    // A length below 6 could not hold the three header words, and a length of 0 would keep
    // each_child at the same place for ever.
    if (length < 6 || length > limit - offset) return std::nullopt;
    Node node;
    node.offset = offset;
    node.end = offset + length;
    node.value_length = unit(raw, offset + 2);
    node.text = unit(raw, offset + 4) == 1;
    std::size_t at = offset + 6;
    while (at + 2 <= node.end && unit(raw, at) != 0) at += 2;
    if (at + 2 > node.end) return std::nullopt;  // key without its NUL
    node.key_units = (at - offset - 6) / 2;
    // Values start on a multiple of 4 from the start of the tree: a root with a 15-unit key has
    // its NUL at 36, and its value at 40 rather than 38.
    node.value_offset = align4(at + 2);
    // The padding may pass the end of a block without a value; unclamped, room below would wrap
    // round to a huge number.
    if (node.value_offset > node.end) node.value_offset = node.end;
    const std::size_t wanted = node.text ? std::size_t{node.value_length} * 2 : node.value_length;
    const std::size_t room = node.end - node.value_offset;
    node.value_bytes = wanted < room ? wanted : room;
    node.children = align4(node.value_offset + node.value_bytes);
    if (node.children > node.end) node.children = node.end;
    return node;
}

// Calls visit for each child of parent, in order, until it returns true or a child is damaged.
template <typename Visit>
void each_child(const unsigned char* raw, const Node& parent, Visit visit) {
    std::size_t at = parent.children;
    while (at < parent.end) {
        const auto child = parse(raw, at, parent.end);
        // A damaged child ends the walk, since without its length the start of the next one is
        // unknown.
        if (!child || visit(*child)) return;
        // The padding between siblings is not part of the child's length: a child that ends at 45
        // is followed by one at 48.
        at = align4(child->end);
    }
}

bool key_is(const unsigned char* raw, const Node& node, const std::u16string& name) {
    // Comparing the lengths first keeps the loop inside the key, which starts 6 bytes into the
    // block, after the three header words.
    if (node.key_units != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (fold_upper(unit(raw, node.offset + 6 + 2 * i)) != fold_upper(name[i])) return false;
    }
    return true;
}

// The text value of a block, up to its first NUL, in the ANSI code page.
std::string ansi_text(const unsigned char* raw, const Node& node) {
    std::u16string wide;
    for (std::size_t at = node.value_offset; at + 2 <= node.value_offset + node.value_bytes; at += 2) {
        const char16_t c = unit(raw, at);
        if (c == 0) break;
        wide.push_back(c);
    }
    return utf16_to_ansi(wide);
}

// Text area records: the block's offset in the tree, the text's length, the text, a NUL, padding.
void add_texts(const unsigned char* raw, const Node& node, int depth, std::vector<unsigned char>& area) {
    // An empty text gets no record; find_version_value refuses such a block before it looks for
    // one.
    if (node.text && node.value_length > 0) {
        const std::string text = ansi_text(raw, node);
        const std::size_t at = area.size();
        // The zero fill supplies both the NUL and the padding: a four-character text in the first
        // record needs 13 bytes and takes 16.
        area.resize(align4(at + 8 + text.size() + 1), 0);
        put32(area, at, static_cast<std::uint32_t>(node.offset));
        put32(area, at + 4, static_cast<std::uint32_t>(text.size()));
        std::memcpy(area.data() + at + 8, text.data(), text.size());
    }
    if (depth >= kMaxDepth) return;
    each_child(raw, node, [&](const Node& child) {
        add_texts(raw, child, depth + 1, area);
        return false;
    });
}

} // namespace

// When the root cannot be parsed, the buffer still holds the header and the raw tree, with an
// empty text area; a lookup in it then fails at the same parse.
std::vector<unsigned char> build_version_block(std::string_view raw_tree) {
    const auto* raw = reinterpret_cast<const unsigned char*>(raw_tree.data());
    std::vector<unsigned char> texts;
    if (const auto root = parse(raw, 0, raw_tree.size())) add_texts(raw, *root, 0, texts);

    const std::size_t text_offset = align4(kHeaderSize + raw_tree.size());
    std::vector<unsigned char> block(text_offset + texts.size() + kGuardSize, 0);
    put32(block, 0, kMagic);
    put32(block, 4, static_cast<std::uint32_t>(raw_tree.size()));
    put32(block, 8, static_cast<std::uint32_t>(text_offset));
    put32(block, 12, static_cast<std::uint32_t>(texts.size()));
    if (!raw_tree.empty()) std::memcpy(block.data() + kHeaderSize, raw_tree.data(), raw_tree.size());
    if (!texts.empty()) std::memcpy(block.data() + text_offset, texts.data(), texts.size());
    return block;
}

// No length is passed, so block must point to a whole buffer laid out by build_version_block; its
// sizes and offsets are taken from the header.
bool find_version_value(const void* block, std::u16string_view sub_block, bool wide, VersionValue& value) {
    if (block == nullptr) return false;
    const auto* base = static_cast<const unsigned char*>(block);
    if (get32(base) != kMagic) return false;
    const std::size_t raw_size = get32(base + 4);
    const std::size_t text_offset = get32(base + 8);
    const std::size_t text_size = get32(base + 12);
    const unsigned char* raw = base + kHeaderSize;

    auto node = parse(raw, 0, raw_size);
    bool root = true;
    std::size_t start = 0;
    while (node && start <= sub_block.size()) {
        std::size_t end = sub_block.find(u'\\', start);
        if (end == std::u16string_view::npos) end = sub_block.size();
        // Empty parts are skipped, so a leading or doubled backslash changes nothing, and "" or
        // "\" leaves the root selected.
        if (end > start) {
            const std::u16string name(sub_block.substr(start, end - start));
            std::optional<Node> found;
            each_child(raw, *node, [&](const Node& child) {
                if (!key_is(raw, child, name)) return false;
                found = child;
                return true;
            });
            // With no match node becomes empty, which ends the loop and fails the query.
            node = found;
            root = false;
        }
        start = end + 1;
    }
    if (!node || node->value_length == 0) return false;

    if (root) {
        if (node->value_bytes < kFixedInfoSize) return false;
        value = VersionValue{raw + node->value_offset, static_cast<unsigned>(node->value_bytes)};
        return true;
    }
    // Binary values, such as a list of translations, are given in place with their length in
    // bytes, for ANSI and wide callers alike.
    if (!node->text) {
        if (node->value_bytes == 0) return false;
        value = VersionValue{raw + node->value_offset, static_cast<unsigned>(node->value_bytes)};
        return true;
    }
    if (wide) {
        // Counts units, not bytes, and no more than lie inside the block. A NUL is included only
        // if the tree's own length covers it.
        const std::size_t units = std::min<std::size_t>(node->value_length, node->value_bytes / 2);
        if (units == 0) return false;
        value = VersionValue{raw + node->value_offset, static_cast<unsigned>(units)};
        return true;
    }
    // ANSI text comes from its record in the text area.
    std::size_t at = 0;
    while (at + 8 <= text_size) {
        const unsigned char* record = base + text_offset + at;
        const std::size_t length = get32(record + 4);
        // The text and its NUL must fit in what is left of the area; the loop condition keeps the
        // subtraction from wrapping.
        if (length + 1 > text_size - at - 8) return false;
        // Matching by offset rather than by name keeps apart equal keys in different language
        // tables.
        if (get32(record) == node->offset) {
            value = VersionValue{record + 8, static_cast<unsigned>(length + 1)};
            return true;
        }
        // Must round as add_texts does, or the walk would lose the start of the next record.
        at = align4(at + 8 + length + 1);
    }
    return false;
}

} // namespace vandrel::posix
