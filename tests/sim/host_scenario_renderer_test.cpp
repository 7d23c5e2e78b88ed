// Parsing the scenario commands of the renderer stand-in and of material folders.

#include "sim/Scenario.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {
// Readable pass items in test failures.
void PrintTo(const PassItem& item, std::ostream* out) {
    *out << item.describe();
}
} // namespace sim

namespace {

// Each line is parsed as a script of its own, and its check looks inside the one action that comes
// out.
TEST(HostScenario, ParsesTheRendererCommandsAndMaterialFolders) {
    using Kind = sim::PassItem::Kind;
    const std::string a = "A0000000-0000-4000-8000-0000000000A1";
    const std::string b = "A0000000-0000-4000-8000-0000000000B2";
    struct Case {
        std::string line;
        // The checks take the action apart with std::get, which throws when the parser chose
        // another kind of step. A wrong kind therefore fails the test just as a wrong value does.
        std::function<void(const sim::StepAction&)> check;
    };
    // The settings travel as JSON text. Parsing it again makes the comparison independent of
    // spacing and of the order of the keys.
    const auto keys = [](const sim::StepAction& action) {
        return nlohmann::json::parse(std::get<sim::step::RendererSet>(action).keysJson);
    };
    const std::vector<Case> cases = {
        {"renderer set status 0",
         [&](const auto& s) {
             EXPECT_EQ(keys(s), (nlohmann::json{{"renderStatus", 0}}));
         }},
        {"renderer set version \"3.0.1\"",
         [&](const auto& s) {
             EXPECT_EQ(keys(s), (nlohmann::json{{"version", "3.0.1"}}));
         }},
        {"renderer set start-link 1 0",
         [&](const auto& s) {
             // The codes become a list in the order they were given.
             EXPECT_EQ(keys(s), (nlohmann::json{{"startLinkStatus", {1, 0}}}));
         }},
        {"renderer set init 3 -1 0",
         [&](const auto& s) {
             // Negative codes are accepted here, unlike in commands that take a count.
             EXPECT_EQ(keys(s), (nlohmann::json{{"initMeshSyncStatus", {3, -1, 0}}}));
         }},
        {"renderer set connect 8",
         [&](const auto& s) {
             // A single code still becomes a list, of length one.
             EXPECT_EQ(keys(s), (nlohmann::json{{"connectStatus", {8}}}));
         }},
        {"renderer set install-folders \"/opt/Vexa Render\" C:\\Vexa",
         [&](const auto& s) {
             // The second folder is written without quotes, and its backslash comes through
             // unchanged. The command sets the marker key along with the folders.
             EXPECT_EQ(keys(s), (nlohmann::json{{"installationFolders", {"/opt/Vexa Render", "C:\\Vexa"}},
                                                {"installationMarker", ""}}));
         }},
        {"renderer set install-folders",
         [&](const auto& s) {
             // An empty list is sent explicitly rather than leaving the key out, so it can replace
             // folders set before. nlohmann::json::array() is the way to write an empty list here.
             EXPECT_EQ(keys(s), (nlohmann::json{{"installationFolders", nlohmann::json::array()},
                                                {"installationMarker", ""}}));
         }},
        {"renderer set delay 250",
         [&](const auto& s) {
             EXPECT_EQ(keys(s), (nlohmann::json{{"callDelayMs", 250}}));
         }},
        {"expect-node " + a + " absent",
         [&](const auto& s) {
             const auto& node = std::get<sim::step::ExpectNode>(s);
             EXPECT_EQ(node.guid.ConvertToString(), a);
             EXPECT_FALSE(node.present);
         }},
        {"expect-node " + b + " present lists 4 triangles 8",
         [&](const auto& s) {
             const auto& node = std::get<sim::step::ExpectNode>(s);
             EXPECT_TRUE(node.present);
             // The measures are found by their keyword: the line names lists before triangles, and
             // each number lands in its own field.
             EXPECT_EQ(node.triangles, 8);
             EXPECT_EQ(node.lists, 4);
         }},
        {"expect-node " + b + " present area 60.5 triangles 20",
         [&](const auto& s) {
             const auto& node = std::get<sim::step::ExpectNode>(s);
             EXPECT_EQ(node.area, 60.5);
             EXPECT_EQ(node.triangles, 20);
             // A measure that the line does not name stays unset, which is different from
             // expecting 0.
             EXPECT_EQ(node.lists, std::nullopt);
         }},
        {"expect-nodes 12", [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectNodes>(s).count, 12); }},
        {"expect-pass material \"Red Brick\", node " + a + " , node " + b + ", delete " + a +
             ", processed, disconnect",
         [&](const auto& s) {
             // One comma in the line stands apart as a word of its own (`A1 , node`) and separates
             // the items just like one attached to a word. Processed and disconnect carry no text.
             const std::vector<sim::PassItem> items = {
                 {Kind::Material, "Red Brick"}, {Kind::Node, a},       {Kind::Node, b}, {Kind::Delete, a},
                 {Kind::Processed, ""},         {Kind::Disconnect, ""}};
             EXPECT_EQ(std::get<sim::step::ExpectPass>(s).items, items);
         }},
        // An item's last word gives up one trailing comma as the separator, also after quotes.
        {"expect-pass material \"Odd,\", processed",
         [](const auto& s) {
             // Quoted text and the comma after it form one word, `Odd,,`. One comma is taken off
             // as the separator and the name keeps the other.
             EXPECT_EQ(std::get<sim::step::ExpectPass>(s).items,
                       (std::vector<sim::PassItem>{{Kind::Material, "Odd,"}, {Kind::Processed, ""}}));
         }},
        {"expect-pass empty",
         [](const auto& s) { EXPECT_TRUE(std::get<sim::step::ExpectPass>(s).items.empty()); }},
        {"expect-pass material empty",
         [](const auto& s) {
             // Only directly after the command does `empty` stand for a pass without items. After
             // `material` it is a name like any other.
             EXPECT_EQ(std::get<sim::step::ExpectPass>(s).items,
                       (std::vector<sim::PassItem>{{Kind::Material, "empty"}}));
         }},
        {"expect-no-pass",
         [](const auto& s) { EXPECT_TRUE(std::holds_alternative<sim::step::ExpectNoPass>(s)); }},
        {"expect-passes 2", [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectPasses>(s).count, 2); }},
        {"expect-pass-thread worker MaxBeginNode MaxAddTriangles",
         [](const auto& s) {
             // The word after the command picks the side: `worker` gives false here. The remaining
             // words are the calls, kept in their order.
             const auto& expect = std::get<sim::step::ExpectPassThread>(s);
             EXPECT_FALSE(expect.mainThread);
             EXPECT_EQ(expect.calls, (std::vector<std::string>{"MaxBeginNode", "MaxAddTriangles"}));
         }},
        {"expect-sync-mode 1",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectSyncMode>(s).mode, 1); }},
        {"expect-render-path \"/opt/Vexa Render\"",
         [](const auto& s) { EXPECT_EQ(std::get<sim::step::ExpectRenderPath>(s).path, "/opt/Vexa Render"); }},
        {"expect-file-text /tmp/a.txt \"one\\ntwo\"",
         [](const auto& s) {
             const auto& expect = std::get<sim::step::ExpectFileText>(s);
             EXPECT_EQ(expect.path, "/tmp/a.txt");
             // The \n inside the quotes has become a real line break by the time the step is
             // built.
             EXPECT_EQ(expect.text, "one\ntwo");
         }},
        {"material-folder Interior",
         [](const auto& s) {
             const auto& folder = std::get<sim::step::MaterialFolder>(s);
             EXPECT_EQ(folder.name, "Interior");
             // Without `rename` there is no new name, which tells a step that names a folder from
             // one that renames it.
             EXPECT_FALSE(folder.newName);
         }},
        {"material-folder Interior rename \"Interior Finishes\"",
         [](const auto& s) {
             EXPECT_EQ(*std::get<sim::step::MaterialFolder>(s).newName, "Interior Finishes");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const sim::Scenario scenario = sim::parseScenario(c.line, "renderer.txt");
        // The check below reads the first step, so the test has to stop here if the line gave
        // none.
        ASSERT_EQ(scenario.steps.size(), 1u);
        c.check(scenario.steps[0].action);
    }
}

} // namespace
