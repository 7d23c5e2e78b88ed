// Menus: item strings and their control codes, registration from the module's string lists, flags,
// enabling by window kind, and running commands.

#include "host_test_support.hpp"

#include "sim/MenuRegistry.hpp"

#include <optional>
#include <string>

namespace {

using host_test::FixtureHost;

// The label ends at the first control code and loses its trailing blank. After it, ^G marks the
// item as disabled at the start, ^E adds one window letter and a number gives the icon, so "Sync
// Camera ^G^E3^32513" becomes "Sync Camera", disabled, "3" and 32513.
TEST(HostMenus, ParsesItemStrings) {
    struct Case {
        const char* text;
        const char* label;
        const char* windows;
        bool startsDisabled;
        // Empty when the string has no number, which keeps "no icon" apart from an icon with id 0.
        std::optional<std::int32_t> icon;
    };
    const Case cases[] = {
        {"Setting^E3^ES^EE^EI^ED^EL^EW^ET^EM^32503", "Setting", "3SEIDLWTM", false, 32503},
        {"Sync Once^G^E3^32504", "Sync Once", "3", true, 32504},
        {"Sync Camera ^G^E3^32513", "Sync Camera", "3", true, 32513}, // trailing blank of the label
        {"Export ^E3^32501", "Export", "3", false, 32501},
        {"Plain", "Plain", "", false, std::nullopt},
        {"No Icon^E3", "No Icon", "3", false, std::nullopt},
        {"Odd^G^Ex", "Odd", "x", true, std::nullopt}, // "x" names no window kind the host has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const sim::MenuItemString parsed = sim::parseMenuItemString(c.text);
        EXPECT_EQ(parsed.label, c.label);
        EXPECT_EQ(parsed.startsDisabled, c.startsDisabled);
        EXPECT_EQ(parsed.icon, c.icon);
        // The letters are collected in the order of the string and are not checked: the unknown
        // "x" is kept here, and only windowEnablesItem gives it no effect.
        EXPECT_EQ(parsed.windowLetters, c.windows);
    }
}

// The floor plan needs no letter, so an empty list enables it and nothing else in the table. Other
// windows need their own letter: "3S" is enough for the section but not for the layout.
TEST(HostMenus, TheFloorPlanAlwaysEnablesOtherWindowsWhenListed) {
    struct Case {
        const char* letters;
        API_WindowTypeID window;
        bool enabled;
    };
    const Case cases[] = {
        {"", APIWind_FloorPlanID, true},        {"", APIWind_3DModelID, false},
        {"3", APIWind_3DModelID, true},         {"3", APIWind_SectionID, false},
        {"3SEIDLWTM", APIWind_SectionID, true}, {"3SEIDLWTM", APIWind_DetailID, true},
        {"3SEIDLWTM", APIWind_LayoutID, true},  {"3S", APIWind_LayoutID, false},
        {"x", APIWind_3DModelID, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + " in window " + std::to_string(c.window));
        EXPECT_EQ(sim::windowEnablesItem(c.letters, c.window), c.enabled);
    }
}

TEST_F(FixtureHost, RegistersTheItemsOfTheModulesStringLists) {
    start();
    // Found by its label, the item carries the string list it came from, its place there and its
    // prompt list, which shows that the registration was read from the module's resources.
    const sim::MenuItem report = host->menuItem("Report");
    EXPECT_EQ(report.listId, 32011);
    EXPECT_EQ(report.itemIndex, 1);
    EXPECT_EQ(report.promptId, 32041);
    EXPECT_EQ(report.title, "Fixture");
    EXPECT_TRUE(report.separatorBefore);
    EXPECT_FALSE(host->menuItem("Progress").separatorBefore);
    // An item can also be looked up by the number of its string list, written as text.
    EXPECT_EQ(host->menuItem("32006").parsed.label, "Progress");
    EXPECT_THROW(host->menuItem("Frobnicate"), sim::HostError);
    // Every item's icon is checked against the module's icons; the fixture lacks one on purpose.
    EXPECT_TRUE(host->transcript().contains(
        sim::LineKind::Menu, "\"Stop Tracking\" in \"Fixture\", icon 32114 (not in the module)"));
    // The search stops inside "(not", so an ordinary line for icon 32113 may exist; only the
    // remark that it is missing would fail the check.
    EXPECT_FALSE(host->transcript().contains(sim::LineKind::Menu, "icon 32113 (not"));
}

TEST_F(FixtureHost, FlagsStartFromTheItemStringAndFollowTheAddOn) {
    start();
    // "Toggle Check ^G..." starts disabled; labels match trimmed and in any case.
    sim::MenuItem toggle = host->menuItem("  toggle CHECK ");
    // The whole flag word is compared, so the item must start disabled and also unchecked.
    EXPECT_EQ(toggle.flags, API_MenuItemDisabled);
    EXPECT_FALSE(host->isMenuItemEnabled(toggle));
    // The host refuses to run a disabled item instead of calling the add-on, just as a user could
    // not choose it.
    EXPECT_THROW(host->runMenuCommand("Toggle Check"), sim::HostError);

    EXPECT_EQ(host->runMenuCommand("Enable Toggle"), NoError);
    // The local is a copy of the item, so it must be fetched again to see flags that the add-on
    // has changed since.
    toggle = host->menuItem("Toggle Check");
    EXPECT_TRUE(host->isMenuItemEnabled(toggle));
    EXPECT_FALSE(toggle.checked());

    host->runMenuCommand("Toggle Check");
    EXPECT_TRUE(host->menuItem("Toggle Check").checked());
    // The second run goes through the list number and reaches the same item, so the check mark
    // flips back.
    host->runMenuCommand("32009");
    EXPECT_FALSE(host->menuItem("Toggle Check").checked());
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Menu, "\"Toggle Check\" enabled"));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Menu, "\"Toggle Check\" checked"));
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Menu, "\"Toggle Check\" unchecked"));
}

TEST_F(FixtureHost, TheActiveWindowEnablesItems) {
    start();
    // Fetched once and used in both windows: whether the item is enabled is worked out from the
    // host's active window when asked, not stored in this copy.
    const sim::MenuItem floorOnly = host->menuItem("Floor Only");
    EXPECT_FALSE(host->isMenuItemEnabled(floorOnly));
    EXPECT_THROW(host->runMenuCommand("Floor Only"), sim::HostError);
    // The refusal comes before the add-on is called, so its journal has no entry from the command.
    EXPECT_FALSE(report().find("floor only") != std::string::npos);

    host->switchWindow(APIWind_FloorPlanID);
    EXPECT_TRUE(host->isMenuItemEnabled(floorOnly));
    EXPECT_EQ(host->runMenuCommand("Floor Only"), NoError);
    EXPECT_NE(report().find("floor only"), std::string::npos);

    // A third window shows that the letters decide item by item: one command lists the section and
    // the other does not.
    host->switchWindow(APIWind_SectionID);
    EXPECT_TRUE(host->isMenuItemEnabled(host->menuItem("Show Message"))); // ^ES
    EXPECT_FALSE(host->isMenuItemEnabled(host->menuItem("Edit Text")));   // ^E3 only
}

TEST_F(FixtureHost, CommandBodiesRunUnderTheirName) {
    start();
    host->runMenuCommand("Show Message");
    // The dialog has the same title, but the search is limited to Command lines, so it finds the
    // line printed when the command's body starts. The dialog must come later than that.
    const std::size_t command = *host->transcript().find(sim::LineKind::Command, "\"Fixture Message\"");
    EXPECT_GT(*host->transcript().find(sim::LineKind::Dialog, "32050"), command);
}

} // namespace
