// Module resources: the JSON documents, the registry and the readers.

#include "RS.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

const char* const messageDocument = R"({
  "comment": "message dialogs",
  "stringLists": [
    {"id": 32500, "strings": ["Vexa Sync", "Vexa Sync menu"]},
    {"id": 32505, "strings": ["Sync Once", "\u540c\u6b65"]}
  ],
  "dialogs": [
    {"id": 32611, "width": 280, "height": 120, "title": "Connect Error", "defaultItem": 1,
     "items": [
       {"kind": "button", "rect": [168, 80, 64, 32], "text": "OK"},
       {"kind": "leftText", "rect": [55, 30, 220, 32], "text": "Please install the latest version of Vexa Render."},
       {"kind": "iconItem", "rect": [20, 20, 32, 32], "icon": 2, "standardIcon": true}
     ]},
    {"id": 32625, "palette": true, "width": 285, "height": 32, "title": "VexaC palette",
     "items": [
       {"id": 1, "kind": "iconPushCheck", "rect": [0, 0, 32, 32], "icon": 32512},
       {"id": 9, "kind": "separator", "rect": [110, 0, 0, 32]},
       {"id": 2, "kind": "iconButton", "rect": [40, 0, 32, 32], "icon": 32504}
     ]}
  ],
  "icons": [{"id": 32512, "file": "start.png", "width": 32, "height": 32}],
  "identifiers": [{"id": 32500, "values": [1234567890, 4294967295]}]
})";

TEST(ResourcesTest, ParsesStringListsDialogsIconsAndIdentifiers) {
    const RS::ModuleResources resources = RS::parseModuleResources(messageDocument);
    ASSERT_EQ(resources.stringLists.size(), 2u);
    // The parsed list is a plain zero-based container, so at(1) is the second string.
    // RSGetIndString counts from one and would reach the same text with index 2.
    EXPECT_EQ(resources.stringLists.at(32505).at(1).ToU16String(), u"\u540C\u6B65");

    const RS::DialogTemplate& message = resources.dialogs.at(32611);
    // The document gives no "palette" for this dialog, so this checks the default; dialog 32625
    // covers the explicit true.
    EXPECT_FALSE(message.palette);
    EXPECT_EQ(message.width, 280);
    EXPECT_EQ(message.title.ToUtf8(), "Connect Error");
    EXPECT_EQ(message.defaultItem, 1);
    ASSERT_EQ(message.items.size(), 3u);
    const RS::ItemTemplate& icon = message.items[2];
    EXPECT_EQ(icon.id, 3); // ids default to the item's position
    EXPECT_EQ(icon.kind, RS::ItemKind::IconItem);
    EXPECT_TRUE(icon.standardIcon);
    EXPECT_EQ(icon.icon, 2);
    EXPECT_EQ(message.items[1].rect.left, 55);
    EXPECT_EQ(message.items[1].rect.height, 32);

    const RS::DialogTemplate& palette = resources.dialogs.at(32625);
    EXPECT_TRUE(palette.palette);
    // An explicit id wins over the position: this is the second item, which would otherwise have
    // been numbered 2.
    EXPECT_EQ(palette.items[1].id, 9);
    EXPECT_EQ(palette.items[1].kind, RS::ItemKind::Separator);
    EXPECT_EQ(palette.items[2].kind, RS::ItemKind::IconButton);
    // This item has an icon but no "standardIcon", and the flag must then stay false.
    EXPECT_FALSE(palette.items[0].standardIcon);

    EXPECT_EQ(resources.icons.at(32512).file, "start.png");
    // 4294967295 is the largest unsigned 32-bit value and must survive unchanged; the rejection
    // table tries the next number up.
    EXPECT_EQ(resources.identifiers.at(32500), (std::vector<std::uint32_t>{1234567890u, 4294967295u}));
}

TEST(ResourcesTest, MalformedDocumentsAreRejectedWithTheirPlace) {
    // Each row breaks one rule and names a piece of the message, so wording around it may change
    // freely. Some rows depend on arithmetic. In itemIdTwice the first item has no id and takes 1
    // from its position, which the second then claims. 40000 lies above 32767, the largest signed
    // 16-bit value. In rectPastTheRange each number fits 32 bits, but left plus width is
    // 2147483000 + 1000 = 2147484000, beyond 2147483647.
    const struct {
        const char* name;
        const char* json;
        const char* mentions; // a piece of the message
    } cases[] = {
        {"notJson", R"({"dialogs": [)", "not valid JSON"},
        {"notAnObject", R"([1, 2])", "expected an object"},
        {"unknownTopKey", R"({"dialog": []})", "unknown key \"dialog\""},
        {"unknownItemKind", R"({"dialogs": [{"id": 1, "items": [{"kind": "buton"}]}]})",
         "dialogs[0].items[0]: unknown item kind \"buton\""},
        {"missingKind", R"({"dialogs": [{"id": 1, "items": [{"text": "OK"}]}]})", "missing \"kind\""},
        {"itemIdTwice",
         R"({"dialogs": [{"id": 1, "items": [{"kind": "button"}, {"id": 1, "kind": "button"}]}]})",
         "item id 1 used twice"},
        {"defaultItemMissing", R"({"dialogs": [{"id": 1, "defaultItem": 2, "items": [{"kind": "button"}]}]})",
         "\"defaultItem\" names no item"},
        {"dialogIdTooLarge", R"({"dialogs": [{"id": 40000}]})", "\"id\" out of range"},
        {"dialogWithoutId", R"({"dialogs": [{"title": "x"}]})", "missing \"id\""},
        {"rectOfThree", R"({"dialogs": [{"id": 1, "items": [{"kind": "button", "rect": [1, 2, 3]}]}]})",
         "\"rect\" must be"},
        {"negativeSize", R"({"dialogs": [{"id": 1, "items": [{"kind": "button", "rect": [1, 2, -3, 4]}]}]})",
         "negative size"},
        {"listTwice", R"({"stringLists": [{"id": 5, "strings": []}, {"id": 5, "strings": []}]})",
         "string list 5 defined twice"},
        {"stringNotText", R"({"stringLists": [{"id": 5, "strings": ["a", 2]}]})",
         "stringLists[0].strings[1]"},
        {"iconWithoutFile", R"({"icons": [{"id": 5}]})", "missing \"file\""},
        {"identifierTooLarge", R"({"identifiers": [{"id": 1, "values": [4294967296]}]})", "unsigned 32-bit"},
        {"textNotString", R"({"dialogs": [{"id": 1, "title": 7}]})", "\"title\" must be a string"},
        // The library's own range error is a JSON error like any other, not a bare exception.
        {"numberOverflow", R"({"dialogs": [{"id": 1, "width": 1e309}]})", "not valid JSON"},
        {"rectBeyond64Bits",
         R"({"dialogs": [{"id": 1, "items": [{"kind": "button", "rect": [18446744073709551615, 0, 1, 1]}]}]})",
         "\"rect\" must hold four 32-bit integers"},
        {"rectBeyond32Bits",
         R"({"dialogs": [{"id": 1, "items": [{"kind": "button", "rect": [0, 0, 4294967296, 1]}]}]})",
         "\"rect\" must hold four 32-bit integers"},
        {"rectPastTheRange",
         R"({"dialogs": [{"id": 1, "items": [{"kind": "button", "rect": [2147483000, 0, 1000, 1]}]}]})",
         "reaches past the coordinate range"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure in this pass, since all rows share the same lines of
        // code.
        SCOPED_TRACE(c.name);
        try {
            RS::parseModuleResources(c.json);
            // Reached only when the parser did not throw. The loop then goes on, so one run
            // reports every row that was wrongly accepted.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(ResourcesTest, DocumentsMergeIntoOneModuleAndAClashChangesNothing) {
    RS::ModuleResources module = RS::parseModuleResources(messageDocument);
    // The second document has no icons or identifiers, so leaving out whole sections must be
    // allowed.
    RS::mergeModuleResources(module, RS::parseModuleResources(R"({
        "stringLists": [{"id": 32509, "strings": ["Start Vexa Render"]}],
        "dialogs": [{"id": 32711, "title": "\u8fde\u63a5\u9519\u8bef"}]})"));
    // Two lists from the first document and one from the second make three; the dialogs add up the
    // same way.
    EXPECT_EQ(module.stringLists.size(), 3u);
    EXPECT_EQ(module.dialogs.size(), 3u);

    // List 32510 is new and only dialog 32611 clashes. A merge that copied lists before looking at
    // the dialogs would leave four lists behind, so all clashes have to be found before anything
    // is changed.
    const RS::ModuleResources clash = RS::parseModuleResources(R"({
        "stringLists": [{"id": 32510, "strings": ["Sync Camera"]}],
        "dialogs": [{"id": 32611, "title": "again"}]})");
    EXPECT_THROW(RS::mergeModuleResources(module, clash), std::runtime_error);
    EXPECT_EQ(module.stringLists.size(), 3u); // 32510 was not taken over either
    // The title tells which dialog survived: the existing one is kept and not overwritten by the
    // one titled "again".
    EXPECT_EQ(module.dialogs.at(32611).title.ToUtf8(), "Connect Error");
}

class RegisteredModuleTest : public ::testing::Test {
protected:
    // Every test registers its own module and works with the handle it gets back.
    void SetUp() override { module = RS::registerResourceModule(RS::parseModuleResources(messageDocument)); }
    // The registry is not part of the fixture, so without this call the module would stay
    // registered for the tests that follow.
    void TearDown() override { RS::unregisterResourceModule(module); }
    GSResModule module = InvalidResModule;
};

TEST_F(RegisteredModuleTest, IndexedStringsAreOneBased) {
    // The rows cover both ends of list 32500, which has two strings: 1 and 2 are found, 0 and 3
    // are not. The others try a list that does not exist and a negative index.
    const struct {
        std::int16_t list;
        std::int32_t index;
        const char* expected; // nullptr: not found
    } cases[] = {
        {32500, 1, "Vexa Sync"}, {32500, 2, "Vexa Sync menu"}, {32500, 0, nullptr},
        {32500, 3, nullptr},     {32501, 1, nullptr},          {32505, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.list) + "/" + std::to_string(c.index));
        // Starts with text in it so that a failed lookup is seen to empty the output; callers get
        // an empty string, not what was there before.
        GS::UniString text("stale");
        const bool found = RSGetIndString(&text, c.list, c.index, module);
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(text.ToUtf8(), c.expected != nullptr ? c.expected : "");
    }
    GS::UniString text;
    // The list and index are valid here, so only the module handle can cause the refusal.
    EXPECT_FALSE(RSGetIndString(&text, 32500, 1, module + 1000)); // an unknown module
}

TEST_F(RegisteredModuleTest, DialogsAndIconsAreFoundByModuleAndId) {
    const auto dialog = RS::loadDialog(module, 32611);
    // An ASSERT, because the optional is dereferenced on the next line and must hold a dialog by
    // then.
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->items.size(), 3u);
    EXPECT_FALSE(RS::loadDialog(module, 32612).has_value());
    EXPECT_TRUE(RS::hasIcon(module, 32512));
    EXPECT_FALSE(RS::hasIcon(module, 32513));
    ASSERT_NE(RS::findResourceModule(module), nullptr);

    // An empty module is still valid and gets a handle of its own. Looking up dialog 32611 through
    // it must fail although the fixture's module has that id, so ids are separate for each module.
    const GSResModule other = RS::registerResourceModule(RS::ModuleResources{});
    EXPECT_NE(other, module);
    EXPECT_FALSE(RS::loadDialog(other, 32611).has_value());
    // TearDown releases only the fixture's module, so this second one has to be released here.
    RS::unregisterResourceModule(other);
    // Once unregistered, a handle leads to a null pointer, so code that keeps a handle must check
    // the result of the lookup.
    EXPECT_EQ(RS::findResourceModule(other), nullptr);
}

} // namespace
