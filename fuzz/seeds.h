// Seed inputs of every fuzz target, made from the test fixtures, and the small
// inputs that once found a fault, kept as regression cases.
#ifndef VANDREL_FUZZ_SEEDS_H
#define VANDREL_FUZZ_SEEDS_H

#include <string>
#include <vector>

namespace vandrel::fuzz {

struct Seed {
    std::string name;
    std::string bytes;
};

// The targets, by the name of their source file without "_fuzz.cpp".
const std::vector<std::string>& FuzzTargets();

// The seeds of one target; empty for an unknown name.
std::vector<Seed> SeedsFor(const std::string& target);

} // namespace vandrel::fuzz

#endif
