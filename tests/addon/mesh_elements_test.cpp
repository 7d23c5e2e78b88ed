// The package exporter's element traversal: one node per valid element in the renderer stand-in,
// failures, progress throttling and cancel through the simulated host's progress window.

#include "mesh_fixtures.hpp"
#include "mesh_journal.hpp"
#include "mesh_test_support.hpp"
#include "vexac_Exporter/MAExporter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace mesh_test {
namespace {

std::string guidText(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-%012X", n, n);
    return text;
}

Data::Element element(int n, std::vector<Data::MeshBody> bodies, bool invalid = false) {
    Data::Element result;
    result.guid = GS::Guid(std::string_view(guidText(n)));
    result.bodies = std::move(bodies);
    result.invalid = invalid;
    return result;
}

Data::MeshBody triangleBody() {
    return numberedBody(3, {polygon({convex({1, 2, 3})})});
}

class ElementTraversal : public ::testing::Test {
protected:
    ElementTraversal() {
        resetRendererStandin();
        data->materials = {namedMaterial(1, "Brick"), namedMaterial(2, "Glass")};
    }

    ModelerAPI::Model model() {
        ModelerAPI::Model result;
        result.Attach(data);
        return result;
    }

    std::shared_ptr<Data::Model> data = std::make_shared<Data::Model>();
    ProgressHost host;
    LogCapture log;
};

TEST_F(ElementTraversal, EveryValidElementIsOneNodeNamedByItsGuid) {
    data->elements = {
        element(1, {numberedBody(4, {polygon({convex({1, 2, 3, 4})}, 1), polygon({convex({1, 3, 4})}, 2)}),
                    triangleBody()}),
        element(2, {triangleBody()}, true),
        element(3, {}),
    };
    const ModelerAPI::Model host3d = model();
    WRL::MAExporter exporter(host3d);
    exporter.session = renderer::rendererLibrary().CreateSession();

    exporter.exportElements();

    const auto journal = journalOf(exporter.session);
    EXPECT_EQ(callNames(journal),
              (std::vector<std::string>{"VexaBeginNode", "MaxAddTriangles", "MaxAddTriangles",
                                        "MaxAddTriangles", "VexaEndNode", "VexaBeginNode", "VexaEndNode"}));
    const auto begins = callsNamed(journal, "VexaBeginNode");
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0]["node"], guidText(1));
    EXPECT_EQ(begins[0]["id"], guidText(1));
    EXPECT_EQ(begins[1]["node"], guidText(3));
    for (const auto& begin : begins) {
        EXPECT_EQ(begin["visible"], true);
        EXPECT_EQ(begin["matrix"], nlohmann::json({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    }
    const auto lists = callsNamed(journal, "MaxAddTriangles");
    EXPECT_EQ(lists[0]["material"], "Brick");
    EXPECT_EQ(lists[0]["triangles"], 2);
    EXPECT_EQ(lists[1]["material"], "Glass");
    EXPECT_EQ(lists[1]["triangles"], 1);
    for (const auto& list : lists) {
        EXPECT_EQ(list["uvComponents"], 2);
        EXPECT_EQ(list["node"], guidText(1));
    }
    EXPECT_TRUE(log.problems().empty());

    // The progress phase, and the first value set before any element.
    const auto phases = host.requests(Progress_StartPhase);
    ASSERT_EQ(phases.size(), 1u);
    EXPECT_EQ(phases[0].text, "Exporting Mesh...");
    EXPECT_EQ(phases[0].number, 3);
    EXPECT_TRUE(phases[0].showPercent);
    ASSERT_FALSE(host.values().empty());
    EXPECT_EQ(host.values().front(), 1);
}

TEST_F(ElementTraversal, FailingElementIsClosedLoggedAndTheRestStillSent) {
    // Element 2's second polygon names a vertex the body does not have: the host raises while reading it.
    data->elements = {
        element(1, {triangleBody()}),
        element(2, {numberedBody(3, {polygon({convex({1, 2, 3})}), polygon({convex({1, 2, 9})})})}),
        element(3, {triangleBody()}), element(4, {})};
    const ModelerAPI::Model host3d = model();
    WRL::MAExporter exporter(host3d);
    exporter.session = renderer::rendererLibrary().CreateSession();

    exporter.exportElements();

    const auto journal = journalOf(exporter.session);
    EXPECT_EQ(callNames(journal),
              (std::vector<std::string>{"VexaBeginNode", "MaxAddTriangles", "VexaEndNode", // 1
                                        "VexaBeginNode", "MaxAddTriangles", "VexaEndNode", // 2, cut short
                                        "VexaBeginNode", "MaxAddTriangles", "VexaEndNode", // 3
                                        "VexaBeginNode", "VexaEndNode"}));                 // 4
    for (const auto& end : callsNamed(journal, "VexaEndNode")) {
        EXPECT_FALSE(end.contains("ignored")) << end.dump();
    }
    EXPECT_EQ(callsNamed(journal, "VexaBeginNode")[3]["node"], guidText(4));

    const auto problems = log.problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].level, spdlog::level::critical);
    EXPECT_EQ(problems[0].function, "WRL::MAExporter::exportElements");
    EXPECT_EQ(problems[0].message, "ModelerAPI: vertex index out of range 9 not in 1..3");
}

// An element far from the world origin and turned a quarter about z: its node is placed with the identity
// matrix, so the triangles it holds must lie where the host's world points are.
TEST_F(ElementTraversal, ElementAwayFromTheOriginKeepsItsWorldPlace) {
    Data::Element placed = element(1, {numberedBody(4, {polygon({convex({1, 2, 3, 4})})})});
    placed.localOrigin = {1000, -2500, 30};
    placed.localXAxis = {0, 1, 0};
    placed.localYAxis = {-1, 0, 0};
    // Vertex i moves from (i, 10 i, 100 i) to (1000 + i, -2500 + 10 i, 30 + 100 i).
    for (ModelerAPI::Vertex& vertex : placed.bodies[0].vertices) {
        vertex = {vertex.x + 1000, vertex.y - 2500, vertex.z + 30};
    }
    data->elements = {placed};
    const ModelerAPI::Model host3d = model();
    WRL::MAExporter exporter(host3d);
    exporter.session = renderer::rendererLibrary().CreateSession();

    exporter.exportElements();

    const auto session = nlohmann::json::parse(vexa_standin::sessionJson(exporter.session));
    const auto& node = session["nodes"][guidText(1)];
    EXPECT_EQ(node["triangles"], 2);
    // The renderer's (y, -x, z) of vertices 1 to 4.
    EXPECT_EQ(node["bounds"]["min"], nlohmann::json({-2490, -1004, 130}));
    EXPECT_EQ(node["bounds"]["max"], nlohmann::json({-2460, -1001, 430}));
}

// A receiver whose every triangle list takes at least `delay`, so that the traversal's clock moves.
class SlowExporter : public WRL::MAExporter {
public:
    SlowExporter(const ModelerAPI::Model& model, std::chrono::milliseconds delay)
        : WRL::MAExporter(model), delay(delay) {}
    void AddTriangles(std::int32_t vertexCount, const char16_t* materialName, const float* positions,
                      const float* normals, const float* uvs) override {
        std::this_thread::sleep_for(delay);
        WRL::MAExporter::AddTriangles(vertexCount, materialName, positions, normals, uvs);
    }

private:
    std::chrono::milliseconds delay;
};

TEST_F(ElementTraversal, ProgressIsSetAtMostOncePer67Milliseconds) {
    for (int n = 1; n <= 12; ++n) {
        data->elements.push_back(element(n, {triangleBody()}));
    }
    const ModelerAPI::Model host3d = model();
    SlowExporter exporter(host3d, std::chrono::milliseconds(25));
    exporter.session = renderer::rendererLibrary().CreateSession();

    exporter.exportElements();

    const auto updates = host.requests(Progress_SetValue);
    // Twelve elements of at least 25 ms: at least one update after the first value.
    ASSERT_GE(updates.size(), 2u);
    for (std::size_t i = 1; i < updates.size(); ++i) {
        EXPECT_GE(updates[i].at - updates[i - 1].at, std::chrono::milliseconds(50)) << "update " << i;
        if (i >= 2) {
            EXPECT_GT(updates[i].number, updates[i - 1].number);
        }
    }
    // One cancel query per throttled update, none for the first value.
    EXPECT_EQ(host.requests(Progress_IsCanceled).size(), updates.size() - 1);
    EXPECT_EQ(callsNamed(journalOf(exporter.session), "VexaBeginNode").size(), 12u);
}

TEST_F(ElementTraversal, CancelStopsAfterTheElementAtWhichItIsNoticed) {
    for (int n = 1; n <= 6; ++n) {
        data->elements.push_back(element(n, {triangleBody()}, n == 2));
    }
    const ModelerAPI::Model host3d = model();
    // Every element takes longer than the throttle interval, so each valid one is followed by a query.
    SlowExporter exporter(host3d, std::chrono::milliseconds(70));
    exporter.session = renderer::rendererLibrary().CreateSession();
    host.cancelAfter(3); // the third query: after element 4 (element 2 is invalid and asks nothing)

    exporter.exportElements();

    EXPECT_EQ(host.values(), (std::vector<std::int32_t>{1, 1, 3, 4}));
    const auto journal = journalOf(exporter.session);
    const auto begins = callsNamed(journal, "VexaBeginNode");
    ASSERT_EQ(begins.size(), 3u);
    EXPECT_EQ(begins[2]["node"], guidText(4));
    EXPECT_EQ(callNames(journal).back(), "VexaEndNode"); // the last node was closed before stopping
    EXPECT_TRUE(log.problems().empty());
}

// The traversal stops on the host's cancel code only; another non-zero answer is no cancellation.
TEST_F(ElementTraversal, AnAnswerOtherThanTheCancelCodeDoesNotStop) {
    for (int n = 1; n <= 4; ++n) {
        data->elements.push_back(element(n, {triangleBody()}));
    }
    const ModelerAPI::Model host3d = model();
    SlowExporter exporter(host3d, std::chrono::milliseconds(70));
    exporter.session = renderer::rendererLibrary().CreateSession();
    host.cancelAfter(1, APIERR_GENERAL);

    exporter.exportElements();

    EXPECT_EQ(callsNamed(journalOf(exporter.session), "VexaBeginNode").size(), 4u);
}

} // namespace
} // namespace mesh_test
