// The package exporter's element traversal.

#include "util/Boundary.hpp"
#include "util/MessageCatalogue.hpp"
#include "vexac_Exporter/MAExporter.hpp"

#include "util/Log.hpp"
#include "util/TimedSection.hpp"
#include "vexac_Exporter/MeshBodyExport.hpp"

#include "HostCalls.hpp"

#include <chrono>
#include <exception>

namespace WRL {

namespace {

// Closes a node left open by a failure. A renderer that fails again here has nothing more to tell.
void closeFailedNode(renderer::Session session) {
    try {
        renderer::rendererLibrary().VexaEndNode(session);
    } catch (...) {
    }
}

} // namespace

void MAExporter::exportElements() {
    const auto timed = util::timedSection("Export elements");
    const renderer::RendererLibrary& library = renderer::rendererLibrary();

    const std::int32_t elementCount = model.GetElementCount();
    startProgressPhase(vexac::text::exportingMeshPhase, elementCount, true);
    setProgressValue(1);
    auto lastProgress = std::chrono::steady_clock::now();

    ModelerAPI::Element element;
    ModelerAPI::MeshBody meshBody;
    MeshUtil::MeshScratch scratch; // reused by every body of the traversal
    for (std::int32_t i = 1; i <= elementCount; ++i) {
        bool nodeOpen = false;
        try {
            model.GetElement(i, &element);
            if (element.IsInvalid()) {
                continue; // neither a node nor a progress update
            }
            const std::int32_t bodyCount = element.GetMeshBodyCount();
            const GS::UniString guidText = element.GetElemGuid().ToUniString();
            library.VexaBeginNode(session, guidText.ToUStr(), MeshUtil::kIdentityMatrix, guidText.ToUStr(),
                                  true);
            nodeOpen = true;
            for (std::int32_t b = 1; b <= bodyCount; ++b) {
                element.GetMeshBody(b, &meshBody);
                MeshUtil::exportMeshBody(meshBody, *this, scratch);
            }
            nodeOpen = false;
            library.VexaEndNode(session);
        } catch (...) {
            VEXA_LOG_CAUGHT(critical, "");
        }
        // A failed element still ends its node, so the next element does not land inside it.
        if (nodeOpen) {
            closeFailedNode(session);
        }

        const auto now = std::chrono::steady_clock::now();
        if (now - lastProgress >= MeshUtil::kProgressInterval) {
            lastProgress = now;
            setProgressValue(i);
            if (isProgressCanceled() == APIERR_CANCEL) {
                break;
            }
        }
    }
}

} // namespace WRL
