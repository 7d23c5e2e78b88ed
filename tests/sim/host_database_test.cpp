// The simulated host's element database: lists by type, element records, camera elements, edits.

#include "host_test_support.hpp"

#include "sim/ElementDatabase.hpp"

namespace {

using host_test::cameraBroken;
using host_test::cameraOne;
using host_test::makeScene;
using host_test::wallA;
using host_test::wallB;

// Each test builds its own database here, so the edits of one test aren't made on the database of
// another. The model and the cameras are moved out of the local scene separately, which is why
// nothing may read the scene afterwards.
sim::ElementDatabase makeDatabase() {
    sim::Scene scene = makeScene();
    return sim::ElementDatabase(std::move(scene.model), std::move(scene.cameras));
}

// Keeps the order in which elementList gives the guids and turns them into strings, so a failed
// comparison prints readable ids. The check on the result code doesn't stop the helper: on an
// error the test is marked as failed and whatever the list holds is still converted.
std::vector<std::string> listOf(const sim::ElementDatabase& database, API_ElemTypeID type) {
    std::vector<API_Guid> list;
    EXPECT_EQ(database.elementList(type, &list), NoError);
    std::vector<std::string> out;
    for (const API_Guid& guid : list) {
        out.push_back(APIGuid2GSGuid(guid).ConvertToString());
    }
    return out;
}

TEST(HostDatabase, ListsElementsByTypeInDatabaseOrder) {
    const sim::ElementDatabase database = makeDatabase();
    EXPECT_EQ(listOf(database, 1),
              (std::vector<std::string>{wallA.ConvertToString(), wallB.ConvertToString()}));
    // cameraBroken belongs in the list even though reading its record fails in the next test:
    // listing a type doesn't depend on the records being readable.
    EXPECT_EQ(listOf(database, API_CameraID),
              (std::vector<std::string>{cameraOne.ConvertToString(), cameraBroken.ConvertToString()}));
    // A type that no element has is no error: listOf still expects NoError, and the list is empty.
    EXPECT_TRUE(listOf(database, 5).empty());
}

TEST(HostDatabase, ReadsCameraRecordsAndRefusesUnreadableOrUnknownElements) {
    const sim::ElementDatabase database = makeDatabase();
    API_Element element;
    // The guid in the header is the key; readElement fills in the rest of the same record.
    element.header.guid = GSGuid2APIGuid(cameraOne);
    ASSERT_EQ(database.readElement(&element), NoError);
    EXPECT_EQ(element.header.typeID, API_CameraID);
    EXPECT_EQ(element.camera.eyeY, 2.0);
    EXPECT_EQ(element.camera.targetY, 6.0);
    EXPECT_EQ(element.camera.rollAngle, 0.25);
    EXPECT_EQ(element.camera.viewCone, 1.0);

    API_Element wall;
    wall.header.guid = GSGuid2APIGuid(wallB);
    ASSERT_EQ(database.readElement(&wall), NoError);
    EXPECT_EQ(wall.header.typeID, 1);

    // A listed camera with an unreadable record and a guid that no element has give the same code,
    // so a caller can't tell the two apart by it.
    API_Element broken;
    broken.header.guid = GSGuid2APIGuid(cameraBroken);
    EXPECT_EQ(database.readElement(&broken), APIERR_GENERAL);
    API_Element unknown;
    unknown.header.guid = GSGuid2APIGuid(GS::Guid(std::string_view("DEAD0000-0000-4000-8000-000000000000")));
    EXPECT_EQ(database.readElement(&unknown), APIERR_GENERAL);
}

TEST(HostDatabase, MovingACameraElementMovesEyeAndTarget) {
    sim::ElementDatabase database = makeDatabase();
    // The offset is added to the eye and to the target alike: targetY, for example, goes from 6 to
    // 6 - 1 = 5.
    const sim::ElementChange change = database.move(cameraOne, {1, -1, 0.5});
    EXPECT_EQ(change.code, APINotifyElement_Change);
    EXPECT_EQ(change.type, API_CameraID);
    EXPECT_EQ(change.genId, 6u); // above the walls' 5
    API_Element element;
    element.header.guid = GSGuid2APIGuid(cameraOne);
    database.readElement(&element);
    EXPECT_EQ(element.camera.eyeX, 2.0);
    EXPECT_EQ(element.camera.targetY, 5.0);
    EXPECT_EQ(element.camera.targetZ, 3.5);
}

TEST(HostDatabase, CopiesAndDeletesAnyElement) {
    sim::ElementDatabase database = makeDatabase();
    const GS::Guid copy{std::string_view("C0000000-0000-4000-8000-0000000000CC")};
    const sim::ElementChange added = database.copy(cameraOne, {0, 0, 0}, copy);
    EXPECT_EQ(added.code, APINotifyElement_New);
    // The scene's two cameras plus the copy make 3; the unreadable one counts too.
    EXPECT_EQ(listOf(database, API_CameraID).size(), 3u);
    const sim::ElementChange removed = database.remove(wallA);
    EXPECT_EQ(removed.code, APINotifyElement_Delete);
    // A delete reports the id the wall already had, 3, where a move gives out a new one.
    EXPECT_EQ(removed.genId, 3u);
    EXPECT_EQ(listOf(database, 1), std::vector<std::string>{wallB.ConvertToString()});
    EXPECT_FALSE(database.typeOf(wallA));
    EXPECT_THROW(database.remove(wallA), sim::HostError);
}

TEST(HostDatabase, AnEditPastTheLastGenerationIdIsRefused) {
    sim::Scene scene = makeScene();
    scene.model.elements[1].genId = UINT32_MAX; // a scene may hand out the last id itself
    sim::ElementDatabase database(std::move(scene.model), std::move(scene.cameras));
    // The new id comes from the highest in the whole model, not from the edited element: wallA
    // itself has only 3, yet UINT32_MAX on another element leaves no room for its edit.
    EXPECT_THROW(database.move(wallA, {1, 0, 0}), sim::HostError); // an id of 0 would read as unchanged
    EXPECT_THROW(database.copy(wallA, {}, GS::Guid(std::string_view("C0000000-0000-4000-8000-0000000000CC"))),
                 sim::HostError);
    // A refused edit leaves nothing half done: wallA keeps its id 3, and the copy wasn't added to
    // the three elements.
    EXPECT_EQ(database.snapshot()->elements[0].genId, 3u);
    EXPECT_EQ(database.snapshot()->elements.size(), 3u);
}

TEST(HostDatabase, MaterialChangesByNameOrIndex) {
    sim::ElementDatabase database = makeDatabase();
    const auto ids =
        database.changeMaterial("@5", sim::MaterialChange::parse({"emission", "0.1", "0.2", "0.3"}));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], sim::ElementDatabase::materialGuid(5));
    EXPECT_NE(sim::ElementDatabase::materialGuid(5), sim::ElementDatabase::materialGuid(7));
    // The number after @ is the material's index, not its place in the vector: index 5 is found at
    // position 0, and @6 below matches no material.
    EXPECT_DOUBLE_EQ(database.snapshot()->materials[0].emissionColor.blue, 0.3);
    database.changeMaterial("Glass", sim::MaterialChange::parse({"type", "3"}));
    EXPECT_EQ(database.snapshot()->materials[1].type, 3);
    EXPECT_THROW(database.changeMaterial("@6", sim::MaterialChange::parse({"specular", "1"})),
                 sim::HostError);
    // This exception comes from parse, before a database is involved, so its type differs from the
    // HostError for an unknown material.
    EXPECT_THROW(sim::MaterialChange::parse({"texture", "brick.png"}), std::invalid_argument);
}

} // namespace
