// Paths named below a key: separators found and tidied as Windows takes them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/posix/registry/registry_view.h"

namespace {

using vandrel::posix::reg::below;
using vandrel::posix::reg::find_separator;
using vandrel::posix::reg::HiveId;
using vandrel::posix::reg::KeyLocation;

TEST(RegistryView, SubKeyPathsAreTidiedOrRefusedForAnEmptyPart) {
    const KeyLocation base{HiveId::machine, u"Software\\Base"};
    const struct {
        std::u16string sub_key;
        std::optional<std::u16string> path;
    } cases[] = {
        {u"", u"Software\\Base"},
        {u"\\", u"Software\\Base"},
        {u"a", u"Software\\Base\\a"},
        {u"\\a", u"Software\\Base\\a"},
        {u"a\\\\\\", u"Software\\Base\\a"},
        {u"a\\b", u"Software\\Base\\a\\b"},
        {u"\\\\a", std::nullopt},
        {u"a\\\\b", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto location = below(base, c.sub_key);
        ASSERT_EQ(location.has_value(), c.path.has_value()) << std::string(c.sub_key.begin(), c.sub_key.end());
        if (location) {
            EXPECT_EQ(location->path, *c.path);
        }
    }
    // One separator or two at each place of a long name (the first place is a leading one).
    const std::u16string name = u"{3F2A-B1C9}Uninstall";
    for (std::size_t at = 1; at < name.size(); ++at) {
        const std::u16string one = name.substr(0, at) + u"\\" + name.substr(at);
        const auto location = below(base, one);
        ASSERT_TRUE(location) << at;
        EXPECT_EQ(location->path, u"Software\\Base\\" + one);
        EXPECT_FALSE(below(base, name.substr(0, at) + u"\\\\" + name.substr(at))) << at;
    }
    EXPECT_EQ(below(KeyLocation{HiveId::user, u""}, u"a\\b")->path, u"a\\b");
}

TEST(RegistryView, SeparatorsAreFoundFromAnyStart) {
    const std::u16string name = u"Software\\Clients\\StartMenuInternet";
    for (std::size_t from = 0; from <= name.size() + 1; ++from) {
        const std::size_t expected = name.find(u'\\', from);
        EXPECT_EQ(find_separator(name, from), expected) << from;
    }
    // Units that differ from '\' only in their high byte are not separators.
    EXPECT_EQ(find_separator(u"\x015c\x5c5c\xff5c\x005d\\"), 4u);
    EXPECT_EQ(find_separator(u""), std::u16string_view::npos);
}

} // namespace
