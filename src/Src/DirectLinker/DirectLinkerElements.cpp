// The synchroniser's element step: elements are converted in parallel, and each finished node is handed
// to the renderer whole, under one lock, so the renderer builds one node at a time.

#include "DirectLinker/DirectLinker.hpp"

#include "DirectLinker/NodeBuffer.hpp"
#include "common_utils/analytics.hpp"
#include "util/Log.hpp"
#include "util/TimedSection.hpp"
#include "vexac_Exporter/MeshBodyExport.hpp"

#include "HostCalls.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <execution>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Nodes carry the identity transform: the triangles are in world coordinates already.
constexpr float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Elements converted by one task: enough to keep the scratch stores warm, few enough to share the work.
constexpr std::size_t kElementsPerChunk = 32;

// The host's progress window is asked at most this often while elements are loaded.
constexpr std::chrono::milliseconds kProgressInterval{67};

enum class ElementResult : std::uint8_t {
    Skipped,   // invalid: not a node, so a node sent for it earlier goes
    Unchanged, // the renderer has it as it is
    Sent,      // sent as a new or replaced node
    Failed,    // conversion failed: left out, so it is sent again next pass
};

} // namespace

void DirectLinker::SyncElements(API_ElementDBEventID mode) {
    const auto timed = util::timedSection("Sync elements");
    const renderer::RendererLibrary& library = renderer::rendererLibrary();

    const std::int32_t count = model->GetElementCount();
    if (mode == kTransferFirst || mode == kTransferFull) {
        analytics::statistics_set_mesh_number(count);
    }
    startProgressPhase("Exporting Mesh...", count, true);

    // Elements are read on this thread: the host is asked for progress only from here.
    std::vector<ModelerAPI::Element> elements(static_cast<std::size_t>(std::max(count, 0)));
    auto lastProgress = std::chrono::steady_clock::now();
    for (std::int32_t i = 1; i <= count; ++i) {
        model->GetElement(i, &elements[static_cast<std::size_t>(i - 1)]);
        if (const auto now = std::chrono::steady_clock::now();
            now - lastProgress >= kProgressInterval || i == count) {
            lastProgress = now;
            setProgressValue(i);
        }
    }

    const std::uint32_t oldGeneration = lastGeneration;
    std::vector<ElementResult> results(elements.size(), ElementResult::Skipped);
    std::mutex rendererMutex; // one node at a time goes to the renderer

    const auto convertChunk = [&](std::size_t chunk) {
        renderlink::NodeBuffer buffer(*this);
        MeshUtil::MeshScratch scratch;
        ModelerAPI::MeshBody body;
        const std::size_t end = std::min(elements.size(), (chunk + 1) * kElementsPerChunk);
        for (std::size_t at = chunk * kElementsPerChunk; at < end; ++at) {
            const ModelerAPI::Element& element = elements[at];
            if (element.IsInvalid()) {
                continue;
            }
            const GS::Guid guid = element.GetElemGuid();
            const bool known = sentElements.contains(guid);
            if (known && element.GetGenId() <= oldGeneration) {
                results[at] = ElementResult::Unchanged;
                continue;
            }
            try {
                buffer.clear();
                const std::int32_t bodies = element.GetMeshBodyCount();
                for (std::int32_t b = 1; b <= bodies; ++b) {
                    element.GetMeshBody(b, &body);
                    MeshUtil::exportMeshBody(body, buffer, scratch);
                }
            } catch (const GS::GSException& e) {
                VEXA_LOG_CRITICAL("{} {} {}", guid.ToUniString().ToUtf8(), e.what(), e.GetMessage());
                results[at] = ElementResult::Failed;
                continue;
            } catch (const std::exception& e) {
                VEXA_LOG_CRITICAL("{} {}", guid.ToUniString().ToUtf8(), e.what());
                results[at] = ElementResult::Failed;
                continue;
            } catch (...) {
                VEXA_LOG_CRITICAL("{} Unkown exception.", guid.ToUniString().ToUtf8());
                results[at] = ElementResult::Failed;
                continue;
            }
            const GS::UniString node = guid.ToUniString();
            std::lock_guard lock(rendererMutex);
            if (known) {
                library.MaxDeleteNode(session, node.ToUStr()); // a modified element is replaced whole
            }
            library.MaxBeginNode(session, node.ToUStr(), kIdentityMatrix, true);
            buffer.sendTo(*this);
            library.VexaEndNode(session);
            results[at] = ElementResult::Sent;
        }
    };

    std::vector<std::size_t> chunks((elements.size() + kElementsPerChunk - 1) / kElementsPerChunk);
    std::iota(chunks.begin(), chunks.end(), std::size_t{0});
    if (std::thread::hardware_concurrency() > 1 && elements.size() >= 2) {
        std::for_each(std::execution::par, chunks.begin(), chunks.end(), convertChunk);
    } else {
        std::for_each(chunks.begin(), chunks.end(), convertChunk);
    }

    std::set<GS::Guid> newSet;
    std::uint32_t newGeneration = lastGeneration;
    for (std::size_t at = 0; at < elements.size(); ++at) {
        if (results[at] == ElementResult::Unchanged || results[at] == ElementResult::Sent) {
            newSet.insert(elements[at].GetElemGuid());
            newGeneration = std::max(newGeneration, elements[at].GetGenId());
        }
    }

    std::vector<GS::Guid> gone;
    std::set_difference(sentElements.begin(), sentElements.end(), newSet.begin(), newSet.end(),
                        std::back_inserter(gone));
    if (!gone.empty()) {
        startProgressPhase("delete elements", static_cast<std::int32_t>(gone.size()), true);
        std::int32_t position = 0;
        for (const GS::Guid& guid : gone) {
            setProgressValue(++position);
            library.MaxDeleteNode(session, guid.ToUniString().ToUStr());
        }
    }

    sentElements = std::move(newSet);
    lastGeneration = newGeneration;
    library.VexaSendProcessed(session);
}
