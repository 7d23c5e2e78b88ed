// The synchroniser's element step: elements are converted in parallel, and each finished node is handed
// to the renderer whole by the thread that converted it. The renderer builds one open node per thread,
// so several threads send their nodes at once; a modified element's old node is deleted and the new one
// sent under one lock, so modified elements are replaced one at a time.

#include "DirectLinker/DirectLinker.hpp"
#include "util/Boundary.hpp"
#include "util/MessageCatalogue.hpp"

#include "DirectLinker/NodeBuffer.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "common_utils/analytics.hpp"
#include "util/IndexThreads.hpp"
#include "util/Log.hpp"
#include "util/TimedSection.hpp"
#include "vexac_Exporter/MeshBodyExport.hpp"

#include "HostCalls.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <execution>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Elements converted by one task: enough to keep the scratch stores warm, few enough to share the work.
constexpr std::size_t kElementsPerChunk = 32;
// How often the element reading looks at the clock for the progress bar.
constexpr std::int32_t kElementsPerClockRead = 64;

enum class ElementResult : std::uint8_t {
    Skipped,   // invalid: not a node, so a node sent for it earlier goes
    Unchanged, // the renderer has it as it is
    Added,     // sent as a new node
    Replaced,  // its node was sent again
    Failed,    // conversion failed: left out, so it is sent again next pass
};

bool holdsNode(ElementResult result) {
    return result == ElementResult::Unchanged || result == ElementResult::Added ||
           result == ElementResult::Replaced;
}

} // namespace

void DirectLinker::SyncElements(API_ElementDBEventID mode) {
    const auto timed = util::timedSection("Sync elements");
    const renderer::RendererLibrary& library = renderer::rendererLibrary();

    const std::int32_t count = model->GetElementCount();
    if (mode == kTransferFirst || mode == kTransferFull) {
        analytics::statistics_set_mesh_number(count);
    }
    startProgressPhase(vexac::text::exportingMeshPhase, count, true);

    // Elements are read on this thread: the host is asked for progress only from here.
    std::vector<ModelerAPI::Element> elements(static_cast<std::size_t>(std::max(count, 0)));
    auto lastProgress = std::chrono::steady_clock::now();
    for (std::int32_t i = 1; i <= count; ++i) {
        model->GetElement(i, &elements[static_cast<std::size_t>(i - 1)]);
        // Reading an element takes a fraction of what reading the clock does: the clock is read every
        // kElementsPerClockRead elements.
        if (i % kElementsPerClockRead != 0 && i != count) {
            continue;
        }
        if (const auto now = std::chrono::steady_clock::now();
            now - lastProgress >= MeshUtil::kProgressInterval || i == count) {
            lastProgress = now;
            setProgressValue(i);
        }
    }

    const std::uint32_t oldGeneration = lastGeneration;
    std::vector<ElementResult> results(elements.size(), ElementResult::Skipped);
    std::vector<std::uint32_t> generations(elements.size(), 0);
    std::mutex replaceMutex; // modified elements are replaced one at a time

    // What converting an element needs, made when the chunk's first element needs converting: a pass that
    // finds nothing changed makes none.
    struct Conversion {
        explicit Conversion(const MeshUtil::MeshHandler& owner) : buffer(owner) {}
        renderlink::NodeBuffer buffer;
        MeshUtil::MeshScratch scratch;
        ModelerAPI::MeshBody body;
    };

    const auto convertChunk = [&](std::size_t chunk) {
        std::optional<Conversion> conversion;
        const std::size_t first = chunk * kElementsPerChunk;
        const std::size_t end = std::min(elements.size(), first + kElementsPerChunk);
        // The chunk's GUIDs, read once. Their look-ups go to places all over the set: the places are
        // fetched together first.
        std::array<GS::Guid, kElementsPerChunk> guids{};
        std::array<bool, kElementsPerChunk> valid{};
        for (std::size_t at = first; at < end; ++at) {
            valid[at - first] = !elements[at].IsInvalid();
            if (valid[at - first]) {
                guids[at - first] = elements[at].GetElemGuid();
                sentElements.prefetch(guids[at - first]);
            }
        }
        for (std::size_t at = first; at < end; ++at) {
            if (!valid[at - first]) {
                continue;
            }
            const ModelerAPI::Element& element = elements[at];
            const GS::Guid& guid = guids[at - first];
            const bool known = sentElements.contains(guid);
            generations[at] = element.GetGenId();
            if (known && generations[at] <= oldGeneration) {
                results[at] = ElementResult::Unchanged;
                continue;
            }
            if (!conversion) {
                conversion.emplace(*this);
            }
            renderlink::NodeBuffer& buffer = conversion->buffer;
            try {
                buffer.clear();
                const std::int32_t bodies = element.GetMeshBodyCount();
                for (std::int32_t b = 1; b <= bodies; ++b) {
                    element.GetMeshBody(b, &conversion->body);
                    MeshUtil::exportMeshBody(conversion->body, buffer, conversion->scratch);
                }
            } catch (...) {
                VEXA_LOG_CAUGHT(critical, "{} ", guid.ToUniString().ToUtf8());
                results[at] = ElementResult::Failed;
                continue;
            }
            const GS::UniString node = guid.ToUniString();
            const auto sendNode = [&] {
                library.MaxBeginNode(session, node.ToUStr(), MeshUtil::kIdentityMatrix, true);
                buffer.sendTo(*this);
                library.VexaEndNode(session);
            };
            if (known) {
                std::lock_guard lock(replaceMutex);
                library.MaxDeleteNode(session, node.ToUStr()); // a modified element is replaced whole
                sendNode();
            } else {
                sendNode();
            }
            results[at] = known ? ElementResult::Replaced : ElementResult::Added;
        }
    };

    std::vector<std::size_t> chunks((elements.size() + kElementsPerChunk - 1) / kElementsPerChunk);
    std::iota(chunks.begin(), chunks.end(), std::size_t{0});
#if VEXA_OWN_ELEMENT_THREADS
    // The standard parallel algorithms run on the calling thread here (see util/IndexThreads.hpp): the
    // add-on's own threads, at least two, build the nodes instead.
    if (elements.size() >= 2) {
        util::forEachIndexOnThreads(chunks.size(), std::max(2u, std::thread::hardware_concurrency()),
                                    [&](std::size_t i) { convertChunk(chunks[i]); });
    } else {
        std::for_each(chunks.begin(), chunks.end(), convertChunk);
    }
#else
    if (std::thread::hardware_concurrency() > 1 && elements.size() >= 2) {
        std::for_each(std::execution::par, chunks.begin(), chunks.end(), convertChunk);
    } else {
        std::for_each(chunks.begin(), chunks.end(), convertChunk);
    }
#endif

    std::uint32_t newGeneration = lastGeneration;
    std::size_t keptNodes = 0; // elements the renderer held before and holds now
    std::size_t heldNodes = 0; // elements the renderer holds now
    bool added = false;
    for (std::size_t at = 0; at < elements.size(); ++at) {
        if (holdsNode(results[at])) {
            newGeneration = std::max(newGeneration, generations[at]);
            keptNodes += results[at] != ElementResult::Added ? 1 : 0;
            ++heldNodes;
            added = added || results[at] == ElementResult::Added;
        }
    }

    // The host's element GUIDs are unique, so when no node was added and every node held before is
    // still held, the renderer's set of nodes is the one it had: nothing is deleted, nothing rebuilt.
    std::vector<GS::Guid> gone;
    if (added || keptNodes != sentElements.size()) {
        GuidSet newSet;
        newSet.reserve(heldNodes);
        for (std::size_t at = 0; at < elements.size(); ++at) {
            if (holdsNode(results[at])) {
                newSet.insert(elements[at].GetElemGuid());
            }
        }
        sentElements.forEach([&](const GS::Guid& guid) {
            if (!newSet.contains(guid)) {
                gone.push_back(guid);
            }
        });
        std::sort(gone.begin(), gone.end()); // deleted in a stable order
        sentElements = std::move(newSet);
    }
    if (!gone.empty()) {
        startProgressPhase(vexac::text::deleteElementsPhase, static_cast<std::int32_t>(gone.size()), true);
        std::int32_t position = 0;
        for (const GS::Guid& guid : gone) {
            setProgressValue(++position);
            library.MaxDeleteNode(session, guid.ToUniString().ToUStr());
        }
    }

    lastGeneration = newGeneration;
    library.VexaSendProcessed(session);
}
