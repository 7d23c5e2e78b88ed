#pragma once
// Shared pieces of the simulated host's tests: a small project and a host running the fixture add-on.

#include "sim/Host.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace host_test {

inline const GS::Guid wallA{std::string_view("A0000000-0000-4000-8000-000000000001")};
inline const GS::Guid wallB{std::string_view("A0000000-0000-4000-8000-000000000002")};
inline const GS::Guid slab{std::string_view("A0000000-0000-4000-8000-000000000003")};
inline const GS::Guid cameraOne{std::string_view("C0000000-0000-4000-8000-000000000001")};
inline const GS::Guid cameraBroken{std::string_view("C0000000-0000-4000-8000-000000000002")};

// Two walls (type 1, generation ids 3 and 5), a slab (type 8, generation id 2), two materials
// ("Brick" index 5, "Glass" index 7), a readable and an unreadable camera element; saved project, 3D window.
inline sim::Scene makeScene() {
    using namespace ModelerAPI::Data;
    sim::Scene scene;
    const auto box = [](double x) {
        MeshBody body;
        body.vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}};
        Polygon polygon;
        polygon.materialPosition = 1;
        polygon.convexPolygons.push_back(ConvexPolygon{{1, 2, 3}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}});
        body.polygons.push_back(polygon);
        return body;
    };
    // Fields by name: the element record grows now and then.
    const auto element = [&](const GS::Guid& guid, std::uint32_t genId, std::int32_t type, const char* kind,
                             double x) {
        Element made;
        made.guid = guid;
        made.genId = genId;
        made.typeCode = type;
        made.baseElemId = kind;
        made.localOrigin = {x, 0, 0};
        made.bodies = {box(x)};
        return made;
    };
    scene.model.elements.push_back(element(wallA, 3, 1, "wall", 0));
    scene.model.elements.push_back(element(wallB, 5, 1, "wall", 2));
    scene.model.elements.push_back(element(slab, 2, 8, "slab", 4));
    Material brick;
    brick.attributeIndex = 5;
    brick.name = "Brick";
    Material glass;
    glass.attributeIndex = 7;
    glass.name = "Glass";
    glass.transparency = 0.7;
    scene.model.materials = {brick, glass};
    sim::CameraElement camera;
    camera.guid = cameraOne;
    camera.genId = 4;
    camera.record = API_CameraType{1, 2, 3, 4, 6, 3, 0.25, 1.0};
    sim::CameraElement broken;
    broken.guid = cameraBroken;
    broken.unreadable = true;
    scene.cameras = {camera, broken};
    scene.project.untitled = false;
    scene.project.filePath = "/projects/Tower.pln";
    scene.window = APIWind_3DModelID;
    return scene;
}

inline const char* fixtureModule() {
    return SIM_FIXTURE_MODULE;
}

// A host with the fixture add-on loaded and the project open.
class FixtureHost : public ::testing::Test {
protected:
    void start(sim::HostOptions options = {}) {
        host = std::make_unique<sim::Host>(makeScene(), std::move(options));
        host->load(fixtureModule());
        host->openProject();
    }

    // The fixture's journal, as its "Report" command shows it.
    std::string report() {
        host->runMenuCommand("Report");
        const std::vector<sim::DialogRecord> records = host->responder().records();
        EXPECT_FALSE(records.empty());
        return records.empty() ? std::string() : records.back().texts.at(0);
    }

    // Texts of the alerts shown, in order.
    std::vector<std::string> alerts() const {
        std::vector<std::string> out;
        for (const sim::DialogRecord& record : host->responder().records()) {
            if (record.kind == sim::DialogRecord::Kind::Alert) {
                out.push_back(record.title + ": " + record.texts.at(0));
            }
        }
        return out;
    }

    std::size_t errorCount() const { return host->transcript().texts(sim::LineKind::Error).size(); }

    std::unique_ptr<sim::Host> host;
};

} // namespace host_test
