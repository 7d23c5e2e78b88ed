// Every host call of the add-on, through the module's copy of the host's function table.

#include "HostCalls.hpp"
#include "FunctionTable.hpp"

#include <utility>

namespace {

// Calls the table's slot `slot` with `args`, or answers APIERR_MISSINGFUNCTION when there is no table
// or the slot is empty.
template <typename Slot, typename... Args> GSErrCode callHost(Slot HostFunctionTable::*slot, Args&&... args) {
    // One load serves the whole call, and its acquire order makes the copied slots readable from
    // worker threads too.
    const HostFunctionTable* table = Host::detail::functionTable();
    // The table test must come first: the short circuit keeps the slot from being read through a
    // null pointer.
    if (table == nullptr || table->*slot == nullptr) {
        // Nothing has been moved out of the arguments at this point, so a handler or task passed
        // by value dies unused when the calling wrapper returns, and output parameters keep their
        // old contents.
        return APIERR_MISSINGFUNCTION;
    }
    // The parentheses are required because a call binds tighter than ->*. Forwarding keeps rvalues
    // as rvalues, which lets a move-only unique_ptr reach a slot that takes it by value.
    return (table->*slot)(std::forward<Args>(args)...);
}

GSErrCode runCommandBody(void* userData) {
    const auto& body = *static_cast<const std::function<GSErrCode()>*>(userData);
    // Calling an empty std::function would throw std::bad_function_call, so an empty body counts
    // as a command that succeeded.
    return body ? body() : NoError;
}

GSErrCode progress(std::uint32_t code, const API_ProgressRequest& request) {
    return callHost(&HostFunctionTable::progressWindow, code, &request);
}

} // namespace

namespace Host {

// True means only that a table was handed over; single slots may still be empty, and calls through
// those still fail.
bool hasFunctionTable() {
    return detail::functionTable() != nullptr;
}

GSResModule ownResModule() {
    // This slot is a plain value rather than a function pointer, so it is read directly instead of
    // through callHost.
    const HostFunctionTable* table = detail::functionTable();
    return table == nullptr ? InvalidResModule : table->ownResModule;
}

GSErrCode registerMenu(std::int16_t menuStrResID, std::int16_t promptStrResID, std::int32_t posCode,
                       std::int32_t flags) {
    API_MenuRegistration registration;
    registration.menuStrResID = menuStrResID;
    registration.promptStrResID = promptStrResID;
    registration.menuPosCode = posCode;
    registration.menuFlags = flags;
    return callHost(&HostFunctionTable::registerMenu, &registration);
}

GSErrCode installMenuHandler(std::int16_t menuStrResID, APIMenuCommandProc handler) {
    return callHost(&HostFunctionTable::installMenuHandler, menuStrResID, handler);
}

GSErrCode getMenuItemFlags(const API_MenuItemRef& ref, std::uint32_t* flags) {
    return callHost(&HostFunctionTable::getMenuItemFlags, &ref, flags);
}

GSErrCode setMenuItemFlags(const API_MenuItemRef& ref, std::uint32_t flags) {
    return callHost(&HostFunctionTable::setMenuItemFlags, &ref, flags);
}

GSErrCode callCommand(const GS::UniString& name, const std::function<GSErrCode()>& body) {
    // The host takes a plain function and user data: the body travels as the user data.
    return callHost(&HostFunctionTable::callCommand, &name, runCommandBody,
                    const_cast<void*>(static_cast<const void*>(&body)));
}

// The mask joins event bits: APINotify_Open | APINotify_Close is 0x4 | 0x20 = 0x24.
GSErrCode installProjectEventHandler(API_NotifyEventID mask, APIProjectEventHandlerProc handler) {
    return callHost(&HostFunctionTable::installProjectEventHandler, mask, handler);
}

GSErrCode reportNewElements(APIElementEventHandlerProc handler) {
    return callHost(&HostFunctionTable::reportNewElements, handler);
}

GSErrCode installElementObserver(APIElementEventHandlerProc handler) {
    return callHost(&HostFunctionTable::installElementObserver, handler);
}

GSErrCode attachElementObserver(const API_Guid& guid, std::uint32_t flags) {
    return callHost(&HostFunctionTable::attachElementObserver, &guid, flags);
}

// Ownership passes to the host's function through the move; the caller no longer holds the
// handler, even when the call fails.
GSErrCode registerAttributeEventHandler(std::unique_ptr<API_IAttributeEventHandler> handler, API_Guid* id) {
    return callHost(&HostFunctionTable::registerAttributeEventHandler, std::move(handler), id);
}

GSErrCode registerAttributeFolderEventHandler(std::unique_ptr<API_IAttributeFolderEventHandler> handler,
                                              API_Guid* id) {
    return callHost(&HostFunctionTable::registerAttributeFolderEventHandler, std::move(handler), id);
}

GSErrCode unregisterEventHandler(const API_Guid& id) {
    return callHost(&HostFunctionTable::unregisterEventHandler, &id);
}

GSErrCode getCurrentWindow(API_WindowInfo* info) {
    return callHost(&HostFunctionTable::getCurrentWindow, info);
}

GSErrCode getProjectInfo(API_ProjectInfo* info) {
    return callHost(&HostFunctionTable::getProjectInfo, info);
}

GSErrCode getElementList(API_ElemTypeID type, std::vector<API_Guid>* list) {
    return callHost(&HostFunctionTable::getElementList, type, list);
}

GSErrCode getElement(API_Element* element) {
    return callHost(&HostFunctionTable::getElement, element);
}

GSErrCode getCurrentSight(Modeler::SightPtr* sight) {
    return callHost(&HostFunctionTable::getCurrentSight, sight);
}

GSErrCode getAttributeReader(std::unique_ptr<Modeler::IAttributeReader>* reader) {
    return callHost(&HostFunctionTable::getAttributeReader, reader);
}

// The result speaks for the posting, not for the task's own outcome. As the task runs later,
// whatever it captures by reference must still exist then.
GSErrCode postToMainThread(std::function<void()> task) {
    return callHost(&HostFunctionTable::postToMainThread, std::move(task));
}

} // namespace Host

GSErrCode EXPGetModel(const Modeler::Sight& sight, ModelerAPI::Model* model,
                      Modeler::IAttributeReader* reader) {
    return callHost(&HostFunctionTable::exportModel, &sight, model, reader);
}

GSErrCode openProgressWindow(const GS::UniString& title, std::int32_t phaseCount, std::int32_t flags) {
    API_ProgressRequest request;
    request.text = title;
    // The number field changes meaning with the request code: opening with 3 phases sends 3,
    // starting a phase with maximum 200 sends 200, and setting the value 50 sends 50.
    request.number = phaseCount;
    request.flags = flags;
    return progress(Progress_Open, request);
}

GSErrCode startProgressPhase(const GS::UniString& text, std::int32_t maximum, bool showPercent) {
    API_ProgressRequest request;
    request.text = text;
    request.number = maximum;
    request.showPercent = showPercent;
    return progress(Progress_StartPhase, request);
}

GSErrCode setProgressValue(std::int32_t value) {
    API_ProgressRequest request;
    request.number = value;
    return progress(Progress_SetValue, request);
}

GSErrCode isProgressCanceled() {
    // The host's answer is the result: APIERR_CANCEL once the user has asked to cancel.
    return progress(Progress_IsCanceled, API_ProgressRequest{});
}

GSErrCode closeProgressWindow() {
    return progress(Progress_Close, API_ProgressRequest{});
}
