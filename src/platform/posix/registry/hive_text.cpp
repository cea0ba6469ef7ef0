// POSIX stand-in: the text of a registry file in memory, grown at the end.
#include "platform/posix/registry/hive_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vandrel::posix::reg {

HiveText::HiveText(std::string_view text) {
    reserve(text.size());
    if (!text.empty()) std::memcpy(block_.get(), text.data(), text.size());
    size_ = text.size();
}

// The text moved from is left empty, with no room.
HiveText::HiveText(HiveText&& other) noexcept
    : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)) {
    other.block_.get_deleter().capacity = 0;
}

HiveText& HiveText::operator=(HiveText&& other) noexcept {
    if (this == &other) return *this;
    block_ = std::move(other.block_);
    other.block_.get_deleter().capacity = 0;
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void HiveText::reserve(std::size_t capacity) {
    if (capacity <= block_.get_deleter().capacity || capacity == 0) return;
    std::unique_ptr<char, TextRelease> grown(LargeBlockAllocator<char>().allocate(capacity), TextRelease{capacity});
    if (size_ > 0) std::memcpy(grown.get(), block_.get(), size_);
    block_ = std::move(grown);
}

void HiveText::grow_to(std::size_t size) {
    // Doubling, so that text added a line at a time is copied a bounded number of times.
    const std::size_t capacity = block_.get_deleter().capacity;
    if (size > capacity) reserve(std::max(size, 2 * capacity));
}

HiveText& HiveText::operator+=(std::string_view more) {
    if (more.empty()) return *this;
    grow_to(size_ + more.size());
    std::memcpy(block_.get() + size_, more.data(), more.size());
    size_ += more.size();
    return *this;
}

void HiveText::resize_for_overwrite(std::size_t size) {
    grow_to(size);
    // The caller fills the new room whole, so a large block's pages are backed in one go.
    if (size > size_ && block_.get_deleter().capacity >= kLargeBlock) {
        populate_large_block(block_.get() + size_, size - size_);
    }
    size_ = size;
}

} // namespace vandrel::posix::reg
