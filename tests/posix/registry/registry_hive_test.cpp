// One hive file in memory: untouched text kept byte for byte, changes placed as Wine
// places them, and damaged files read without harm.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "platform/posix/registry/registry_hive.h"

namespace {

using vandrel::posix::reg::DeleteResult;
using vandrel::posix::reg::Hive;
using vandrel::posix::reg::ValueData;

// Nanoseconds since 1970: 1800000000 seconds times 10^9, about 1.8e18, which still fits a signed
// 64-bit integer. A rewritten section shows the same moment twice, as the seconds after the
// closing bracket and as the hex "#time=1dda4c66b338000", which counts 100 ns ticks from 1601.
constexpr std::int64_t kNow = 1800000000LL * 1000000000;

// Must stay above kFile, which is built from it while the statics of this file are initialised in
// order. It ends after the "#arch" line with no blank line, because each section appended in the
// tests brings its own leading "\n".
const std::string kHeader =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n";

// Builds what a text value should read back as: type 1 (REG_SZ), each UTF-16 unit as two bytes
// with the low byte first, then a two-byte NUL. sz(u"m") holds the four bytes 6D 00 00 00.
ValueData sz(std::u16string_view text) {
    ValueData data{1, {}};
    for (char16_t c : text) {
        data.bytes += static_cast<char>(c & 0xFF);
        data.bytes += static_cast<char>(c >> 8);
    }
    // The terminator is part of the data, so lengths count it: "default" is 7 units and takes 7 *
    // 2 + 2 = 16 bytes.
    data.bytes.append(2, '\0');
    return data;
}

// Key sections as Wine writes them, with the odd things a file may hold.
const std::string kFile = kHeader +
                          "\n[A\\\\B] 1700000000\n#time=1d9f0e1a2b3c4d5\n#class=\"Cls\"\n"
                          "@=\"default\"\n\"Mixed\"=\"m\"\n\"x\"=hex:01,02,\\\n  03\n"
                          ";; a comment Wine ignores\n"
                          "\n[A\\\\B\\\\Child] 1700000000\n#time=1d9f0e1a2b3c4d5\n\"v\"=dword:00000001\n"
                          "\n\n[A\\\\\\xe9t\\xc9] 1700000000\n#time=1d9f0e1a2b3c4d5\n\"v\"=\"\\x00e9a\"\n"
                          "\n[Z] 1700000000\n\"crlf\"=\"y\"\r\n";

// The inputs include a section cut off in mid-value, keys that are unsorted and repeated, a byte
// that is not UTF-8, a key line without its bracket, a file without the header and an empty one.
// What the parser cannot use must still be kept as text, or saving would lose it.
TEST(RegistryHive, AnUnchangedFileIsWrittenBackByteForByte) {
    const std::string files[] = {
        kFile,
        kHeader,
        kHeader + "\n[Truncated] 17000\n\"v\"=\"cut off",
        kHeader + "\n[Unsorted\\\\Z]\n\"a\"=\"1\"\n\n[Unsorted\\\\A]\n\"a\"=\"2\"\n\n[Unsorted\\\\Z]\n\"b\"=\"3\"\n",
        kHeader + "\n[Bad \xff name]\n\"v\"=\"1\"\n\n[No end bracket\n\"v\"=\"\\x\"\n",
        "not a registry file at all\n[Key]\n\"v\"=\"1\"\n",
        "",
    };
    for (const std::string& file : files) {
        EXPECT_EQ(Hive(file).serialize(), file);
    }
}

// Paths and value names are matched after case folding, while the names handed back keep the
// spelling of the file.
TEST(RegistryHive, FindsKeysAndValuesWithoutRegardToCase) {
    const Hive hive(kFile);
    EXPECT_TRUE(hive.key_exists(u"a\\b"));
    EXPECT_TRUE(hive.key_exists(u"A"));          // implied by its sub keys
    EXPECT_TRUE(hive.key_exists(u"a\\\xc9T\xe9")); // folded beyond ASCII
    EXPECT_FALSE(hive.key_exists(u"A\\B\\C"));
    // A trailing backslash is not trimmed: it makes a different path, which names no key.
    EXPECT_FALSE(hive.key_exists(u"A\\"));
    EXPECT_EQ(hive.value(u"A\\B", u"MIXED")->bytes, sz(u"m").bytes);
    // The empty name selects the default value, the one written as "@=" in the file.
    EXPECT_EQ(hive.value(u"A\\B", u"")->bytes, sz(u"default").bytes);
    // The hex data runs over a line ending in a backslash, so all three bytes are found only if
    // the continuation line is joined to the first.
    EXPECT_EQ(hive.value(u"A\\B", u"x")->bytes, std::string("\1\2\3"));
    EXPECT_EQ(hive.value(u"z", u"crlf")->bytes, sz(u"y").bytes);
    EXPECT_FALSE(hive.value(u"A\\B", u"absent"));
    // Direct children alone are listed. The empty path on the next line stands for the root, where
    // "A" appears although it has no section of its own.
    EXPECT_EQ(hive.sub_keys(u"a"), (std::vector<std::u16string>{u"B", u"\xe9t\xc9"}));
    EXPECT_EQ(hive.sub_keys(u""), (std::vector<std::u16string>{u"A", u"Z"}));
    const auto summary = hive.summary(u"A\\B");
    // The three are "@", "Mixed" and "x"; the class line, the time line and the comment are not
    // counted. Their data takes 16, 4 and 3 bytes, hence the maximum below.
    EXPECT_EQ(summary.values, 3u);
    EXPECT_EQ(summary.max_value_length, 16u); // "default" as UTF-16 with its NUL
    EXPECT_EQ(summary.key_class, u"Cls");
    EXPECT_EQ(summary.sub_keys, 1u);
}

// "[K]" and "[k]" fold to one key although "[L]" stands between them. "a" comes from the later
// section, "b" survives from the earlier one, and the count is 2 because "a" is counted once.
TEST(RegistryHive, AKeyThatAppearsTwiceIsMergedAndTheLaterValueWins) {
    const Hive hive(kHeader + "\n[K]\n\"a\"=\"1\"\n\"b\"=\"1\"\n\n[L]\n\n[k]\n\"a\"=\"2\"\n");
    EXPECT_EQ(hive.value(u"K", u"a")->bytes, sz(u"2").bytes);
    EXPECT_EQ(hive.value(u"K", u"b")->bytes, sz(u"1").bytes);
    EXPECT_EQ(hive.summary(u"K").values, 2u);
}

TEST(RegistryHive, KeysOutOfOrderInManyRunsAreFoundAndListedInOrder) {
    // A sorted run, then runs that each go back, as keys added a group at a time leave a
    // file; long enough that the runs are merged, not inserted one by one. Key 70 stands
    // in the first run and again later: the later value wins.
    struct Run {
        int first, count, step;
    };
    // The runs give 0 to 78 even, 1 to 59 odd, 90 to 94, 61 to 79 odd, 70 again, 100 to 102 and 95
    // to 99. That is 94 sections for 93 different keys, 70 being the one repeated; the checks
    // below rely on that.
    const Run runs[] = {{0, 40, 2}, {1, 30, 2}, {90, 5, 1}, {61, 10, 2}, {70, 1, 1}, {100, 3, 1}, {95, 5, 1}};
    // Three padded digits make text order equal number order, so walking the std::set of ints
    // gives the names in the order the hive should list them.
    const auto key = [](int n) {
        char name[16];
        std::snprintf(name, sizeof name, "K%03d", n);
        return std::string(name);
    };
    std::string text = kHeader;
    std::set<int> all;
    for (const Run& run : runs) {
        for (int i = 0; i < run.count; ++i) {
            const int n = run.first + i * run.step;
            // A number seen before gets a "b" behind its value, so the second section of key 70
            // holds "70b" and can be told from the first, which holds "70".
            const std::string value = std::to_string(n) + (all.count(n) != 0 ? "b" : "");
            text += "\n[P\\\\" + key(n) + "]\n\"n\"=\"" + value + "\"\n";
            all.insert(n);
        }
    }
    const Hive hive(text);
    const auto names = hive.sub_keys(u"P");
    // Stops the test on a wrong count, since the loop below indexes names once for each expected
    // key.
    ASSERT_EQ(names.size(), all.size());
    std::size_t i = 0;
    for (int n : all) {
        const std::string name = key(n);
        EXPECT_EQ(names[i++], std::u16string(name.begin(), name.end()));
        // The lookup is spelled in lower case, "p\k070" for "P\K070", so the merged order has to
        // hold for folded names as well.
        std::u16string path = u"p\\k" + std::u16string(name.begin() + 1, name.end());
        const std::string value = std::to_string(n) + (n == 70 ? "b" : "");
        ASSERT_TRUE(hive.value(path, u"N")) << name;
        EXPECT_EQ(hive.value(path, u"N")->bytes, sz(std::u16string(value.begin(), value.end())).bytes) << name;
    }
}

TEST(RegistryHive, AChangeRewritesOnlyItsOwnSection) {
    Hive hive(kFile);
    // The lower case path and name find the existing entry, and the spelling "Mixed" stays in the
    // file. The value line, the seconds and the "#time" line change; the class, the continued hex
    // line and the comment are kept as they were.
    hive.set_value(u"a\\b", u"mixed", sz(u"new"), kNow);
    const std::string out = hive.serialize();
    const std::string section = "[A\\\\B] 1800000000\n#time=1dda4c66b338000\n#class=\"Cls\"\n"
                                "@=\"default\"\n\"Mixed\"=\"new\"\n\"x\"=hex:01,02,\\\n  03\n"
                                ";; a comment Wine ignores\n";
    const std::size_t begin = kFile.find("[A\\\\B]");
    // The search starts at the newline before the child's bracket, because that blank line belongs
    // to the child's section and must come from the untouched rest. The closing bracket in the
    // search above keeps it from matching the child.
    const std::size_t end = kFile.find("\n[A\\\\B\\\\Child]");
    EXPECT_EQ(out, kFile.substr(0, begin) + section + kFile.substr(end));
}

TEST(RegistryHive, NewKeysAndValuesGoWhereWineSortsThem) {
    Hive hive(kFile);
    EXPECT_TRUE(hive.create_key(u"a\\b\\Another", kNow));
    // The result tells whether a key was made: an existing one, in whatever case it is given,
    // yields false.
    EXPECT_FALSE(hive.create_key(u"A\\B", kNow));
    hive.set_value(u"A\\B\\Child", u"a", sz(u"first"), kNow);
    hive.set_value(u"M", u"v", sz(u"x"), kNow);
    const std::string out = hive.serialize();
    // The new key keeps the spelling of the parts that exist.
    const std::size_t another = out.find("[A\\\\B\\\\Another] 1800000000\n#time=");
    const std::size_t child = out.find("[A\\\\B\\\\Child]");
    const std::size_t accented = out.find("[A\\\\\\xe9t\\xc9]");
    const std::size_t m = out.find("[M]");
    const std::size_t z = out.find("[Z]");
    ASSERT_NE(another, std::string::npos);
    EXPECT_LT(another, child);
    EXPECT_LT(child, accented);
    EXPECT_LT(accented, m);
    EXPECT_LT(m, z);
    // The new value "a" is sorted in ahead of "v", directly below the refreshed time line, and the
    // dword line keeps its text.
    EXPECT_NE(out.find("#time=1dda4c66b338000\n\"a\"=\"first\"\n\"v\"=dword:00000001\n"), std::string::npos);
    // What was written reads back the same.
    const Hive again(out);
    EXPECT_EQ(again.value(u"m", u"V")->bytes, sz(u"x").bytes);
    EXPECT_TRUE(again.key_exists(u"A\\B\\Another"));
}

TEST(RegistryHive, NewTextValuesAndNewKeysAreAddedAtTheEndAndTheRestNeedsARewrite) {
    Hive hive(kFile);
    // An unchanged hive gives an empty text, not an empty optional. A missing text means that
    // appending cannot express the changes and the whole file has to be written.
    EXPECT_EQ(hive.addition(), std::string_view());
    hive.set_value(u"a\\b", u"Fresh", sz(u"new"), kNow);
    EXPECT_TRUE(hive.create_key(u"a\\b\\Another", kNow));
    // Each in a section of its own, the key keeping its first spelling.
    EXPECT_EQ(hive.addition(), "\n[A\\\\B] 1800000000\n#time=1dda4c66b338000\n\"Fresh\"=\"new\"\n"
                               "\n[A\\\\B\\\\Another] 1800000000\n#time=1dda4c66b338000\n");
    // The value can be looked up at once, before anything is saved.
    EXPECT_EQ(hive.value(u"A\\B", u"fresh")->bytes, sz(u"new").bytes);
    // Tells the hive that its changes are on disk, after which changed() is false again.
    hive.mark_saved();
    EXPECT_FALSE(hive.changed());
    const struct {
        const char* what;
        std::function<void(Hive&)> change;
    } rewrites[] = {
        {"dword", [](Hive& h) { h.set_value(u"A\\B", u"n", ValueData{4, std::string(4, '\1')}, kNow); }},
        {"text without NUL", [](Hive& h) { h.set_value(u"A\\B", u"n", ValueData{1, "a"}, kNow); }},
        {"delete", [](Hive& h) { h.delete_key(u"Z", kNow); }},
        // A cut line of an existing name would cost Wine the old value.
        {"text over an existing value", [](Hive& h) { h.set_value(u"a\\b", u"MIXED", sz(u"new"), kNow); }},
    };
    for (const auto& r : rewrites) {
        // Each case starts from a fresh hive, so one change that needs a rewrite cannot hide the
        // result of the next.
        Hive copy(kFile);
        r.change(copy);
        EXPECT_TRUE(copy.changed()) << r.what;
        // Checked together with changed(): an absent addition is what tells a caller to rewrite,
        // while an untouched hive would return a present but empty one.
        EXPECT_FALSE(copy.addition()) << r.what;
    }
}

TEST(RegistryHive, AnAdditionCutAnywhereKeepsEveryOldValueAndAddsTheNewOneWholeOrNot) {
    Hive hive(kFile);
    // Quotes and a backslash are escaped in the file, so some of the cuts below fall inside an
    // escape or right behind an escaped quote, where a careless reader could take the text as
    // finished.
    hive.set_value(u"A\\B", u"Fresh", sz(u"new \"quoted\" \\ value"), kNow);
    hive.set_value(u"A\\B\\Child", u"t", sz(u"x"), kNow);
    const std::string addition(*hive.addition());
    // Runs from 0, where nothing was appended, up to and including the full size, where everything
    // was. Each length in between stands for a write that stopped there.
    for (std::size_t cut = 0; cut <= addition.size(); ++cut) {
        const Hive torn(kFile + addition.substr(0, cut));
        EXPECT_EQ(torn.value(u"A\\B", u"Mixed")->bytes, sz(u"m").bytes) << cut;
        const auto fresh = torn.value(u"A\\B", u"Fresh");
        // The new value is either absent or complete; a shortened text must never be reported as
        // the value.
        EXPECT_TRUE(!fresh || fresh->bytes == sz(u"new \"quoted\" \\ value").bytes) << cut;
        EXPECT_EQ(torn.value(u"A\\B", u"x")->bytes, std::string("\1\2\3")) << cut;
        // The length is given because the data contains NUL bytes: dword 1 is stored low byte
        // first as 01 00 00 00.
        EXPECT_EQ(torn.value(u"A\\B\\Child", u"v")->bytes, std::string("\1\0\0\0", 4)) << cut;
        EXPECT_EQ(torn.serialize(), kFile + addition.substr(0, cut));
    }
}

TEST(RegistryHive, DeleteRefusesKeysWithSubKeysAndMissingKeysAndKeepsTheParent) {
    Hive hive(kFile);
    EXPECT_EQ(hive.delete_key(u"A\\B", kNow), DeleteResult::has_sub_keys);
    EXPECT_EQ(hive.delete_key(u"A", kNow), DeleteResult::has_sub_keys);
    EXPECT_EQ(hive.delete_key(u"A\\Missing", kNow), DeleteResult::missing);
    // Has to come before the first successful delete: it shows that the three refusals above left
    // the hive unmarked.
    EXPECT_FALSE(hive.changed());
    EXPECT_EQ(hive.delete_key(u"a\\B\\child", kNow), DeleteResult::deleted);
    EXPECT_FALSE(hive.key_exists(u"A\\B\\Child"));
    EXPECT_TRUE(hive.key_exists(u"A\\B"));
    EXPECT_EQ(hive.delete_key(u"Z", kNow), DeleteResult::deleted);
    const std::string out = hive.serialize();
    EXPECT_EQ(out.find("Child"), std::string::npos);
    EXPECT_EQ(out.find("[Z]"), std::string::npos);
    // A parent that only its deleted child implied stays, as an empty key.
    Hive lone(kHeader + "\n[P\\\\Q\\\\R] 1\n\"v\"=\"1\"\n");
    EXPECT_EQ(lone.delete_key(u"P\\Q\\R", kNow), DeleteResult::deleted);
    EXPECT_TRUE(lone.key_exists(u"P\\Q"));
    // "P\Q" had no section of its own, so deleting its last child writes one for it, stamped with
    // the time of the deletion. "P" needs none, being still implied by "P\Q".
    EXPECT_EQ(lone.serialize(), kHeader + "\n[P\\\\Q] 1800000000\n#time=1dda4c66b338000\n");
}

TEST(RegistryHive, DamagedFilesReadWithoutHarm) {
    std::string many = kHeader;
    for (int i = 0; i < 5000; ++i) many += "\n[Many\\\\K" + std::to_string(i) + "] 1\n\"v\"=\"" + std::to_string(i) + "\"\n";
    const std::string long_name(3000, 'n');
    // The checks after the loop pick files by index, so an entry added in the middle shifts them:
    // 1 is the large value, 2 the long names, 3 the bad UTF-8 and 6 the bytes without a header.
    const std::string files[] = {
        kHeader + "\n[Broken\n\"v\"=\"1\"\n[Also broken] \n\"v\n\"w\"=hex:0",
        kHeader + "\n[Big]\n\"v\"=\"" + std::string(4 << 20, 'x') + "\"\n",
        kHeader + "\n[" + long_name + "]\n\"" + long_name + "\"=\"long\"\n",
        kHeader + "\n[Utf8]\n\"bad\"=\"\xed\xa0\x80\"\n\"good\"=\"ok\"\n",
        many,
        std::string("WINE REGISTRY Version 2"),
        std::string("\0\0\0[\0", 5),
    };
    for (const std::string& file : files) {
        const Hive hive(file);
        // The results of these four calls are dropped on purpose, as most of the files do not hold
        // the names; the calls just have to return, and the text has to stay as it was.
        hive.key_exists(u"Broken");
        hive.sub_keys(u"");
        hive.summary(u"Big");
        hive.value(u"Utf8", u"bad");
        EXPECT_EQ(hive.serialize(), file);
    }
    // 4194304 characters at two bytes each plus the two-byte NUL make 8388610 bytes, so a long
    // value is not cut at some buffer size.
    EXPECT_EQ(Hive(files[1]).value(u"Big", u"v")->bytes.size(), (4u << 20) * 2 + 2);
    EXPECT_TRUE(Hive(files[2]).value(std::u16string(3000, u'N'), std::u16string(3000, u'n')));
    // The bytes ED A0 80 would encode a lone surrogate, which UTF-8 does not allow. That value is
    // treated as absent, while its neighbour in the same section still reads.
    EXPECT_FALSE(Hive(files[3]).value(u"Utf8", u"bad"));
    EXPECT_EQ(Hive(files[3]).value(u"Utf8", u"good")->bytes, sz(u"ok").bytes);
    EXPECT_EQ(Hive(many).sub_keys(u"Many").size(), 5000u);
    EXPECT_FALSE(Hive(files[6]).is_registry_file());
}

// Lookups are remembered; every change of the index is seen by the next one.
TEST(RegistryHive, LookupsFollowTheIndexAsKeysAndSectionsComeAndGo) {
    Hive hive(kFile);
    struct Step {
        const char* what;
        std::function<void(Hive&)> change;
        bool new_key;          // A\B\New exists after it
        const char* new_value; // A\B's "new" after it, nullptr for none
        bool z;                // Z exists after it
    };
    const Step steps[] = {
        {"nothing yet", [](Hive&) {}, false, nullptr, true},
        {"a key created", [](Hive& h) { h.create_key(u"A\\B\\New", kNow); }, true, nullptr, true},
        {"a value added as a later section", [](Hive& h) { h.set_value(u"a\\b", u"new", sz(u"n"), kNow); }, true,
         "n", true},
        {"the new key deleted", [](Hive& h) { h.delete_key(u"A\\b\\new", kNow); }, false, "n", true},
        {"a key before it in the file deleted", [](Hive& h) { h.delete_key(u"Z", kNow); }, false, "n", false},
    };
    // All steps work on the same hive, so each one finds the index as the previous steps left it.
    // "Z" goes last because it stands ahead of the section added for "new", which must still be
    // found once the text before it has shrunk.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(hive);
        for (int round = 0; round < 2; ++round) { // found, then remembered
            EXPECT_EQ(hive.key_exists(u"A\\B\\New"), step.new_key);
            EXPECT_EQ(hive.key_exists(u"z"), step.z);
            EXPECT_EQ(hive.value(u"A\\B", u"mixed")->bytes, sz(u"m").bytes);
            EXPECT_EQ(hive.value(u"A\\B\\Child", u"v")->type, 4u);
            const auto added = hive.value(u"A\\B", u"New");
            EXPECT_EQ(added.has_value(), step.new_value != nullptr);
            if (added && step.new_value) {
                EXPECT_EQ(added->bytes, sz(u"n").bytes);
            }
            // "Child" is there throughout, so the count is 2 while "New" exists and 1 otherwise.
            EXPECT_EQ(hive.sub_keys(u"A\\B").size(), step.new_key ? 2u : 1u);
        }
    }
}

// Writes the target as Wine stores a link: type 6 (REG_LINK), UTF-16 with the low byte first and
// no NUL at the end. A target starting with "\R" begins "5c,00,52,00". The target must not be
// empty, since the last character written is replaced below.
std::string link_value(std::u16string_view target) {
    std::string line = "\"SymbolicLinkValue\"=hex(6):";
    // Room for two hex digits and the NUL; the mask with 0xFF keeps a byte from printing more.
    char byte[4];
    for (char16_t c : target) {
        for (int shift : {0, 8}) {
            std::snprintf(byte, sizeof byte, "%02x", (c >> shift) & 0xFF);
            line += byte;
            line += ',';
        }
    }
    // Turns the comma after the last byte into the end of the line.
    line.back() = '\n';
    return line;
}

// Only keys with a "#link" line and a REG_LINK target are links; the first one on a path
// is the one followed, at a whole part of the path.
TEST(RegistryHive, TheFirstLinkOnAPathIsFoundAtAWholePart) {
    const std::string links = kHeader + "\n[Link\\\\Outer] 1\n#link\n" + link_value(u"\\Registry\\Machine\\T") +
                              "\n[Link\\\\Outer\\\\Inner] 1\n#link\n" + link_value(u"\\Registry\\Machine\\U") +
                              "\n[Link\\\\Untargeted] 1\n#link\n\n[Plain] 1\n#linked\n" +
                              link_value(u"\\Registry\\Machine\\T");
    // The same among many keys that may be links (a file with many "#link" lines).
    std::string many = links;
    // These have the "#link" line but no target, so they add candidates without adding links, and
    // the same cases must give the same answers.
    for (int i = 0; i < 40; ++i) many += "\n[Link\\\\Many" + std::to_string(i) + "] 1\n#link\n";
    struct Case {
        const char16_t* path;
        std::size_t length; // 0: no link on it
        const char16_t* target;
    };
    // "Link\Outer" is 4 + 1 + 5 = 10 units long. "Inner" lies below it and is a link too, but the
    // outer one comes first on the path, so 10 is expected there as well. "Link\Outer2" shares
    // those 10 units but goes on within the same part, so it does not match.
    const Case cases[] = {
        {u"Link\\Outer", 10, u"\\Registry\\Machine\\T"},
        {u"link\\OUTER\\Inner\\x", 10, u"\\Registry\\Machine\\T"},
        {u"Link\\Outer2", 0, nullptr},
        {u"Link", 0, nullptr},
        {u"Link\\Untargeted\\x", 0, nullptr},
        {u"Link\\Many7\\x", 0, nullptr},
        {u"Plain", 0, nullptr},
    };
    for (const std::string& file : {links, many}) {
        SCOPED_TRACE(file.size());
        Hive hive(file);
        // An ASSERT inside the lambda leaves just the lambda, so the remaining cases still run
        // after a failure.
        const auto check = [&hive](const Case& c) {
            SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
            const auto link = hive.first_link(c.path);
            ASSERT_EQ(link.has_value(), c.length != 0);
            if (!link) return;
            EXPECT_EQ(link->first, c.length);
            EXPECT_EQ(link->second, c.target);
        };
        for (int round = 0; round < 2; ++round) { // found, then remembered
            for (const Case& c : cases) check(c);
        }
        // Deleted, the links are no longer followed.
        ASSERT_EQ(hive.delete_key(u"Link\\Outer\\Inner", kNow), DeleteResult::deleted);
        ASSERT_EQ(hive.delete_key(u"Link\\Outer", kNow), DeleteResult::deleted);
        check({u"Link\\Outer\\Inner\\x", 0, nullptr});
        EXPECT_TRUE(hive.key_exists(u"Link"));
    }
}

// Each section owns the blank lines before its key line, "\r" ones too: they go with it.
TEST(RegistryHive, ADeletedSectionTakesTheBlankLinesBeforeItWithIt) {
    const std::string a = "\r\n[A] 1\r\n\"v\"=\"1\"\r\n";
    const std::string b = "\r\n\n\r\n[B] 1\r\n\"v\"=\"2\"\r\n";
    const std::string c = "\n[C] 1\n\"v\"=\"3\"\r\n";
    const std::string d = "\r\n\n[D] 1\n";
    // Each key is deleted from a fresh hive, so the expected text is the header and the three
    // other sections, untouched and in their order. For "B" all three blank lines before it go,
    // whichever line ending they have.
    for (const char16_t* key : {u"A", u"B", u"C", u"D"}) {
        Hive hive(kHeader + a + b + c + d);
        ASSERT_EQ(hive.delete_key(key, kNow), DeleteResult::deleted);
        std::string expected = kHeader;
        for (const auto& [name, text] : {std::pair{u"A", a}, {u"B", b}, {u"C", c}, {u"D", d}}) {
            // Made a string_view so that the texts are compared; two char16_t pointers would
            // compare addresses.
            if (std::u16string_view(name) != key) expected += text;
        }
        EXPECT_EQ(hive.serialize(), expected) << std::string(1, static_cast<char>(key[0]));
    }
}

// Lookups near the last one and far from it, forwards and backwards, find the same keys
// as a search of the whole index; keys with several sections give their last value.
TEST(RegistryHive, LookupsInAnyOrderFindEveryKeyAndOnlyThose) {
    constexpr int kKeys = 300;
    const auto name = [](int i) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", i);
        return std::string(text);
    };
    std::string file = kHeader;
    // "v" is written here and "w" in the second round alone, so a key with both proves that its
    // two sections are seen as one. The second round adds 100 sections to these 300.
    for (int i = 0; i < kKeys; ++i) file += "\n[K\\\\" + name(i) + "] 1\n\"v\"=\"old\"\n";
    // Every third key again at the end, with the value that wins.
    for (int i = 0; i < kKeys; i += 3) file += "\n[K\\\\" + name(i) + "] 2\n\"w\"=\"" + name(i) + "\"\n";
    const Hive hive(file);
    const auto wide = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
    struct Order {
        const char* what;
        int first, stride;
    } orders[] = {{"one by one", 0, 1}, {"backwards", kKeys - 1, -1}, {"a few apart", 0, 7},
                  {"far apart", 0, 37}, {"far apart backwards", kKeys - 1, -53}};
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        Hive fresh(file); // nothing remembered yet
        // Adding kKeys after the remainder keeps i in range for negative strides: from 40 with
        // stride -53, -13 % 300 is -13, and plus 300 gives 287. No stride shares a factor with
        // 300, so every order visits each key once.
        for (int n = 0, i = order.first; n < kKeys; ++n, i = ((i + order.stride) % kKeys + kKeys) % kKeys) {
            const std::u16string key = u"K\\" + wide(name(i));
            ASSERT_TRUE(fresh.key_exists(key)) << i;
            const auto v = fresh.value(key, u"v");
            ASSERT_TRUE(v) << i;
            EXPECT_EQ(v->bytes, sz(u"old").bytes) << i;
            EXPECT_EQ(fresh.value(key, u"w").has_value(), i % 3 == 0) << i;
            // Near misses on both sides of a real key, "0012x" and "001" for "0012", so a lookup
            // starting from a neighbouring position must not accept a mere prefix.
            EXPECT_FALSE(fresh.key_exists(key + u"x")) << i;
            EXPECT_FALSE(fresh.key_exists(u"K\\" + wide(name(i)).substr(0, 3))) << i;
        }
    }
    // The repeated sections do not count twice: 400 sections, 300 sub keys.
    EXPECT_EQ(hive.sub_keys(u"K").size(), static_cast<std::size_t>(kKeys));
}

// Lookups of one part below a key found before: keys implied by their sub keys alone
// share where they start, so the length of the key's path tells them apart; the memo
// follows the index as keys come and go.
TEST(RegistryHive, LookupsBelowAFoundKeyMatchTheWholePathsLookups) {
    Hive hive(kHeader + "\n[X\\\\Y\\\\Z\\\\Leaf] 1700000000\n\"v\"=\"1\"\n\n[X\\\\Y\\\\Zz] 1700000000\n");
    // Looks the child up both from its parent and by its whole path and expects the same section
    // range. The last argument is where the child's name starts in the path: 6 for a child of
    // "X\Y\Z", whose 5 units are followed by a backslash. The parent itself may be missing.
    const auto below = [&hive](std::u16string_view parent, std::u16string_view child) {
        const std::u16string path = std::u16string(parent) + u"\\" + std::u16string(child);
        const Hive::KeyRef found = hive.find_below(hive.find(parent), path, parent.size() + 1);
        const Hive::KeyRef whole = hive.find(path);
        EXPECT_EQ(found.first, whole.first) << std::string(path.begin(), path.end());
        EXPECT_EQ(found.last, whole.last) << std::string(path.begin(), path.end());
        return found.exists;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool z_leaf, y_leaf, z_new, zz; // X\Y\Z\Leaf, X\Y\Leaf, X\Y\Z\New, X\Y\Zz exist after it
    };
    const Step steps[] = {
        {"as read", [] {}, true, false, false, true},
        {"a key made after a miss", [&] { hive.create_key(u"X\\Y\\Z\\New", kNow); }, true, false, true, true},
        {"a sibling of the parent deleted", [&] { hive.delete_key(u"X\\Y\\Zz", kNow); }, true, false, true, false},
        {"the parent deleted with its sub keys",
         [&] {
             // From the bottom up, since a key with sub keys is refused. "Z" needs a delete of its
             // own, because it stays as an empty key when its last child goes.
             hive.delete_key(u"X\\Y\\Z\\New", kNow);
             hive.delete_key(u"X\\Y\\Z\\Leaf", kNow);
             hive.delete_key(u"X\\Y\\Z", kNow);
         },
         false, false, false, false},
        {"the parent made again, a key beside it",
         [&] {
             hive.create_key(u"X\\Y\\Z", kNow);
             // "Leaf" now exists below "X\Y" but no longer below "X\Y\Z", the reverse of the first
             // step, so an answer remembered for either parent would be wrong here.
             hive.create_key(u"X\\Y\\Leaf", kNow);
         },
         false, true, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int round = 0; round < 2; ++round) { // found (the deeper key first), then remembered
            const bool z_leaf = below(u"X\\Y\\Z", u"LEAF");
            const bool y_leaf = below(u"x\\y", u"leaf");
            EXPECT_EQ(z_leaf, step.z_leaf);
            EXPECT_EQ(y_leaf, step.y_leaf);
            EXPECT_EQ(below(u"X\\y\\z", u"new"), step.z_new);
            EXPECT_EQ(below(u"X\\Y", u"ZZ"), step.zz);
        }
    }
}

} // namespace

namespace {

std::vector<std::u16string> NamesOf(const Hive::SubKeyList& list) {
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list.name(i));
    return names;
}

// Each sub key's place in a shared list is where find puts that key: keys with several
// sections (spelt alike or not, one added out of order), keys that only their sub keys
// imply, names past ASCII and names escaped.
TEST(RegistryHive, SubKeyListsTellWhereEachSubKeyIs) {
    Hive hive(kHeader + "\n[P] 1\n\n[P\\\\a] 1\n\"v\"=\"1\"\n\n[P\\\\A] 1\n\"w\"=\"2\"\n\n[P\\\\a\\\\deep] 1\n"
                        "\n[P\\\\B\\\\x] 1\n\n[P\\\\B\\\\y] 1\n\n[P\\\\c] 1\n\n[P\\\\d\\x41] 1\n\n[P\\\\da] 1\n"
                        "\n[P\\\\\\xe9] 1\n\n[P\\\\\\xc9] 1\n\n[P\\\\\\xc9\\\\z] 1\n\n[P\\\\\\xea\\\\z] 1\n"
                        "\n[Q\\\\only\\\\deep] 1\n\n[p\\\\C] 1\n\"late\"=\"3\"\n");
    for (const std::u16string path : {u"P", u"", u"Q", u"P\\a", u"P\\B"}) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        const auto list = hive.sub_key_list(hive.find(path), path);
        EXPECT_EQ(NamesOf(*list), hive.sub_keys(path));
        ASSERT_EQ(list->places.size(), list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            const auto place = list->places[i];
            const std::u16string name(list->name(i));
            const auto found = hive.find(path.empty() ? name : path + u"\\" + name);
            EXPECT_EQ(place.first, found.first) << i;
            EXPECT_EQ(place.last, found.last) << i;
            EXPECT_TRUE(place.exists);
            EXPECT_TRUE(found.exists);
        }
    }
    const auto p = NamesOf(*hive.sub_key_list(hive.find(u"P"), u"P"));
    EXPECT_EQ(p, (std::vector<std::u16string>{u"a", u"B", u"c", u"dA", u"\xe9", u"\xea"}));
    // The key of three sections reads from each of them.
    const auto a = hive.sub_key_list(hive.find(u"P"), u"P")->places[0];
    EXPECT_EQ(a.last - a.first, 2u);
    ASSERT_NE(hive.find_value(a, u"W"), nullptr);
    const auto c = hive.sub_key_list(hive.find(u"P"), u"P")->places[2];
    EXPECT_EQ(c.last - c.first, 2u);
    EXPECT_NE(hive.find_value(c, u"late"), nullptr);
}

// Values of one key asked for in turn, read in place from what the first lookup found,
// are what the key holds after each change to it.
TEST(RegistryHive, ValuesAskedInTurnFollowChanges) {
    Hive hive(kHeader + "\n[K] 1\n#time=1\n\"x\"=\"1\"\n\"h\"=hex:01,\\\n  02\n\"y\"=\"2\"\n@=\"d\"\n");
    const auto text = [&](std::u16string_view name) {
        const ValueData* found = hive.find_value(hive.find(u"K"), name);
        if (found == nullptr) return std::string("-");
        std::string ascii;
        for (std::size_t i = 0; i < found->bytes.size(); i += 2) ascii += found->bytes[i];
        return ascii;
    };
    const struct {
        const char* what;
        std::function<void()> change;
        const char* x;
        const char* y;
    } steps[] = {
        {"as read", [] {}, "1", "2"},
        {"x changed", [&] { hive.set_value(u"K", u"x", sz(u"3"), kNow); }, "3", "2"},
        {"z added", [&] { hive.set_value(u"K", u"z", sz(u"4"), kNow); }, "3", "2"},
        {"y deleted", [&] { hive.delete_value(u"K", u"Y", kNow); }, "3", "-"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(text(u"X"), std::string(step.x) + '\0');
            EXPECT_EQ(text(u"y"), step.y == std::string("-") ? "-" : std::string(step.y) + '\0');
            EXPECT_EQ(text(u"h"), std::string("\1", 1)); // its line continued: bytes 01 and 02
            EXPECT_EQ(text(u""), std::string("d") + '\0');
            EXPECT_EQ(text(u"02"), "-");
        }
    }
    EXPECT_EQ(text(u"z"), std::string("4") + '\0');
}

// A value is found by its name however the file spells it (escaped, in UTF-8, in another
// case), and only by it: not by a name that is a front part of it or goes on past it. Each
// name is asked first of a key (its lines read then) and after others (its lines as kept).
TEST(RegistryHive, ValueNamesMatchWholeHoweverTheyAreSpelled) {
    const std::string file = kHeader + "\n[K] 1\n\"DisplayName\"=\"a\"\n\"DisplayIcon\"=\"b\"\n\"Display\"=\"c\"\n"
                                       "\"Say \\\"hi\\\"\"=\"d\"\n\"C:\\\\dir\"=\"e\"\n\"Caf\xc3\xa9\"=\"f\"\n"
                                       "\"\\x0041b\"=\"g\"\n@=\"h\"\n\"Tab\\tName\"=\"i\"\n";
    const struct {
        std::u16string name;
        const char* data; // nullptr: none
    } cases[] = {
        {u"displayname", "a"}, {u"DISPLAYICON", "b"}, {u"Display", "c"},  {u"say \"HI\"", "d"}, {u"c:\\DIR", "e"},
        {u"CAF\xc9", "f"},     {u"AB", "g"},          {u"", "h"},         {u"tab\tname", "i"},
        {u"Displa", nullptr},  {u"DisplayNam", nullptr}, {u"DisplayNames", nullptr}, {u"Say \"hi", nullptr},
        {u"C:\\di", nullptr},  {u"C:\\dirs", nullptr}, {u"Caf", nullptr}, {u"Cafe", nullptr}, {u"A", nullptr},
        {u"Abc", nullptr},     {u"\\x0041b", nullptr}, {u"TabName", nullptr}, {u"@", nullptr},
    };
    const auto text = [](const Hive& hive, std::u16string_view name) {
        const ValueData* found = hive.find_value(hive.find(u"K"), name);
        if (found == nullptr) return std::string("-");
        std::string ascii;
        for (std::size_t i = 0; i + 2 < found->bytes.size(); i += 2) ascii += found->bytes[i];
        return ascii;
    };
    const Hive asked_in_turn(file);
    for (const auto& c : cases) {
        const std::string expected = c.data != nullptr ? c.data : "-";
        const Hive fresh(file);
        EXPECT_EQ(text(fresh, c.name), expected) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(text(asked_in_turn, c.name), expected) << std::string(c.name.begin(), c.name.end());
    }
}

// A kept sub key list and the last value read are what a fresh lookup gives, before and
// after the index changes.
TEST(RegistryHive, KeptSubKeyListsAndValuesFollowChanges) {
    Hive hive(kHeader + "\n[P\\\\a] 1\n\"v\"=\"first\"\n\n[P\\\\B] 1\n\n[P\\\\B\\\\x] 1\n\n[p\\\\c\\\\y] 1\n"
                        "\n[P\\\\\\xe9] 1\n\n[P\\\\A] 1\n\"v\"=\"cut\n");
    const auto key = hive.find(u"P");
    const auto names = hive.sub_key_list(key, u"P");
    EXPECT_EQ(NamesOf(*names), (std::vector<std::u16string>{u"a", u"B", u"c", u"\xe9"}));
    EXPECT_EQ(NamesOf(*names), hive.sub_keys(u"P"));
    EXPECT_EQ(hive.sub_key_list(key, u"P"), names); // the same list, shared
    // The value of a key whose later section holds a line that does not parse.
    const auto a = hive.find(u"p\\A");
    ASSERT_NE(hive.find_value(a, u"V"), nullptr);
    EXPECT_EQ(hive.find_value(a, u"V")->bytes, sz(u"first").bytes);
    EXPECT_EQ(hive.find_value(a, u"w"), nullptr);

    hive.create_key(u"P\\D", kNow);
    hive.set_value(u"P\\a", u"v", sz(u"second"), kNow);
    const auto again = hive.find(u"P");
    EXPECT_EQ(NamesOf(*hive.sub_key_list(again, u"P")), (std::vector<std::u16string>{u"a", u"B", u"c", u"D", u"\xe9"}));
    EXPECT_EQ(NamesOf(*names), (std::vector<std::u16string>{u"a", u"B", u"c", u"\xe9"})); // a list handed out stays
    EXPECT_EQ(hive.find_value(hive.find(u"P\\a"), u"v")->bytes, sz(u"second").bytes);
}

} // namespace

namespace {

// Sub keys of one key looked up one after another (the parent's part of the path kept
// from the lookup before), of other keys in between, and beyond ASCII.
TEST(RegistryHive, LookupsBelowOneKeyAfterAnotherMatchTheWholePathsLookups) {
    const std::string file = kHeader + "\n[P\\\\Q\\\\a] 1\n\n[P\\\\Q\\\\b] 1\n\n[P\\\\Q\\\\\\xe9] 1\n\n[P\\\\Q2\\\\a] 1\n"
                                       "\n[P\\\\R\\\\a] 1\n\n[P\\\\R\\\\c] 1\n\n[P\\\\\\xe9\\\\a] 1\n";
    const Hive whole(file); // looked up by whole paths only
    Hive hive(file);
    const Hive::KeyRef q = hive.find(u"P\\Q"), q2 = hive.find(u"P\\Q2"), r = hive.find(u"P\\R"),
                       e = hive.find(u"P\\\xc9");
    struct Case {
        const Hive::KeyRef& parent;
        std::u16string path;
        bool whole_lookup_first; // a lookup of another path just before
    };
    const Case cases[] = {
        {q, u"P\\Q\\a", false},      {q, u"P\\Q\\B", false},   {q, u"P\\Q\\\xc9", false}, {q, u"P\\Q\\c", false},
        {r, u"P\\R\\c", false},      {r, u"P\\R\\a", false},   {q, u"P\\q\\b", false},    {q, u"P\\Q\\b", false},
        {q2, u"P\\Q2\\A", false},    {q2, u"P\\Q2\\b", false}, {q, u"P\\Q\\a", true},     {q, u"P\\Q\\b", false},
        {e, u"P\\\xe9\\a", false},   {e, u"P\\\xe9\\b", false}, {q, u"P\\Q\\\xe9", false}, {q, u"P\\Q\\a", false},
    };
    for (const Case& c : cases) {
        const std::string name(c.path.begin(), c.path.end());
        if (c.whole_lookup_first) hive.find(u"P\\R\\c");
        const Hive::KeyRef found = hive.find_below(c.parent, c.path, c.path.rfind(u'\\') + 1);
        const Hive::KeyRef expected = whole.find(c.path);
        EXPECT_EQ(found.exists, expected.exists) << name;
        EXPECT_EQ(found.first, expected.first) << name;
        EXPECT_EQ(found.last, expected.last) << name;
    }
    EXPECT_TRUE(hive.find_below(q, u"P\\Q\\b", 4).exists);
    EXPECT_FALSE(hive.find_below(q, u"P\\Q\\c", 4).exists);
}

} // namespace
