#pragma once
// The add-on's side of the protocol: every host call by its role, through the module's copy of the
// host's function table. Before the table arrives, or when a slot is empty, a call answers
// APIERR_MISSINGFUNCTION and leaves its outputs untouched.
//
// The add-on defines the four entry points below; the module's exported GetExportedFuncAddrs hands
// them to the host, guarded so that each answers APIERR_GENERAL until the table has arrived.

#include "HostAPI.hpp"

#include <functional>

std::int32_t CheckAddOnEnvironment(API_EnvirParams* envir);
GSErrCode RegisterAddOnInterface();
GSErrCode Initialize();
GSErrCode FreeData();

namespace Host {

bool hasFunctionTable();
GSResModule ownResModule();

// Menus.
GSErrCode registerMenu(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t posCode,
                       std::int32_t flags);
GSErrCode installMenuHandler(std::int16_t menuStrResID, APIMenuCommandProc handler);
GSErrCode getMenuItemFlags(const API_MenuItemRef& ref, std::uint32_t* flags);
GSErrCode setMenuItemFlags(const API_MenuItemRef& ref, std::uint32_t flags);
// Runs `body` under a command name (the host's undo / command scope) and returns its result.
GSErrCode callCommand(const GS::UniString& name, const std::function<GSErrCode()>& body);

// Events.
GSErrCode installProjectEventHandler(API_NotifyEventID mask, APIProjectEventHandlerProc handler);
GSErrCode reportNewElements(APIElementEventHandlerProc handler);
GSErrCode installElementObserver(APIElementEventHandlerProc handler);
GSErrCode attachElementObserver(const API_Guid& guid, std::uint32_t flags);
GSErrCode registerAttributeEventHandler(std::unique_ptr<API_IAttributeEventHandler> handler, API_Guid* id);
GSErrCode registerAttributeFolderEventHandler(std::unique_ptr<API_IAttributeFolderEventHandler> handler,
                                              API_Guid* id);
GSErrCode unregisterEventHandler(const API_Guid& id);

// Environment.
GSErrCode getCurrentWindow(API_WindowInfo* info);
GSErrCode getProjectInfo(API_ProjectInfo* info);
GSErrCode getElementList(API_ElemTypeID type, std::vector<API_Guid>* list);
GSErrCode getElement(API_Element* element);
GSErrCode getCurrentSight(Modeler::SightPtr* sight);
GSErrCode getAttributeReader(std::unique_ptr<Modeler::IAttributeReader>* reader);

// Main thread.
GSErrCode postToMainThread(std::function<void()> task);

} // namespace Host

// Exports the 3D model of the sight into `model`.
GSErrCode EXPGetModel(const Modeler::Sight& sight, ModelerAPI::Model* model,
                      Modeler::IAttributeReader* reader);

// Progress window operations over the host's progress requests.
GSErrCode openProgressWindow(const GS::UniString& title, std::int32_t phaseCount, std::int32_t flags);
GSErrCode startProgressPhase(const GS::UniString& text, std::int32_t maximum, bool showPercent);
GSErrCode setProgressValue(std::int32_t value);
// Answers APIERR_CANCEL when the user asked to cancel, NoError otherwise.
GSErrCode isProgressCanceled();
GSErrCode closeProgressWindow();
