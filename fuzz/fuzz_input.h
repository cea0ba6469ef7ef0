// Reads typed pieces off the front of a fuzz input; past its end every piece is zero.
#ifndef VANDREL_FUZZ_INPUT_H
#define VANDREL_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vandrel::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        T value{};
        const std::size_t n = size_ - at_ < sizeof(T) ? size_ - at_ : sizeof(T);
        if (n > 0) std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }

    // Up to count bytes.
    std::string TakeBytes(std::size_t count) {
        const std::size_t n = size_ - at_ < count ? size_ - at_ : count;
        std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return bytes;
    }

    std::string Rest() { return TakeBytes(size_ - at_); }

    // Up to the next NUL byte (taken and dropped) or the end.
    std::string TakeText() {
        std::string text;
        while (at_ < size_ && data_[at_] != 0) text.push_back(static_cast<char>(data_[at_++]));
        if (at_ < size_) ++at_;
        return text;
    }

    bool Empty() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace vandrel::fuzz

#endif
