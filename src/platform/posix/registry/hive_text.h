// POSIX stand-in: the text of a registry file in memory, in a mapping of its own when it is large.
#ifndef VANDREL_POSIX_REGISTRY_HIVE_TEXT_H
#define VANDREL_POSIX_REGISTRY_HIVE_TEXT_H

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/posix/large_block_allocator.h"

namespace vandrel::posix::reg {

// Gives back a text's block, whose size it keeps.
struct TextRelease {
    std::size_t capacity = 0;
    void operator()(char* block) const noexcept { LargeBlockAllocator<char>().deallocate(block, capacity); }
};

// Bytes that grow at the end, like a string, in a block from LargeBlockAllocator. Room
// made for a read is not filled first: the read writes it.
class HiveText {
public:
    HiveText() = default;
    explicit HiveText(std::string_view text);
    HiveText(HiveText&& other) noexcept;
    HiveText& operator=(HiveText&& other) noexcept;

    std::string_view view() const { return {block_.get(), size_}; }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char back() const { return block_.get()[size_ - 1]; }

    HiveText& operator+=(std::string_view more);
    HiveText& operator+=(char c) { return *this += std::string_view(&c, 1); }
    // Makes the text size bytes long; bytes past the old end are left as they are, for the
    // caller to write through data() (in a large block their pages are backed at once).
    void resize_for_overwrite(std::size_t size);
    char* data() { return block_.get(); }

private:
    // Room for at least capacity bytes, the text kept.
    void reserve(std::size_t capacity);
    // Room for size bytes, at least twice the room there was when it has to grow.
    void grow_to(std::size_t size);

    std::unique_ptr<char, TextRelease> block_;
    std::size_t size_ = 0;
};

} // namespace vandrel::posix::reg

#endif
