// The entry point every fuzz target defines, for libFuzzer and for the replay main alike.
#ifndef VANDREL_FUZZ_TARGET_H
#define VANDREL_FUZZ_TARGET_H

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#endif
