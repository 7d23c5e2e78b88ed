#pragma once
// The fixture add-on of the simulated host's tests: a small module that asks the host for everything the
// real add-on asks for. It keeps a journal of what it saw; the "Report" command shows the journal in an
// alert, which is how tests read the add-on's side.

#include "HostCalls.hpp"

#include <cstdint>
#include <string>
#include <thread>

namespace fixture {

// Command ids (string list ids of resources.json).
inline constexpr std::int16_t ShowMessageCmd = 32001;
inline constexpr std::int16_t EditTextCmd = 32002;
inline constexpr std::int16_t StuckDialogCmd = 32003;
inline constexpr std::int16_t ChooseFileCmd = 32004;
inline constexpr std::int16_t PostFromThreadCmd = 32005;
inline constexpr std::int16_t ProgressCmd = 32006;
inline constexpr std::int16_t ProbeSlotsCmd = 32007;
inline constexpr std::int16_t StartTrackingCmd = 32008;
inline constexpr std::int16_t ToggleCheckCmd = 32009;
inline constexpr std::int16_t EnableToggleCmd = 32010;
inline constexpr std::int16_t ReportCmd = 32011;
inline constexpr std::int16_t FloorOnlyCmd = 32012;
inline constexpr std::int16_t FollowCameraCmd = 32013;
inline constexpr std::int16_t ChooseFolderCmd = 32014;
inline constexpr std::int16_t StopTrackingCmd = 32015;
inline constexpr std::int16_t BackgroundExportCmd = 32016;
inline constexpr std::int16_t IgnoreNewElementsCmd = 32017;
inline constexpr std::int16_t ParallelReadCmd = 32018;
inline constexpr std::int16_t ProbeFromWorkerCmd = 32019;

inline constexpr std::int16_t NameList = 100;
inline constexpr std::int16_t MessageDialogId = 32050;
inline constexpr std::int16_t EditDialogId = 32051;
inline constexpr std::int16_t StuckDialogId = 32052;
inline constexpr std::int16_t PaletteId = 32060;

void journal(const std::string& entry);
std::string journalText();
void clearJournal();

std::thread::id mainThread();
void setMainThread();

// The command handlers (fixture_commands.cpp) and the events (fixture_events.cpp).
GSErrCode commandHandler(const API_MenuParams* params);
GSErrCode projectEventHandler(API_NotifyEventID code, std::int32_t param);
GSErrCode startTracking();
GSErrCode stopTracking();
GSErrCode followCamera();
void showPalette();
void destroyPalette(); // before the module unloads
void noteQuit();
GSErrCode startBackgroundExport();
void joinBackgroundExport();
GSErrCode ignoreNewElements();
void forgetEventOptions();
GSErrCode readModelInParallel();

std::string guidText(const API_Guid& guid);
std::string codeText(GSErrCode code);

} // namespace fixture
