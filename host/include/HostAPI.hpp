#pragma once
// The add-on protocol: the records and the function table through which an add-on reaches the host.
// The host fills a HostFunctionTable and hands it to the module (SetImportedFuncAddrs); every call the
// add-on makes goes through that copy. A slot left empty answers APIERR_MISSINGFUNCTION.

#include "GSRoot.hpp"
#include "HostExport.hpp"
#include "IO.hpp"
#include "Modeler.hpp"
#include "ModelerAPI.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// ---------------------------------------------------------------- basic records

struct API_Guid {
    std::uint32_t time_low = 0;
    std::uint16_t time_mid = 0;
    std::uint16_t time_hi_and_version = 0;
    std::uint8_t clock_seq_hi_and_reserved = 0;
    std::uint8_t clock_seq_low = 0;
    std::uint8_t node[6] = {};

    friend bool operator==(const API_Guid&, const API_Guid&) = default;
};

VEXAHOST_API GS::Guid APIGuid2GSGuid(const API_Guid& guid);
VEXAHOST_API API_Guid GSGuid2APIGuid(const GS::Guid& guid);
inline constexpr API_Guid APINULLGuid{};

// Element event codes the host reports (the add-on also uses the type for its transfer modes).
using API_ElementDBEventID = std::int32_t;
inline constexpr API_ElementDBEventID APINotifyElement_New = 1;
inline constexpr API_ElementDBEventID APINotifyElement_Copy = 2;
inline constexpr API_ElementDBEventID APINotifyElement_Change = 3;
inline constexpr API_ElementDBEventID APINotifyElement_Edit = 4;
inline constexpr API_ElementDBEventID APINotifyElement_Delete = 5;
inline constexpr API_ElementDBEventID APINotifyElement_EndEvents = -2;

// Element type codes.
using API_ElemTypeID = std::int32_t;
inline constexpr API_ElemTypeID API_CameraID = 26;

struct API_Elem_Head {
    API_ElemTypeID typeID = 0;
    API_Guid guid;
};

// Camera element record: plan positions and heights in metres, angles in radians.
struct API_CameraType {
    double eyeX = 0, eyeY = 0, eyeZ = 0;          // camera plan position and height
    double targetX = 0, targetY = 0, targetZ = 0; // target plan position and height
    double rollAngle = 0;
    double viewCone = 0; // field of view
};

struct API_Element {
    API_Elem_Head header;
    API_CameraType camera;
};

struct API_NotifyElementType {
    API_ElementDBEventID notifID = 0;
    API_Elem_Head elemHead;
};

// Window kinds.
using API_WindowTypeID = std::int32_t;
inline constexpr API_WindowTypeID APIWind_FloorPlanID = 1;
inline constexpr API_WindowTypeID APIWind_SectionID = 2;
inline constexpr API_WindowTypeID APIWind_DetailID = 3;
inline constexpr API_WindowTypeID APIWind_3DModelID = 4;
inline constexpr API_WindowTypeID APIWind_LayoutID = 5;

struct API_WindowInfo {
    API_WindowTypeID typeID = 0;
    std::int32_t index = 0;
};

struct API_ProjectInfo {
    bool untitled = true;
    bool teamwork = false;
    std::unique_ptr<IO::Location> location;      // the project file (saved solo projects)
    std::unique_ptr<IO::Location> location_team; // the team project's location
};

// Project event codes (one bit per event).
using API_NotifyEventID = std::uint32_t;
inline constexpr API_NotifyEventID APINotify_Open = 0x4;
inline constexpr API_NotifyEventID APINotify_Close = 0x20;
inline constexpr API_NotifyEventID APINotify_Quit = 0x40;
inline constexpr API_NotifyEventID APINotify_ChangeWindow = 0x80000;
inline constexpr API_NotifyEventID API_AllNotificationMask = 0xFFFFFFFFu;

// The host's name of each project event code, in ascending code order; bits not listed have no name.
struct API_NotifyEventName {
    API_NotifyEventID code;
    const char* name;
};
inline constexpr std::array<API_NotifyEventName, 21> API_NotifyEventNames{{
    {0x1, "APINotify_New"},
    {0x2, "APINotify_NewAndReset"},
    {0x4, "APINotify_Open"},
    {0x8, "APINotify_PreSave"},
    {0x10, "APINotify_Save"},
    {0x20, "APINotify_Close"},
    {0x40, "APINotify_Quit"},
    {0x80, "APINotify_TempSave"},
    {0x8000, "APINotify_SendChanges"},
    {0x10000, "APINotify_ReceiveChanges"},
    {0x40000, "APINotify_ChangeProjectDB"},
    {0x80000, "APINotify_ChangeWindow"},
    {0x100000, "APINotify_ChangeFloor"},
    {0x200000, "APINotify_ChangeLibrary"},
    {0x400000, "APINotify_AllInputFinished"},
    {0x800000, "APINotify_UnitChanged"},
    {0x1000000, "APINotify_SideviewCreated"},
    {0x2000000, "APINotify_SideviewRebuilt"},
    {0x4000000, "APINotify_PropertyVisibilityChanged"},
    {0x8000000, "APINotify_ClassificationVisibilityChanged"},
    {0x10000000, "APINotify_ShowIn3DChanged"},
}};

// Menu registration record and item references.
struct API_MenuRegistration {
    std::int16_t menuStrResID = 0;
    std::int16_t promptStrResID = 0;
    std::int32_t menuPosCode = 0;
    std::int32_t menuFlags = 0; // 1 = separator before the item
};
inline constexpr std::int32_t MenuFlag_SeparatorBefore = 1;

struct API_MenuItemRef {
    std::int16_t menuResID = 0;
    std::int32_t itemIndex = 0;
};
inline constexpr std::uint32_t API_MenuItemDisabled = 0x1;
inline constexpr std::uint32_t API_MenuItemChecked = 0x2;

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
};
struct API_EnvirParams {
    API_AddOnInfo addOnInfo;
};

// Progress window request codes (four letters). The host answers Progress_IsCanceled with
// APIERR_CANCEL when the user has asked to cancel, NoError otherwise.
constexpr std::uint32_t FourCC(const char (&c)[5]) {
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}
inline constexpr std::uint32_t Progress_Open = FourCC("IPWD");
inline constexpr std::uint32_t Progress_StartPhase = FourCC("SPRP");
inline constexpr std::uint32_t Progress_SetValue = FourCC("SPRV");
inline constexpr std::uint32_t Progress_IsCanceled = FourCC("CANC");
inline constexpr std::uint32_t Progress_Close = FourCC("CPWD");

struct API_ProgressRequest {
    GS::UniString text;       // window title (open) or phase text (start phase)
    std::int32_t number = 0;  // phases (open), maximum (start phase), value (set value)
    std::int32_t flags = 0;   // open: window options
    bool showPercent = false; // start phase
};

// ---------------------------------------------------------------- attribute event handlers

class VEXAHOST_API API_IEventHandler {
public:
    virtual ~API_IEventHandler();
    virtual GS::UniString GetName() const = 0;
    virtual void SetNotifier(class API_IEventNotifier& notifier) = 0;
};
class VEXAHOST_API API_IObjectEventHandler : public API_IEventHandler {
public:
    ~API_IObjectEventHandler() override;
};
class VEXAHOST_API API_IEventNotifier {
public:
    virtual ~API_IEventNotifier();
};
// The notifier the host hands to handlers it owns.
class VEXAHOST_API API_AddonEventNotifier : public API_IEventNotifier {
public:
    ~API_AddonEventNotifier() override;
};

class VEXAHOST_API API_IAttributeEventHandler : public API_IObjectEventHandler {
public:
    ~API_IAttributeEventHandler() override;
    virtual void OnCreated(const std::vector<API_Guid>& attributes) = 0;
    virtual void OnModified(const std::vector<API_Guid>& attributes) = 0;
    virtual void OnDeleted(const std::vector<API_Guid>& attributes) = 0;
};
class VEXAHOST_API API_IAttributeFolderEventHandler : public API_IObjectEventHandler {
public:
    ~API_IAttributeFolderEventHandler() override;
    virtual void OnCreated(const std::vector<API_Guid>& folders) = 0;
    virtual void OnModified(const std::vector<API_Guid>& folders) = 0;
    virtual void OnDeleted(const std::vector<API_Guid>& folders) = 0;
};

// ---------------------------------------------------------------- the function table

using APIProjectEventHandlerProc = GSErrCode (*)(API_NotifyEventID notifID, std::int32_t param);
using APIElementEventHandlerProc = GSErrCode (*)(const API_NotifyElementType* elemType);
using APIMenuCommandProc = GSErrCode (*)(const API_MenuParams* menuParams);
using APICommandBodyProc = GSErrCode (*)(void* userData);

struct HostFunctionTable {
    // Resources and menus.
    GSResModule ownResModule = InvalidResModule; // the calling add-on's resource module
    GSErrCode (*registerMenu)(const API_MenuRegistration* reg) = nullptr;
    GSErrCode (*installMenuHandler)(std::int16_t menuStrResID, APIMenuCommandProc handler) = nullptr;
    GSErrCode (*getMenuItemFlags)(const API_MenuItemRef* ref, std::uint32_t* flags) = nullptr;
    GSErrCode (*setMenuItemFlags)(const API_MenuItemRef* ref, std::uint32_t flags) = nullptr;
    GSErrCode (*callCommand)(const GS::UniString* name, APICommandBodyProc body, void* userData) = nullptr;

    // Events.
    GSErrCode (*installProjectEventHandler)(API_NotifyEventID mask,
                                            APIProjectEventHandlerProc handler) = nullptr;
    GSErrCode (*reportNewElements)(APIElementEventHandlerProc handler) = nullptr;      // nullptr: stop
    GSErrCode (*installElementObserver)(APIElementEventHandlerProc handler) = nullptr; // nullptr: remove
    GSErrCode (*attachElementObserver)(const API_Guid* guid, std::uint32_t flags) = nullptr;
    GSErrCode (*registerAttributeEventHandler)(std::unique_ptr<API_IAttributeEventHandler> handler,
                                               API_Guid* id) = nullptr;
    GSErrCode (*registerAttributeFolderEventHandler)(
        std::unique_ptr<API_IAttributeFolderEventHandler> handler, API_Guid* id) = nullptr;
    GSErrCode (*unregisterEventHandler)(const API_Guid* id) = nullptr;

    // Environment.
    GSErrCode (*getCurrentWindow)(API_WindowInfo* info) = nullptr;
    GSErrCode (*getProjectInfo)(API_ProjectInfo* info) = nullptr;
    GSErrCode (*getElementList)(API_ElemTypeID type, std::vector<API_Guid>* list) = nullptr;
    GSErrCode (*getElement)(API_Element* element) = nullptr;
    GSErrCode (*getCurrentSight)(Modeler::SightPtr* sight) = nullptr;
    GSErrCode (*getAttributeReader)(std::unique_ptr<Modeler::IAttributeReader>* reader) = nullptr;
    GSErrCode (*exportModel)(const Modeler::Sight* sight, ModelerAPI::Model* model,
                             Modeler::IAttributeReader* reader) = nullptr;

    // Progress window (request codes Progress_*).
    GSErrCode (*progressWindow)(std::uint32_t code, const API_ProgressRequest* request) = nullptr;

    // Hands a task to the host's main thread; it runs there later, in order of posting.
    GSErrCode (*postToMainThread)(std::function<void()> task) = nullptr;
};

// ---------------------------------------------------------------- the module's exports

using APICheckEnvironmentProc = std::int32_t (*)(API_EnvirParams* envir);
using APIRegisterInterfaceProc = GSErrCode (*)();
using APIInitializeProc = GSErrCode (*)();
using APIFreeDataProc = GSErrCode (*)();

struct API_ExportedFuncs {
    std::uint32_t protocolTag = 0; // 0x1C0001
    APICheckEnvironmentProc checkEnvironment = nullptr;
    APIRegisterInterfaceProc registerInterface = nullptr;
    APIInitializeProc initialize = nullptr;
    APIFreeDataProc freeData = nullptr;
    std::uint32_t hostVersion = 0; // 28000
};

inline constexpr std::uint32_t API_ProtocolTag = 0x1C0001;
inline constexpr std::uint32_t API_HostVersion = 28000;

using GetExportedFuncAddrsProc = void (*)(API_ExportedFuncs* funcs);
using SetImportedFuncAddrsProc = void (*)(const HostFunctionTable* table);
inline constexpr const char* GetExportedFuncAddrsName = "GetExportedFuncAddrs";
inline constexpr const char* SetImportedFuncAddrsName = "SetImportedFuncAddrs";
