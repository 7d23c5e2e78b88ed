// Project events, element events in batches, generation ids, attribute events, and the 3D view's camera.

#include "host_test_support.hpp"

#include <algorithm>
#include <string>

namespace {

using host_test::FixtureHost;
using host_test::slab;
using host_test::wallA;
using host_test::wallB;

// Returns 0 when the element is not in the model. The snapshot is held in a local, because both
// iterators and the end comparison must belong to the same one and an edit replaces the host's
// snapshot.
std::uint32_t genIdOf(const sim::Host& host, const GS::Guid& guid) {
    const auto model = host.model();
    const auto it = std::find_if(model->elements.begin(), model->elements.end(),
                                 [&](const auto& element) { return element.guid == guid; });
    return it == model->elements.end() ? 0 : it->genId;
}

// The journal entries after `mark` (the journal's length before the action).
std::string since(const std::string& journal, std::size_t mark) {
    // A mark equal to the journal's length gives the empty string, which is how the tests express
    // "nothing was reported". A mark beyond the end would make substr throw.
    return journal.substr(mark);
}

TEST_F(FixtureHost, OpeningTheProjectLetsTheAddOnObserveItsElements) {
    start();
    // The fixture observes the walls when the project opens.
    EXPECT_TRUE(host->events().isObserved(wallA));
    // Both walls are observed but the slab is not, which matches the "open 2;" that the fixture
    // writes for the elements it attached to.
    EXPECT_TRUE(host->events().isObserved(wallB));
    EXPECT_FALSE(host->events().isObserved(slab));
    EXPECT_NE(report().find("open 2;"), std::string::npos);
}

// Each edit made through the host is a batch of its own: the event of the element, then one end
// event. The marks cut the journal so that each check sees just the entries of the last edit.
TEST_F(FixtureHost, AnEditBatchReportsObservedElementsAndEndsWithEndEvents) {
    start();
    host->runMenuCommand("Start Tracking");
    // Taken after the command, so the entries written while tracking starts are not counted as
    // events of the first edit.
    std::size_t mark = report().size();

    host->moveElement(wallA, {1, 0, 0});
    std::string journal = report();
    EXPECT_EQ(since(journal, mark), "change " + wallA.ConvertToString() + ";end;");

    // An element nobody observes: no event at all, not even the end of the batch.
    mark = journal.size();
    host->moveElement(slab, {0, 1, 0});
    journal = report();
    EXPECT_EQ(since(journal, mark), "");

    // A new element is reported as new; the fixture observes it, so its later changes are reported.
    mark = journal.size();
    // The copy is reported through the new-element handler although no observer existed for it
    // yet; observation begins only when the fixture attaches in answer to that event.
    const GS::Guid copy = host->copyElement(wallB, {0, 5, 0});
    journal = report();
    EXPECT_EQ(since(journal, mark), "new " + copy.ConvertToString() + ";end;");
    EXPECT_TRUE(host->events().isObserved(copy));

    mark = journal.size();
    // Deletion is reported first and then ends the observation, so no stale entry for the removed
    // GUID stays in the host.
    host->deleteElement(copy);
    journal = report();
    EXPECT_EQ(since(journal, mark), "delete " + copy.ConvertToString() + ";end;");
    EXPECT_FALSE(host->events().isObserved(copy));
}

TEST_F(FixtureHost, ACopyIsObservedOnlyWhenTheAddOnAttachesAnObserver) {
    start();
    host->runMenuCommand("Start Tracking");
    // Turns off the fixture's habit of attaching an observer to each new element, while the
    // new-element events themselves still arrive.
    host->runMenuCommand("Ignore New Elements");
    std::size_t mark = report().size();

    // The host reports the new element and ends the batch; observing it is the add-on's choice.
    const GS::Guid copy = host->copyElement(wallA, {0, 2, 0});
    std::string journal = report();
    EXPECT_EQ(since(journal, mark), "new " + copy.ConvertToString() + ";end;");
    EXPECT_FALSE(host->events().isObserved(copy));

    // Unobserved, the copy's later edits reach nobody, while the original is still observed.
    mark = journal.size();
    // Three edits follow, but only the last one touches an observed element. The move and the
    // deletion of the copy must not even leave an "end;" behind.
    host->moveElement(copy, {1, 0, 0});
    host->deleteElement(copy);
    host->moveElement(wallA, {1, 0, 0});
    journal = report();
    EXPECT_EQ(since(journal, mark), "change " + wallA.ConvertToString() + ";end;");
}

TEST_F(FixtureHost, MaterialFolderEditsReachTheFolderHandlers) {
    start();
    // This folder goes unreported but still uses up the first id, which ends in 01. "Facade"
    // therefore gets the one ending in 02.
    host->createMaterialFolder("Interior"); // nobody registered yet
    host->runMenuCommand("Start Tracking");
    std::size_t mark = report().size();

    host->createMaterialFolder("Facade");
    host->renameMaterialFolder("Facade", "Facades");
    // "Interior" was created before tracking began. Its renaming is reported all the same, because
    // the handler is registered for folders in general and not for single ones.
    host->renameMaterialFolder("Interior", "Interiors");
    EXPECT_EQ(since(report(), mark), "folder created 3A7F0000-0000-4000-8000-000000000002;"
                                     "folder modified 3A7F0000-0000-4000-8000-000000000002;"
                                     "folder modified 3A7F0000-0000-4000-8000-000000000001;");
    EXPECT_TRUE(
        host->transcript().contains(sim::LineKind::Event, "attribute folders created (1), 1 handler(s)"));

    // The three refused edits are a name already in use, an old name that no folder has any more
    // after the rename, and a new name that belongs to another folder.
    EXPECT_THROW(host->createMaterialFolder("Facades"), sim::HostError);
    EXPECT_THROW(host->renameMaterialFolder("Facade", "Old"), sim::HostError);
    EXPECT_THROW(host->renameMaterialFolder("Facades", "Interiors"), sim::HostError);
    EXPECT_EQ(host->events().attributeHandlerCount(), 1u);
    // The mark is taken again before tracking stops, so the command's own "stopped" entry is
    // expected and anything caused by "Roof" would show up after it.
    mark = report().size();
    host->runMenuCommand("Stop Tracking");
    host->createMaterialFolder("Roof");
    EXPECT_EQ(since(report(), mark), "stopped 0x00000000;");
}

// An edited or copied element gets the highest id in the model plus one, whatever its own id was.
// From 5, three edits in a row give 6 to the wall, 7 to its copy and 8 to the slab.
TEST_F(FixtureHost, EditsRaiseGenerationIdsAboveTheHighestInTheModel) {
    start();
    ASSERT_EQ(genIdOf(*host, wallB), 5u); // the highest of the scene
    // Keeps the snapshot from before the edits alive, for the comparison at the end.
    const auto before = host->model();

    host->moveElement(wallA, {0, 0, 1});
    EXPECT_EQ(genIdOf(*host, wallA), 6u);
    // The third argument fixes the GUID of the copy instead of letting the host choose one. The
    // empty offset leaves the copy in place, and it still counts as an edit that takes a new id.
    const GS::Guid copy =
        host->copyElement(wallA, {}, GS::Guid(std::string_view("B0000000-0000-4000-8000-00000000000B")));
    EXPECT_EQ(copy.ConvertToString(), "B0000000-0000-4000-8000-00000000000B");
    EXPECT_EQ(genIdOf(*host, copy), 7u);
    host->moveElement(slab, {1, 1, 1});
    EXPECT_EQ(genIdOf(*host, slab), 8u);
    EXPECT_EQ(genIdOf(*host, wallB), 5u); // untouched

    // The edits built new snapshots; a model exported earlier is unchanged.
    EXPECT_EQ(before->elements.size(), 3u);
    // Element 0 is the wall moved up by 1. In the old snapshot it keeps id 3 and a vertex at z 0,
    // while the current model has that vertex at z 1.
    EXPECT_EQ(before->elements[0].genId, 3u);
    EXPECT_EQ(before->elements[0].bodies[0].vertices[0].z, 0.0);
    EXPECT_EQ(host->model()->elements[0].bodies[0].vertices[0].z, 1.0);
}

// The host's modification stamps only grow: an add-on that keeps the highest generation id it has
// seen must see every later edit as newer, whatever was deleted, re-created or reopened in between.
TEST_F(FixtureHost, GenerationIdsNeverGoBackAfterDeletesOrReopening) {
    start();
    const GS::Guid copy{std::string_view("B0000000-0000-4000-8000-00000000000B")};
    std::uint32_t highest = genIdOf(*host, wallB); // 5, the highest of the scene
    const auto expectNewer = [&](std::uint32_t genId, const char* edit) {
        EXPECT_GT(genId, highest) << edit;
        highest = std::max(highest, genId);
    };

    host->moveElement(wallB, {1, 0, 0});
    expectNewer(genIdOf(*host, wallB), "the moved wall");
    host->deleteElement(wallB); // the element with the highest id goes
    host->moveElement(wallA, {0, 1, 0});
    expectNewer(genIdOf(*host, wallA), "a wall moved after the delete");

    host->copyElement(slab, {}, copy);
    expectNewer(genIdOf(*host, copy), "a copy");
    host->deleteElement(copy);
    host->copyElement(slab, {}, copy); // the same element made again, as an undo of the delete makes it
    expectNewer(genIdOf(*host, copy), "the copy made again");

    host->closeProject();
    host->openProject();
    host->moveElement(slab, {0, 0, 1});
    expectNewer(genIdOf(*host, slab), "an edit after reopening");
    host->moveElement(host_test::cameraOne, {1, 0, 0});
    const auto cameras = host->elements().cameras();
    expectNewer(cameras.front().genId, "a camera element");
}

TEST_F(FixtureHost, EditsOfUnknownElementsFail) {
    start();
    const GS::Guid unknown{std::string_view("DEAD0000-0000-4000-8000-000000000000")};
    EXPECT_THROW(host->moveElement(unknown, {1, 0, 0}), sim::HostError);
    EXPECT_THROW(host->deleteElement(unknown), sim::HostError);
    // A requested GUID must be unused; wallB already has this one, so the copy is refused instead
    // of replacing the wall.
    EXPECT_THROW(host->copyElement(wallA, {}, wallB), sim::HostError); // the GUID is taken
    // The change itself is well formed, but the scene has no material called "Concrete", so it has
    // nothing to apply to.
    EXPECT_THROW(host->changeMaterial("Concrete", sim::MaterialChange::parse({"transparency", "0.5"})),
                 sim::HostError);
}

TEST_F(FixtureHost, MaterialChangesReachTheRegisteredAttributeHandlers) {
    start();
    // The edit changes the model whether or not a handler listens; the red component set here is
    // still found further down.
    host->changeMaterial("Brick", sim::MaterialChange::parse({"surface", "1", "0", "0"}));
    EXPECT_EQ(report().find("attribute"), std::string::npos); // nothing registered yet

    host->runMenuCommand("Start Tracking");
    EXPECT_EQ(host->events().attributeHandlerCount(), 1u);
    EXPECT_EQ(host->events().attributeFolderHandlerCount(), 1u);
    std::size_t mark = report().size();
    // Materials can be named by "@" and a number as well as by name: "@7" and the later "Glass"
    // both reach materials[1].
    host->changeMaterial("@7", sim::MaterialChange::parse({"transparency", "0.2"}));
    EXPECT_EQ(since(report(), mark), "attribute modified 1;");
    EXPECT_DOUBLE_EQ(host->model()->materials[1].transparency, 0.2);
    // Material 0 keeps the colour from the first, unreported change, so later edits build on the
    // earlier ones and do not start again from the original scene.
    EXPECT_DOUBLE_EQ(host->model()->materials[0].surfaceColor.red, 1.0);

    host->runMenuCommand("Stop Tracking");
    EXPECT_EQ(host->events().attributeHandlerCount(), 0u);
    EXPECT_EQ(host->events().attributeFolderHandlerCount(), 0u);
    // Marked after tracking has stopped, to leave out what the command itself writes.
    mark = report().size();
    host->changeMaterial("Glass", sim::MaterialChange::parse({"name", "Frosted Glass"}));
    // The wall was observed from the opening of the project, yet its move is silent now, because
    // stopping also takes away the element handler.
    host->moveElement(wallA, {1, 0, 0});
    EXPECT_EQ(since(report(), mark), ""); // no handlers, no events
    EXPECT_EQ(host->model()->materials[1].name, GS::UniString("Frosted Glass"));
}

TEST_F(FixtureHost, TheHostHandsItsNotifierToHandlersItTakesOver) {
    start();
    host->runMenuCommand("Start Tracking");
    // The notifier entry stands before the result of the command, so the host hands its notifier
    // over while the handlers are being installed and not at some later pump.
    EXPECT_NE(report().find("notifier;tracking 0x00000000;"), std::string::npos);
}

TEST_F(FixtureHost, ProjectEventsReachTheHandlerOnlyForTheBitsOfItsMask) {
    start();
    host->switchWindow(APIWind_FloorPlanID);
    host->switchWindow(APIWind_FloorPlanID);    // already active: no event
    // Saving under a new path takes effect even though the add-on is not told about it. The
    // transcript marks the event as not delivered.
    host->saveProject("/projects/Renamed.pln"); // PreSave and Save are not in the fixture's mask
    host->closeProject();
    host->openProject();
    const std::string journal = report();
    // The entries must be adjacent, so neither the second switch to the same window nor the save
    // added one. Reopening observes the two walls again.
    EXPECT_NE(journal.find("window 1;close;open 2;"), std::string::npos) << journal;
    EXPECT_EQ(journal.find("project event"), std::string::npos) << journal;
    EXPECT_TRUE(host->transcript().contains(sim::LineKind::Event, "APINotify_Save (not delivered)"));
    // The new path outlives closing and reopening the project.
    EXPECT_EQ(host->project().filePath, "/projects/Renamed.pln");
}

// Edits made by the test itself throw, whereas the add-on, which calls through the function table,
// gets an error code back and goes on.
TEST_F(FixtureHost, WithoutAProjectTheHostAnswersErrorsAndRefusesEdits) {
    start();
    host->closeProject();
    EXPECT_THROW(host->moveElement(wallA, {1, 0, 0}), sim::HostError);
    EXPECT_THROW(host->switchWindow(APIWind_FloorPlanID), sim::HostError);
    EXPECT_THROW(host->closeProject(), sim::HostError);
    // These commands still run without a project; what they show is that the calls inside them
    // fail in an orderly way.
    host->runMenuCommand("Probe Slots");
    host->runMenuCommand("Follow Camera");
    const std::string journal = report();
    EXPECT_NE(journal.find("getElementList 0x81060001"), std::string::npos) << journal;
    EXPECT_NE(journal.find("no sight"), std::string::npos) << journal;
}

// moveCamera calls the observers before it returns, so the journal can be checked at once, without
// pumping.
TEST_F(FixtureHost, CameraMovesReachTheAttachedObserversOnTheCallingThread) {
    start();
    host->moveCamera(Modeler::Camera({9, 9, 9}, {0, 0, 0}, 0, 1)); // nobody observes yet
    host->runMenuCommand("Follow Camera");
    EXPECT_EQ(host->cameraObserverCount(), 1u);
    host->moveCamera(Modeler::Camera({1, 2, 3}, {4, 6, 3}, 0, 1));
    const std::string journal = report();
    // The position from before the observer was attached is not replayed to it; the first entry
    // after "following;" is the next move.
    EXPECT_EQ(journal.find("camera 9 9 9"), std::string::npos) << journal;
    EXPECT_NE(journal.find("following;camera 1 2 3;"), std::string::npos) << journal;
    EXPECT_EQ(host->camera().GetViewPoint().y, 2.0);
}

} // namespace
