// The submenu "Vexa Sync" as the host holds it after start-up: order, strings byte for byte, prompt ids,
// separators, the disabled sync commands, icons, and a handler on every item. Also the consistency of
// the Chinese copies the module carries beside the English resources.

#include "shell_host_support.hpp"
#include "support/files.hpp"
#include "vexac/CommandTable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ExpectedItem {
    std::int16_t listId;
    const char* text;
    bool separatorBefore;
    bool disabled;
    std::int32_t icon;
};

// In the order of registration.
const std::vector<ExpectedItem> expectedMenu{
    {32509, "Start Vexa Render^E3^ES^EE^EI^ED^EL^EW^ET^EM^32512", true, false, 32512},
    {32505, "Sync Once^G^E3^32504", false, true, 32504},
    {32515, "Live Sync^G^E3^32517", false, true, 32517},
    {32507, "Sync View^G^E3^32506", true, true, 32506},
    {32510, "Sync Camera ^G^E3^32513", false, true, 32513},
    {32514, "Sync Light ^G^E3^32516", false, true, 32516},
    {32502, "Export ^E3^32501", true, false, 32501},
    {32501, "Setting^E3^ES^EE^EI^ED^EL^EW^ET^EM^32503", true, false, 32503},
    {32506, "About^E3^ES^EE^EI^ED^EL^EW^ET^EM^32508", false, false, 32508},
    {32503, "Help^E3^ES^EE^EI^ED^EL^EW^ET^EM^32509", false, false, 32509},
    {32513, "Vexa Toolbar^E3^ES^EE^EI^ED^EL^EW^ET^EM^32514", false, false, 32514},
};

TEST(Menu, IsRegisteredExactlyAsTheHostShowsIt) {
    sim::Host host(shelltest::savedProjectIn3DWindow());
    host.attach(shelltest::linkedAddOn());

    const std::vector<sim::MenuItem> items = host.menuItems();
    ASSERT_EQ(items.size(), expectedMenu.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const sim::MenuItem& item = items[i];
        const ExpectedItem& expected = expectedMenu[i];
        SCOPED_TRACE(expected.text);
        EXPECT_EQ(item.listId, expected.listId);
        EXPECT_EQ(item.itemIndex, 1);
        EXPECT_EQ(item.promptId, expected.listId + 30);
        EXPECT_EQ(item.title, "Vexa Sync");
        EXPECT_EQ(item.text, expected.text);
        EXPECT_EQ(item.separatorBefore, expected.separatorBefore);
        EXPECT_EQ(item.disabledFlag(), expected.disabled);
        // Initialize shows the palette, which checks "Vexa Toolbar"; nothing else is checked.
        EXPECT_EQ(item.checked(), expected.listId == 32513);
        EXPECT_EQ(item.parsed.icon, expected.icon);
        EXPECT_TRUE(RS::hasIcon(host.resourceModule(), expected.icon));
        ASSERT_NE(item.handler, nullptr);
    }
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::Menu, "not in the module"));
    EXPECT_FALSE(host.transcript().contains(sim::LineKind::Error, "")) << host.transcript().str();
}

TEST(Menu, EachHandlerReachesItsCommand) {
    sim::Host host(shelltest::savedProjectIn3DWindow());
    host.attach(shelltest::linkedAddOn());
    // Every handler is installed on its own command id.
    for (const auto& entry : vexac::kCommands) {
        EXPECT_EQ(host.menuItem(std::to_string(entry.commandId)).handler, entry.handler) << entry.commandId;
    }
    // The enabled commands run through the host. Their bodies come with their own issues and answer 0.
    for (const ExpectedItem& expected : expectedMenu) {
        if (!expected.disabled) {
            EXPECT_EQ(host.runMenuCommand(std::to_string(expected.listId)), NoError) << expected.listId;
        }
    }
    // A handler called without a parameter block answers the general error instead of crashing.
    EXPECT_EQ(vexac::kCommands.front().handler(nullptr), APIERR_GENERAL);
}

// Each Chinese copy has the English list's shape: the same number of strings and the same menu control
// codes after the label; the dialogs have the same size and items, only their texts differ.
TEST(Resources, ChineseCopiesMatchTheEnglishOnes) {
    const RS::ModuleResources resources = sim::mergeResourceDocuments(shelltest::resourceDocuments());

    const auto codes = [](const GS::UniString& text) {
        const std::string utf8 = text.ToUtf8();
        return utf8.substr(std::min(utf8.find('^'), utf8.size()));
    };
    int lists = 0;
    for (const auto& [id, strings] : resources.stringLists) {
        if (id >= 32600 || (id >= 32100 && id < 32500)) {
            continue; // a copy itself
        }
        const auto copy = resources.stringLists.find(static_cast<std::int16_t>(id + 100));
        ASSERT_NE(copy, resources.stringLists.end()) << "no Chinese copy of list " << id;
        ASSERT_EQ(copy->second.size(), strings.size()) << id;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            EXPECT_EQ(codes(copy->second[i]), codes(strings[i])) << id << " item " << i + 1;
        }
        ++lists;
    }
    EXPECT_EQ(lists, 14); // 32000, 32500 and the twelve menu lists

    int dialogs = 0;
    for (const auto& [id, dialog] : resources.dialogs) {
        const auto copy = resources.dialogs.find(static_cast<std::int16_t>(id + 100));
        if (id >= 32700 || copy == resources.dialogs.end()) {
            continue;
        }
        EXPECT_EQ(copy->second.width, dialog.width) << id;
        EXPECT_EQ(copy->second.height, dialog.height) << id;
        EXPECT_EQ(copy->second.defaultItem, dialog.defaultItem) << id;
        ASSERT_EQ(copy->second.items.size(), dialog.items.size()) << id;
        for (std::size_t i = 0; i < dialog.items.size(); ++i) {
            const RS::ItemTemplate& a = dialog.items[i];
            const RS::ItemTemplate& b = copy->second.items[i];
            EXPECT_TRUE(a.id == b.id && a.kind == b.kind && a.icon == b.icon &&
                        a.standardIcon == b.standardIcon && a.rect.left == b.rect.left &&
                        a.rect.top == b.rect.top && a.rect.width == b.rect.width &&
                        a.rect.height == b.rect.height)
                << id << " item " << a.id;
            EXPECT_EQ(a.text.IsEmpty(), b.text.IsEmpty()) << id << " item " << a.id;
        }
        ++dialogs;
    }
    EXPECT_EQ(dialogs, 12); // every dialog but the palette
    // Every icon is a PNG file of its stated size beside the resource documents.
    for (const auto& [id, icon] : resources.icons) {
        const std::string png =
            test_support::readFile(std::filesystem::path(VEXA_SOURCE_DIR) / "resources" / icon.file);
        ASSERT_GE(png.size(), 24u) << icon.file;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << icon.file;
        const auto be32 = [&](std::size_t at) {
            return (std::uint32_t(std::uint8_t(png[at])) << 24) |
                   (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
        };
        EXPECT_EQ(be32(16), static_cast<std::uint32_t>(icon.width)) << icon.file;
        EXPECT_EQ(be32(20), static_cast<std::uint32_t>(icon.height)) << icon.file;
    }
    // Every icon a dialog or palette shows is carried.
    for (const auto& [id, dialog] : resources.dialogs) {
        for (const RS::ItemTemplate& item : dialog.items) {
            if (item.icon != 0 && !item.standardIcon) {
                EXPECT_TRUE(resources.icons.contains(item.icon)) << id << " item " << item.id;
            }
        }
    }
}

} // namespace
