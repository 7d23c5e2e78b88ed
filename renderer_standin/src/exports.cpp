// The exported C entry points: each hands over to the process-wide stand-in.
#include "VexaPluginApi.hpp"

#include <string>
#include <type_traits>

#include "Standin.hpp"

namespace {

// Called inside the lambdas handed to shielded, so an exception thrown while instance() is being
// fetched is caught like one from the call itself.
standin::Standin& renderer() {
    return standin::Standin::instance();
}

// Nothing may unwind into the caller, which is C code as far as the library knows.
// A failed status call answers -1, which no caller takes for success.
template <class Call> auto shielded(Call&& call) noexcept -> decltype(call()) {
    using Result = decltype(call());
    // The function is noexcept, so an exception that got past this try would end the process
    // through std::terminate.
    try {
        return call();
    } catch (...) {
        // The match is on the exact type the lambda returns: a bool call answers false and a const
        // char* call a null pointer through the branch below, while a void call just returns.
        if constexpr (std::is_same_v<Result, std::int32_t>) {
            return -1;
        } else if constexpr (!std::is_void_v<Result>) {
            return Result{};
        }
    }
}

// A renderer entry point: the configured call delay first (tests provoke overlapping calls with it).
template <class Call> auto entryPoint(Call&& call) noexcept -> decltype(call()) {
    return shielded([&] {
        // The pause runs inside the shield: if it throws, the call behind it is not made and the
        // caller gets the failure answer.
        renderer().pauseBeforeCall();
        return call();
    });
}

// The text lives in one string per thread, shared by all the exports that return JSON. A returned
// pointer therefore holds only until the same thread asks for another JSON text or ends: fetching
// the state after the journal invalidates the journal's pointer. Calls on other threads do not
// disturb it.
const char* keepForCaller(std::string text) {
    thread_local std::string held;
    held = std::move(text);
    return held.c_str();
}

} // namespace

extern "C" {

std::int32_t GetVexaRenderStatus(std::int32_t* /*scratch: never read or written*/) {
    return entryPoint([&] { return renderer().getRenderStatus(); });
}
void VexaGetRenderVersion(char16_t* buffer, std::int32_t capacity) {
    entryPoint([&] { renderer().getRenderVersion(buffer, capacity); });
}
bool SetVexaRenderPath(const char16_t* folder) {
    return entryPoint([&] { return renderer().setRenderPath(folder); });
}
std::int32_t StartLinkVexaRender(const char16_t* projectFile) {
    return entryPoint([&] { return renderer().startLink(projectFile); });
}
void SetSyncMode(const std::int32_t* mode) {
    entryPoint([&] { renderer().setSyncMode(mode); });
}
std::int32_t VexaInitMeshSyncClient(const char* address, std::int32_t port, std::int32_t timeoutMs,
                                    const char* dccName) {
    return entryPoint([&] { return renderer().initMeshSyncClient(address, port, timeoutMs, dccName); });
}
void VexaGetCid(char* buffer, std::int32_t capacity) {
    entryPoint([&] { renderer().getClientId(buffer, capacity); });
}
void VexaGetLogDir(char16_t* buffer, std::int32_t capacity) {
    entryPoint([&] { renderer().getLogDir(buffer, capacity); });
}

std::uint64_t CreateSession() {
    return entryPoint([&] { return renderer().createSession(); });
}
void DestroySession(std::uint64_t session) {
    entryPoint([&] { renderer().destroySession(session); });
}
void DisConnect(std::uint64_t session) {
    entryPoint([&] { renderer().disconnect(session); });
}
void VexaSetSceneSettings(std::uint64_t session, float unitScale, std::int32_t upAxis, std::int32_t flags) {
    entryPoint([&] { renderer().setSceneSettings(session, unitScale, upAxis, flags); });
}
void SetGenMatInstances(std::uint64_t session, bool enable) {
    entryPoint([&] { renderer().setGenMatInstances(session, enable); });
}
void SetModelFilePath(std::uint64_t session, const char16_t* projectFile) {
    entryPoint([&] { renderer().setModelFilePath(session, projectFile); });
}
// Status 0 marks the session connected, 8 marks it connected and updating, and other statuses
// leave both flags as they were. An exception answers -1 by way of shielded.
std::int32_t VexaProcessedSyncConnect(std::uint64_t session) {
    return entryPoint([&] { return renderer().processedSyncConnect(session); });
}
// After a connect that answered 8 this call also ends the connection; after one that answered 0
// the session stays connected until DisConnect.
void VexaSendProcessed(std::uint64_t session) {
    entryPoint([&] { renderer().sendProcessed(session); });
}

// A name already held has its XML replaced but keeps its place in the arrival order. XML that
// fails to parse is still stored, with the error noted in the call's record.
void AddMaterial(std::uint64_t session, const char16_t* name, const char16_t* xml) {
    entryPoint([&] { renderer().addMaterial(session, name, xml); });
}
// The null id keeps the id out of the call's record, unlike VexaBeginNode. A null matrix stands
// for identity.
void MaxBeginNode(std::uint64_t session, const char16_t* node, const float* matrix, bool visible) {
    entryPoint([&] { renderer().beginNode("MaxBeginNode", session, node, matrix, nullptr, visible); });
}
// The triangles go to the node opened by the calling thread, so begin, triangles and end of one
// node must come from the same thread. A count of zero or less, or null positions, adds nothing.
void MaxAddTriangles(std::uint64_t session, const char16_t* material, std::int32_t triangleCount,
                     const float* positions, const float* normals, const float* uvs,
                     std::int32_t uvComponents) {
    entryPoint([&] {
        renderer().addTriangles(session, material, triangleCount, positions, normals, uvs, uvComponents);
    });
}
// Closes the calling thread's open node and stores it under its name, replacing a node already
// held under that name.
void VexaEndNode(std::uint64_t session) {
    entryPoint([&] { renderer().endNode(session); });
}
void VexaBeginNode(std::uint64_t session, const char16_t* name, const float* matrix, const char16_t* id,
                   bool visible) {
    entryPoint([&] { renderer().beginNode("VexaBeginNode", session, name, matrix, id, visible); });
}
void MaxDeleteNode(std::uint64_t session, const char16_t* node) {
    entryPoint([&] { renderer().deleteNode(session, node); });
}
// A pose that is not null must point to at least nine floats; null is kept as nine zeros.
void SendCameraTransformFov(std::uint64_t session, const float* pose, float fov) {
    entryPoint([&] { renderer().sendCamera(session, pose, fov); });
}
// Scenes are matched by id: a repeated id overwrites the held scene, marks it unsent again and is
// listed once in the next batch.
void AddScene(std::uint64_t session, const char16_t* id, const char16_t* name, const float* pose, float fov) {
    entryPoint([&] { renderer().addScene(session, id, name, pose, fov); });
}
// Marks every held scene as sent, but the batch has only the ids added since the last send. Add A
// and B and send, then add A again and send: the second call records 2 scenes and a batch of 1.
void SendScenes(std::uint64_t session, const char16_t* projectFile) {
    entryPoint([&] { renderer().sendScenes(session, projectFile); });
}
void SendLightsDataXml(std::uint64_t session, const char16_t* projectFile, const char16_t* xml) {
    entryPoint([&] { renderer().sendLights(session, projectFile, xml); });
}
void ExportStart(std::uint64_t session) {
    entryPoint([&] { renderer().setExportMode("ExportStart", session, true); });
}
// Nothing is returned, so the caller cannot see whether saving worked; the result and any error
// text, such as that for a null or empty path, go into the call's record.
void SaveToFile(std::uint64_t session, const char16_t* path) {
    entryPoint([&] { renderer().saveToFile(session, path); });
}
void ExportEnd(std::uint64_t session) {
    entryPoint([&] { renderer().setExportMode("ExportEnd", session, false); });
}

// The VexaStandin_ calls use shielded directly, so the configured delay does not hold them up. A
// null pointer means that building the text threw.
const char* VexaStandin_JournalJson() {
    return shielded([] { return keepForCaller(renderer().journalJson()); });
}
const char* VexaStandin_SessionJson(std::uint64_t session) {
    return shielded([&] { return keepForCaller(renderer().sessionJson(session)); });
}
const char* VexaStandin_StateJson() {
    return shielded([] { return keepForCaller(renderer().stateJson()); });
}
void VexaStandin_Reset() {
    shielded([&] { renderer().reset(); });
}
void VexaStandin_ReloadConfig() {
    shielded([&] { renderer().reloadConfig(); });
}
bool VexaStandin_SetConfigJson(const char* json) {
    return shielded([&] { return renderer().setConfigJson(json); });
}
// The same numbering is stored with each node as its builder thread, so a caller can match its own
// threads to the nodes they built.
std::int32_t VexaStandin_ThreadNumber() {
    return shielded([] { return standin::callingThreadNumber(); });
}
const char* VexaStandin_PassesJson() {
    return shielded([] { return keepForCaller(renderer().passesJson()); });
}
const char* VexaStandin_FaultsJson() {
    return shielded([] { return keepForCaller(renderer().faultsJson()); });
}
const char* VexaStandin_PreviewJson() {
    return shielded([] { return keepForCaller(renderer().previewJson()); });
}
}
