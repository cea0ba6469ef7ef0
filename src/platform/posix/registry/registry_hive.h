// POSIX stand-in: one registry file in memory. Key sections are indexed when the file
// is read, by byte ranges, their names decoded only where a lookup compares them; a key's
// lines are taken apart only when the key is used, and every section the layer does not
// change is written back exactly as it was read.
#ifndef VANDREL_POSIX_REGISTRY_HIVE_H
#define VANDREL_POSIX_REGISTRY_HIVE_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/large_block_allocator.h"
#include "platform/posix/registry/hive_text.h"
#include "platform/posix/registry/registry_text.h"

namespace vandrel::posix::reg {

struct KeySummary {
    std::size_t sub_keys = 0;
    std::size_t max_sub_key_length = 0; // UTF-16 units, no NUL
    std::size_t values = 0;
    std::size_t max_value_name_length = 0;
    std::size_t max_value_length = 0;   // bytes as stored
    std::u16string key_class;
    std::int64_t filetime = 0;          // last write, 100 ns since 1601
};

enum class DeleteResult { deleted, missing, has_sub_keys };

class Hive {
public:
    // A hive with no keys, written with this header when saved.
    static Hive empty(std::string_view root_comment, bool win64);
    // A hive's text is shorter than this: its index holds 32-bit offsets. Nothing in use
    // comes near it (Wine's own files are a few megabytes).
    static constexpr std::size_t kTextLimit = 0xFFFFFFFFu;

    // Indexes a file's bytes. A file that does not begin with Wine's header holds no keys.
    // Throws std::bad_alloc for text of kTextLimit bytes or more (the store reads no such file).
    explicit Hive(HiveText bytes);
    explicit Hive(std::string_view bytes) : Hive(HiveText(bytes)) {}

    Hive(Hive&&) = default;
    Hive& operator=(Hive&&) = default;

    bool is_registry_file() const { return registry_file_; }
    bool win64() const { return win64_; }

    // Where a key stands in the index: its sections, and whether it exists (also as implied
    // by its sub keys). Valid until the index changes: a key created or deleted, or the
    // hive read again (callers go by the store's generation).
    struct KeyRef {
        std::size_t first = 0; // its sections are sorted_[first, last)
        std::size_t last = 0;
        bool exists = false;
    };

    // Paths are '\'-separated, matched without regard to case; lookups are remembered.
    KeyRef find(std::u16string_view path) const;
    // The same for a path whose last part starts at child, below a parent found in this
    // index: remembered by the parent's place and the part's folded name, so the whole
    // path is neither folded nor hashed. Any other path is looked up as find does.
    KeyRef find_below(const KeyRef& parent, std::u16string_view path, std::size_t child) const;
    bool key_exists(std::u16string_view path) const;
    // The key's sub key names as spelled, in Wine's order.
    std::vector<std::u16string> sub_keys(std::u16string_view path) const;
    std::vector<std::u16string> sub_keys(const KeyRef& key, std::u16string_view path) const;
    // The sub key names and, at the same positions, where each sub key stands in the index
    // (what find gives for the key's path and that name). The names are held one after
    // another in blocks that are never moved, not one allocation each: a key may have
    // thousands.
    class SubKeyList {
    public:
        std::size_t size() const { return names_.size(); }
        std::u16string_view name(std::size_t index) const { return names_[index]; }
        // Room for a name of that many units, to be filled before the next call.
        char16_t* add(std::size_t units);
        void add(std::u16string_view name);

        std::vector<KeyRef> places;

    private:
        std::vector<std::u16string_view> names_; // into blocks_
        std::vector<std::unique_ptr<char16_t[]>> blocks_;
        std::size_t block_units_ = 0;             // the last block's size
        std::size_t room_ = 0;                    // and the units left in it
    };
    // The list shared, for a key that exists: remembered while the index is unchanged, so
    // the walks of one key share it.
    std::shared_ptr<const SubKeyList> sub_key_list(const KeyRef& key, std::u16string_view path) const;
    // The value of that name (later sections of the same key win); empty name: the default value.
    std::optional<ValueData> value(std::u16string_view path, std::u16string_view name) const;
    std::optional<ValueData> value(const KeyRef& key, std::u16string_view name) const;
    // The same without a copy: valid until the next lookup or change; null when there is none.
    const ValueData* find_value(const KeyRef& key, std::u16string_view name) const;
    KeySummary summary(std::u16string_view path) const;
    // Every value of the key once (later sections win), in Wine's order: by folded name.
    std::vector<ParsedValue> values(std::u16string_view path) const;
    std::vector<ParsedValue> values(const KeyRef& key) const;
    // The target of a symbolic-link key ("#link" with a REG_LINK SymbolicLinkValue) as its
    // full registry path ("\Registry\Machine\..."); nullopt for any other key.
    std::optional<std::u16string> link_target(std::u16string_view path) const;
    // The first key on the path, the path itself included, that is a symbolic link: the
    // length of its part of the path and its target. Only keys with a "#link" line are
    // looked at, so a path through none costs no search.
    std::optional<std::pair<std::size_t, std::u16string>> first_link(std::u16string_view path) const;
    // The path with the spelling of the parts that already exist.
    std::u16string spelled(std::u16string_view path) const;

    // Creates the key's section when the key does not exist; true when it was created.
    bool create_key(std::u16string_view path, std::int64_t now_ns);
    void set_value(std::u16string_view path, std::u16string_view name, const ValueData& data, std::int64_t now_ns);
    DeleteResult delete_key(std::u16string_view path, std::int64_t now_ns);
    // Removes the value of that name from every section of the key; false when it had none.
    bool delete_value(std::u16string_view path, std::u16string_view name, std::int64_t now_ns);

    bool changed() const { return rewrite_needed_ || bytes_.size() > saved_size_; }
    // The text that, added at the end of the saved file, makes it hold every change since
    // it was read; nullopt when only a rewrite can (a deletion, a value not written as a
    // quoted string, or when the key sections repeated by additions outweigh the rest).
    std::optional<std::string_view> addition() const;
    // The additions are now in the file.
    void mark_saved() { saved_size_ = bytes_.size(); }
    // The file's new text: untouched sections byte for byte, changed ones rewritten, and
    // the sections of a key that appears more than once merged into one, in Wine's order.
    std::string serialize() const;

private:
    struct Line {
        std::string text;                  // as read or as formatted, with its line end
        std::optional<ParsedValue> value;  // set for value lines
        std::u16string folded_name;        // of the value
        bool is_time = false;
    };
    struct Body {
        std::vector<Line> lines; // after the key line
    };
    // Four 32-bit offsets (the text stays shorter than kTextLimit), so that the index of a
    // large hive takes few pages; what changes in memory is kept apart, for the few
    // sections it happens to.
    struct Section {
        std::uint32_t begin = 0;    // raw range in bytes_, the blank lines before the key line included
        std::uint32_t key_line = 0;
        std::uint32_t end = 0;
        std::uint32_t name_end = 0; // the key line's closing ']' (the escaped name starts after its '['); 0: none
        // Whether the key line could be read (a key line starts after a line end, so its ']' is never at 0).
        bool named() const { return name_end != 0; }
    };
    struct SectionChange {
        bool removed = false;
        bool dirty = false; // its body was changed in memory
        std::int64_t changed_ns = 0;
    };

    Hive() = default;
    // The index changed: what was derived from it is forgotten.
    void forget_lookups();
    std::string_view name_of(const Section& section) const;
    std::u16string path_of(const Section& section) const;
    int compare(std::size_t a, std::size_t b) const;
    const Body& body_of(std::size_t index) const;
    Body& body_of(std::size_t index);
    // Indexes the sections that start at or after this offset of bytes_ (a key line's start).
    void index_from(std::size_t offset);
    // Positions in sorted_ of the sections of exactly this key.
    std::pair<std::size_t, std::size_t> range_of(std::u16string_view folded) const;
    // The same for a path given as escaped bytes, compared byte by byte where they agree.
    std::pair<std::size_t, std::size_t> range_of_escaped(std::string_view escaped) const;
    std::size_t lower_bound(std::u16string_view folded) const;
    // Where the key of that path stands, searched for (folded_ holds the path folded when
    // folded is true; else it is folded there only if the search needs it).
    // child, when not 0, is where the path's last part starts below a parent.
    KeyRef search(std::u16string_view path, bool folded, std::size_t child = 0) const;
    bool has_descendants(std::u16string_view folded) const;
    // Adds a key section at the end of bytes_; gives its index. Throws std::bad_alloc, with
    // the hive unchanged, when the text would reach kTextLimit.
    std::size_t add_section(std::u16string_view path, std::int64_t now_ns, std::string_view lines = {});
    void render_merged(const std::vector<std::size_t>& group, std::string& out) const;
    // The sub key names, and their places when places is true.
    void list_sub_keys(const KeyRef& key, std::u16string_view path, SubKeyList& names, bool places) const;

    HiveText bytes_;
    std::size_t saved_size_ = 0;  // bytes_ up to here are in the file
    std::size_t header_end_ = 0;
    bool registry_file_ = false;
    bool win64_ = false;
    bool rewrite_needed_ = false;
    std::size_t repeated_bytes_ = 0; // in sections that repeat a key or stand out of order
    // The index has room for a section every 32 bytes of text: a large hive's is mapped on its own too.
    std::vector<Section, LargeBlockAllocator<Section>> sections_;         // file order
    std::vector<std::size_t, LargeBlockAllocator<std::size_t>> sorted_; // named sections by folded path, then file order
    std::size_t run_end_ = 0;         // sections_ before this are in sorted order
    std::unordered_map<std::size_t, SectionChange> changes_; // by section
    // The change of a section, or null when it has none.
    const SectionChange* change_of(std::size_t index) const;
    bool removed(std::size_t index) const;
    bool dirty(std::size_t index) const;
    // What lookups learn is kept in the hive even by const ones, so one hive is used by one
    // thread at a time (the store holds its lock around every use).
    mutable std::map<std::size_t, Body> bodies_; // of the sections used so far
    std::vector<std::u16string> link_keys_;       // folded paths of sections with a "#link" line
    mutable std::unordered_map<std::u16string, KeyRef> found_; // by folded path
    mutable std::u16string folded_;               // the path being looked up, folded
    // By the parent's place and path length (as units) and the last part folded.
    mutable std::unordered_map<std::u16string, KeyRef> found_below_;
    mutable std::u16string below_key_;            // the key being looked up there
    mutable std::string escaped_;                 // and escaped
    mutable std::u16string escaped_parent_;       // a parent's path whose escape escaped_ starts with
    mutable std::size_t escaped_parent_bytes_ = std::string::npos; // its length there; npos: none
    mutable std::u16string value_folded_;         // the value name being looked up, folded
    mutable std::u16string link_folded_;          // the path looked along for links
    mutable std::size_t hint_ = 0;                // where the last search of the index ended
    // Sub key lists by the key's place and path length (as find_below tells keys apart).
    mutable std::map<std::tuple<std::size_t, std::size_t, std::size_t>,
                     std::shared_ptr<const SubKeyList>> sub_key_lists_;
    struct LastValue {
        std::optional<KeyRef> key;
        std::u16string folded_name;
        bool found = false;
        ValueData data;
        ValueData parsing; // a line being parsed, kept for its storage
        // The key whose records that may be value lines (offset and size in the text, line
        // end left out, in order) were found by the last lookup, when it read them all in place.
        std::optional<KeyRef> records_key;
        std::vector<std::pair<std::size_t, std::size_t>> records;
    };
    mutable LastValue last_value_; // the value last read, until anything changes
};

} // namespace vandrel::posix::reg

#endif
