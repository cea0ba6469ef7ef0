// POSIX stand-in: one registry file in memory. Key sections are indexed when the file
// is read; a key's lines are taken apart only when the key is used, and every section
// the layer does not change is written back exactly as it was read.
#ifndef VANDREL_POSIX_REGISTRY_HIVE_H
#define VANDREL_POSIX_REGISTRY_HIVE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/registry_text.h"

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
    // Indexes a file's bytes. A file that does not begin with Wine's header holds no keys.
    explicit Hive(std::string bytes);

    Hive(Hive&&) = default;
    Hive& operator=(Hive&&) = default;

    bool is_registry_file() const { return registry_file_; }
    bool win64() const { return win64_; }

    // Paths are '\'-separated, matched without regard to case.
    bool key_exists(std::u16string_view path) const;
    // The key's sub key names as spelled, in Wine's order.
    std::vector<std::u16string> sub_keys(std::u16string_view path) const;
    // The value of that name (later sections of the same key win); empty name: the default value.
    std::optional<ValueData> value(std::u16string_view path, std::u16string_view name) const;
    KeySummary summary(std::u16string_view path) const;
    // The path with the spelling of the parts that already exist.
    std::u16string spelled(std::u16string_view path) const;

    // Creates the key's section when the key does not exist; true when it was created.
    bool create_key(std::u16string_view path, std::int64_t now_ns);
    void set_value(std::u16string_view path, std::u16string_view name, const ValueData& data, std::int64_t now_ns);
    DeleteResult delete_key(std::u16string_view path, std::int64_t now_ns);

    // The file's new text: untouched sections byte for byte, changed ones rewritten.
    std::string serialize() const;
    bool changed() const { return changed_; }

private:
    struct Line {
        std::string text;                  // as read or as formatted, with its line end
        std::optional<ParsedValue> value;  // set for value lines
        std::u16string folded_name;        // of the value
        bool is_time = false;
    };
    struct Body {
        std::string lead; // the blank lines before the key line
        std::vector<Line> lines;
    };
    struct Section {
        std::size_t begin = 0;      // raw range in bytes_, the blank lines before the key line included
        std::size_t key_line = 0;
        std::size_t end = 0;
        std::u16string path;        // as spelled
        std::u16string folded;
        bool named = false;         // the key line could be read
        bool removed = false;
        bool dirty = false;
        std::int64_t changed_ns = 0;
        mutable std::optional<Body> body;
    };

    Hive() = default;
    const Body& body_of(const Section& section) const;
    Body& body_of(Section& section);
    std::string render(const Section& section) const;
    // Positions in sorted_ of the sections of exactly this key.
    std::pair<std::size_t, std::size_t> range_of(const std::u16string& folded) const;
    bool has_descendants(const std::u16string& folded) const;
    std::size_t add_section(std::u16string path, std::int64_t now_ns);
    void remove_from_order(std::size_t index);

    std::string bytes_;
    std::size_t header_end_ = 0;
    std::string new_header_;     // for a hive made by empty()
    bool registry_file_ = false;
    bool win64_ = false;
    bool file_sorted_ = true;
    bool changed_ = false;
    std::vector<Section> sections_;
    std::vector<std::size_t> order_;  // file order
    std::vector<std::size_t> sorted_; // by folded path, then file order
};

} // namespace vandrel::posix::reg

#endif
