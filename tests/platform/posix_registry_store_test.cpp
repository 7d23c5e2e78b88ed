// The registry store's model (case-insensitive keys and names, key paths) and its file format.

#include "util/platform_registry_store.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using platform::registry_store::splitKeyPath;
using platform::registry_store::Store;

// Exercises the store in memory, without touching a disk. The first tests fix how key paths split
// and how keys and value names match, the later ones the exact text that serialize produces and
// what parse accepts. Parsing yields either a complete store or nothing, so damage is never read
// as a partial store. Whole stores are compared with ==, which also shows that a refused call
// changed nothing.
TEST(RegistryStoreTest, SplitsKeyPaths) {
    using Names = std::vector<std::u16string>;
    // The empty path is valid and has no names: it stands for the root, which exists even in a new
    // store.
    EXPECT_EQ(splitKeyPath(u""), Names{});
    EXPECT_EQ(splitKeyPath(u"SOFTWARE"), Names{u"SOFTWARE"});
    EXPECT_EQ(splitKeyPath(u"SOFTWARE\\RIZODODEZUDAR\\common"),
              (Names{u"SOFTWARE", u"RIZODODEZUDAR", u"common"}));
    // One trailing backslash is tolerated and adds no empty name; the loop below shows that two
    // are refused.
    EXPECT_EQ(splitKeyPath(u"SOFTWARE\\RIZODODEZUDAR\\"), (Names{u"SOFTWARE", u"RIZODODEZUDAR"}));
    EXPECT_EQ(splitKeyPath(u"a b/c.d"), Names{u"a b/c.d"});
    // Each of these has an empty name before, between or after the separators, and the whole path
    // is refused, not just the empty part.
    for (const std::u16string_view bad : {u"\\SOFTWARE", u"SOFTWARE\\\\x", u"SOFTWARE\\x\\\\", u"\\\\"}) {
        EXPECT_FALSE(splitKeyPath(bad).has_value());
    }
}

TEST(RegistryStoreTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    Store store;
    ASSERT_TRUE(store.writeString(u"SOFTWARE\\Vendor\\Caf\u00C9", u"First_Visit", u"true"));

    // Case folding reaches beyond ASCII: U+00C9 and U+00E9 are the same letter here.
    EXPECT_TRUE(store.keyExists(u"software\\VENDOR\\caf\u00E9"));
    EXPECT_TRUE(store.keyExists(u"SOFTWARE\\Vendor")) << "parents are created";
    EXPECT_TRUE(store.keyExists(u"SOFTWARE\\Vendor\\"));
    EXPECT_TRUE(store.keyExists(u""));
    // A name must match in full; the beginning of an existing name is no key.
    EXPECT_FALSE(store.keyExists(u"SOFTWARE\\Vendo"));
    EXPECT_FALSE(store.keyExists(u"SOFTWARE\\Vendor\\Caf\u00C9\\x"));
    EXPECT_EQ(store.readString(u"software\\vendor\\CAF\u00C9", u"FIRST_VISIT"), u"true");
    EXPECT_EQ(store.readString(u"SOFTWARE\\Vendor", u"First_Visit"), std::nullopt) << "values are per key";

    // Every part is spelled differently, yet this must replace the value written above instead of
    // adding a second one.
    ASSERT_TRUE(store.writeString(u"software\\vendor\\caf\u00E9", u"first_visit", u"false"));
    EXPECT_EQ(store.readString(u"SOFTWARE\\Vendor\\Caf\u00C9", u"First_Visit"), u"false");
    ASSERT_TRUE(store.createKey(u"software\\VENDOR\\Other"));

    const std::string text = store.serialize();
    // The spelling of the first write survives the second, with U+00C9 stored as the UTF-8 bytes
    // C3 89, while the data is that of the second.
    EXPECT_NE(text.find("K\tSOFTWARE\\Vendor\\Caf\xC3\x89\n"), std::string::npos) << text;
    EXPECT_NE(text.find("K\tSOFTWARE\\Vendor\\Other\n"), std::string::npos) << text;
    EXPECT_NE(text.find("V\tFirst_Visit\tfalse\n"), std::string::npos) << text;
}

TEST(RegistryStoreTest, RefusesInvalidKeyPaths) {
    Store store;
    EXPECT_FALSE(store.createKey(u"\\SOFTWARE"));
    EXPECT_FALSE(store.writeString(u"SOFTWARE\\\\x", u"v", u"d"));
    EXPECT_FALSE(store.keyExists(u"\\SOFTWARE"));
    // The path with the empty middle name must not leave its valid first part, SOFTWARE, behind.
    EXPECT_EQ(store, Store{});
}

TEST(RegistryStoreTest, DataEndsAtTheFirstNul) {
    Store store;
    // The s suffix keeps all 12 code units, NUL included. A plain literal would already end at the
    // NUL before reaching the store.
    ASSERT_TRUE(store.writeString(u"K", u"v", u"before\0after"s));
    EXPECT_EQ(store.readString(u"K", u"v"), u"before");
}

// The file layout is read by other tools and by older and newer versions of the add-on.
TEST(RegistryStoreTest, WritesTheDocumentedFormat) {
    Store store;
    ASSERT_TRUE(store.writeString(u"SOFTWARE\\RIZODODEZUDAR\\common", u"first_visit", u"true"));
    ASSERT_TRUE(store.writeString(u"SOFTWARE\\RIZODODEZUDAR\\common", u"", u"50%\tdone\n"));
    // A lone surrogate has no UTF-8 form, so the file needs the %uD800 escape for it.
    ASSERT_TRUE(store.writeString(u"", u"top", u"\xD800"));
    // The output does not follow the order of writing: the root, written last, comes first,
    // parents precede children, and the empty value name precedes first_visit. Tab, line feed and
    // percent become %09, %0A and %25, so a raw tab or line feed is always a separator. The root
    // gets a line here because it holds a value.
    EXPECT_EQ(store.serialize(), "VEXA-REGISTRY\t1\n"
                                 "K\t\n"
                                 "V\ttop\t%uD800\n"
                                 "K\tSOFTWARE\n"
                                 "K\tSOFTWARE\\RIZODODEZUDAR\n"
                                 "K\tSOFTWARE\\RIZODODEZUDAR\\common\n"
                                 "V\t\t50%25%09done%0A\n"
                                 "V\tfirst_visit\ttrue\n");
}

TEST(RegistryStoreTest, EveryTextSurvivesTheFile) {
    // Several texts contain the format's own separators or look like its escapes: %41 must come
    // back as three characters, not as A.
    const std::u16string texts[] = {
        u"",
        u"plain",
        u"tab\there, line\nfeed, return\r, percent %41 %u0041 %",
        u"back\\slash = equals",
        u"\u5EFA\u7B51 caf\u00E9 \xD83D\xDE00",
        u"lone \xDC00 and \xD83D surrogates",
        u"\u007F\u0001\u001F\u0085",
    };
    Store store;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // The key takes the next text and the value takes this one as name and data, so each text
        // passes through all three places. For the last index the key text wraps round to the
        // empty one, and the added x then gives SOFTWARE\x instead of a path ending in a
        // separator.
        const std::u16string key = u"SOFTWARE\\" + texts[(i + 1) % std::size(texts)] + u"x";
        ASSERT_TRUE(store.writeString(key, texts[i], texts[i]));
    }
    const auto parsed = Store::parse(store.serialize());
    ASSERT_TRUE(parsed.has_value()) << store.serialize();
    EXPECT_EQ(*parsed, store);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const std::u16string key = u"SOFTWARE\\" + texts[(i + 1) % std::size(texts)] + u"x";
        EXPECT_EQ(parsed->readString(key, texts[i]), texts[i]) << i;
    }
}

TEST(RegistryStoreTest, ReadsAnEmptyStore) {
    // The header alone is a valid store without keys, unlike a file of zero bytes, which counts as
    // damaged.
    const auto parsed = Store::parse("VEXA-REGISTRY\t1\n");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, Store{});
}

TEST(RegistryStoreTest, RecognisesDamagedFiles) {
    const std::string header = "VEXA-REGISTRY\t1\n";
    // A line is complete only with its line feed. Otherwise data cut from "data" to "da" would
    // pass as a genuine shorter value.
    const std::string damaged[] = {
        "",
        "VEXA-REGISTRY\t1",                       // cut off before the line feed
        header + "K\tSOFTWARE\n" + "V\tname\tda", // cut off inside a record
        "VEXA-REGISTRY\t2\n",                     // a version this code does not know
        "{\"HKCU\": {}}\n",                       // not this format at all
        header + "V\tname\tdata\n",               // a value before any key
        header + "K\tSOFTWARE\nV\tname\n",        // a value without data
        header + "K\tSOFTWARE\nV\tn\td\textra\n", // a field too many
        header + "K\tSOFTWARE\nX\tsomething\n",   // an unknown record
        header + "K\tSOFTWARE\n\n",               // an empty line
        header + "K\t\\SOFTWARE\n",               // an invalid key path
        header + "K\tSOFTWARE\nV\tn\t%G0\n",      // a bad escape
        header + "K\tSOFTWARE\nV\tn\t%u12\n",     // a cut-off escape
        header + "K\tSOFTWARE\nV\tn\t\x01\n",     // a raw control character
        header + "K\tSOFTWARE\nV\tn\t\xC3\n",     // broken UTF-8
    };
    for (const std::string& text : damaged) {
        // PrintToString shows control characters as escapes, so a failing case can be recognised
        // in the output.
        EXPECT_FALSE(Store::parse(text).has_value()) << ::testing::PrintToString(text);
    }
}

} // namespace
