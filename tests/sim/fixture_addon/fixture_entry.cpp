// The fixture's entry points. Each one checks that the host called the earlier ones first, in the
// host's order, and answers an error otherwise.

#include "fixture.hpp"

#include "RS.hpp"

#include <cstdio>
#include <mutex>

namespace fixture {

namespace {

// Tracks the module's life cycle and holds the journal shared by its threads. Each entry point
// appends its letter to one string and compares the whole with the expected sequence, which grows
// from "C" to "CRIQ"; the Q comes from noteQuit when the project handler sees the quit event.
// Registration and initialization both walk the same command table, and FreeData resets the state
// so that the sequence can begin again.
std::mutex journalMutex;
std::string journalEntries;
std::thread::id initializeThread;

// The entry points seen so far: C(heck), R(egister), I(nitialize), Q(uit event), F(reeData).
std::string calls;

// A command must be listed here to get both its menu and its handler.
constexpr std::int16_t commands[] = {
    ShowMessageCmd,      EditTextCmd,          StuckDialogCmd,   ChooseFileCmd,     PostFromThreadCmd,
    ProgressCmd,         ProbeSlotsCmd,        StartTrackingCmd, ToggleCheckCmd,    EnableToggleCmd,
    ReportCmd,           FloorOnlyCmd,         FollowCameraCmd,  ChooseFolderCmd,   StopTrackingCmd,
    BackgroundExportCmd, IgnoreNewElementsCmd, ParallelReadCmd,  ProbeFromWorkerCmd};

} // namespace

void journal(const std::string& entry) {
    std::lock_guard lock(journalMutex);
    journalEntries += entry;
    journalEntries += ';';
}

std::string journalText() {
    std::lock_guard lock(journalMutex);
    // The copy is made while the lock is held, so the caller's text doesn't change when another
    // thread adds an entry.
    return journalEntries;
}

void clearJournal() {
    std::lock_guard lock(journalMutex);
    journalEntries.clear();
}

std::thread::id mainThread() {
    return initializeThread;
}

void setMainThread() {
    initializeThread = std::this_thread::get_id();
}

void noteQuit() {
    calls += 'Q';
}

std::string guidText(const API_Guid& guid) {
    return APIGuid2GSGuid(guid).ConvertToString();
}

std::string codeText(GSErrCode code) {
    char text[16];
    // Prefix, eight digits and the terminator take 11 of the 16 characters. The unsigned cast
    // prints a negative code as its bit pattern: -1 becomes 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace fixture

std::int32_t CheckAddOnEnvironment(API_EnvirParams* envir) {
    fixture::calls += 'C';
    if (fixture::calls != "C") {
        return 0; // out of order: decline
    }
    RSGetIndString(&envir->addOnInfo.name, fixture::NameList, 2, Host::ownResModule());
    RSGetIndString(&envir->addOnInfo.description, fixture::NameList, 3, Host::ownResModule());
    return 2;
}

GSErrCode RegisterAddOnInterface() {
    fixture::calls += 'R';
    GSErrCode result = fixture::calls == "CR" ? NoError : APIERR_GENERAL;
    for (const std::int16_t id : fixture::commands) {
        // The second id is the command id plus 30, so 32001 goes with 32031. The sum is an int,
        // hence the conversion back. Only ReportCmd passes 1 as the last argument.
        result |= Host::registerMenu(id, std::int16_t(id + 30), 0, id == fixture::ReportCmd ? 1 : 0);
    }
    return result;
}

GSErrCode Initialize() {
    fixture::calls += 'I';
    GSErrCode result = fixture::calls == "CRI" ? NoError : APIERR_GENERAL;
    fixture::setMainThread();
    result |= Host::installProjectEventHandler(APINotify_Open | APINotify_Close | APINotify_Quit |
                                                   APINotify_ChangeWindow,
                                               fixture::projectEventHandler);
    for (const std::int16_t id : fixture::commands) {
        result |= Host::installMenuHandler(id, fixture::commandHandler);
    }
    fixture::showPalette();
    return result;
}

GSErrCode FreeData() {
    // The worker runs this module's code, so it is waited for before anything is torn down.
    fixture::joinBackgroundExport();
    fixture::destroyPalette();
    fixture::forgetEventOptions();
    // The host sends the quit event before it frees the add-on.
    const GSErrCode result = fixture::calls == "CRIQ" ? NoError : APIERR_GENERAL;
    // Cleared after the comparison above, so that the next CheckAddOnEnvironment finds an empty
    // string and passes.
    fixture::calls.clear();
    fixture::clearJournal();
    return result;
}
