// The prefix the POSIX layer works on follows the environment from one call to the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/prefix.h"

namespace {

using vandrel::posix::current_prefix;

// Sets the variables for the test and puts back what was there.
class PrefixTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) saved_.push_back(Saved{name, Get(name)});
        for (const char* name : kNames) unsetenv(name);
    }
    void TearDown() override {
        for (const Saved& saved : saved_) {
            if (saved.value) {
                setenv(saved.name, saved.value->c_str(), 1);
            } else {
                unsetenv(saved.name);
            }
        }
    }
    static std::optional<std::string> Get(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }

    static constexpr const char* kNames[] = {"VANDREL_PREFIX", "WINEPREFIX", "XDG_DATA_HOME", "HOME"};
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved_;
};

// Each step changes the environment and asks again: the answer follows at once, whether a
// variable is set, changed, emptied or unset, and a text changed in place is seen too.
TEST_F(PrefixTest, EveryCallFollowsTheEnvironmentAsItIsNow) {
    struct Step {
        const char* name;
        const char* value; // nullptr: unset
        const char* expected;
    };
    const Step steps[] = {
        {"HOME", "/home/ana", "/home/ana/.local/share/vandrel"},
        {"HOME", "/home/bo", "/home/bo/.local/share/vandrel"},
        {"XDG_DATA_HOME", "/data//", "/data/vandrel"},
        {"WINEPREFIX", "/wine/a/", "/wine/a"},
        {"VANDREL_PREFIX", "/v/one", "/v/one"},
        {"VANDREL_PREFIX", "/v/two", "/v/two"},
        {"WINEPREFIX", "/wine/b", "/v/two"},
        {"VANDREL_PREFIX", "", "/wine/b"},
        {"VANDREL_PREFIX", "/v/one", "/v/one"},
        {"VANDREL_PREFIX", nullptr, "/wine/b"},
        {"WINEPREFIX", nullptr, "/data/vandrel"},
        {"XDG_DATA_HOME", nullptr, "/home/bo/.local/share/vandrel"},
        {"HOME", nullptr, "/.local/share/vandrel"},
        {"VANDREL_PREFIX", "/", "/"},
    };
    for (const Step& step : steps) {
        if (step.value != nullptr) {
            setenv(step.name, step.value, 1);
        } else {
            unsetenv(step.name);
        }
        EXPECT_EQ(current_prefix(), step.expected) << step.name << "=" << (step.value ? step.value : "(unset)");
        EXPECT_EQ(current_prefix(), step.expected) << "asked twice";
    }
    // The same storage with other text, as a caller of putenv may change it.
    static char entry[] = "VANDREL_PREFIX=/in/place/a";
    putenv(entry);
    EXPECT_EQ(current_prefix(), "/in/place/a");
    entry[sizeof(entry) - 2] = 'b';
    EXPECT_EQ(current_prefix(), "/in/place/b");
    unsetenv("VANDREL_PREFIX");
}

} // namespace
