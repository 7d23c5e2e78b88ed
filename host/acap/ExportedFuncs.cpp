// The module's two exported protocol functions and the guarded entry points they hand to the host.

#include "FunctionTable.hpp"
#include "HostCalls.hpp"

#include <atomic>
#include <type_traits>

// The module's only exports (a Windows module exports what is marked, an ELF one what is visible).
#if defined(_WIN32)
#define VEXA_PROTOCOL_EXPORT extern "C" __declspec(dllexport)
#else
#define VEXA_PROTOCOL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace Host::detail {

namespace {

// The table is handed over once, on the host's main thread, before any entry point runs; later
// readers (worker threads included) see it complete through the release/acquire pair on `published`.
HostFunctionTable tableCopy;
std::atomic<bool> published{false};

} // namespace

const HostFunctionTable* functionTable() {
    return published.load(std::memory_order_acquire) ? &tableCopy : nullptr;
}

void setFunctionTable(const HostFunctionTable* table) {
    published.store(false, std::memory_order_release);
    if (table != nullptr) {
        tableCopy = *table;
        published.store(true, std::memory_order_release);
    } else {
        tableCopy = HostFunctionTable{};
    }
}

} // namespace Host::detail

namespace {

// Until the host has handed over its table, every entry point answers the general error.
std::int32_t guardedCheckEnvironment(API_EnvirParams* envir) {
    return Host::hasFunctionTable() ? CheckAddOnEnvironment(envir) : APIERR_GENERAL;
}

GSErrCode guardedRegisterInterface() {
    return Host::hasFunctionTable() ? RegisterAddOnInterface() : APIERR_GENERAL;
}

GSErrCode guardedInitialize() {
    return Host::hasFunctionTable() ? Initialize() : APIERR_GENERAL;
}

GSErrCode guardedFreeData() {
    return Host::hasFunctionTable() ? FreeData() : APIERR_GENERAL;
}

} // namespace

VEXA_PROTOCOL_EXPORT void GetExportedFuncAddrs(API_ExportedFuncs* funcs) {
    if (funcs == nullptr) {
        return;
    }
    funcs->protocolTag = API_ProtocolTag;
    funcs->checkEnvironment = guardedCheckEnvironment;
    funcs->registerInterface = guardedRegisterInterface;
    funcs->initialize = guardedInitialize;
    funcs->freeData = guardedFreeData;
    funcs->hostVersion = API_HostVersion;
}

VEXA_PROTOCOL_EXPORT void SetImportedFuncAddrs(const HostFunctionTable* table) {
    Host::detail::setFunctionTable(table);
}

// The two functions keep the host's function-pointer types.
static_assert(std::is_same_v<decltype(&GetExportedFuncAddrs), GetExportedFuncAddrsProc>);
static_assert(std::is_same_v<decltype(&SetImportedFuncAddrs), SetImportedFuncAddrsProc>);
