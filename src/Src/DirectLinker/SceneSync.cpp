#include "DirectLinker/SceneSync.hpp"
#include "util/Boundary.hpp"

#include "DirectLinker/HostQueries.hpp"
#include "DirectLinker/TransferMode.hpp"
#include "DirectLinker/renderer_start.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "ui/PaletteRefresh.hpp"
#include "util/Log.hpp"
#include "util/ScopeAction.hpp"
#include "vexac_Exporter/Cancel.hpp"

#include "HostCalls.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace renderlink {

namespace {

// Main thread only: passes run there.
std::unique_ptr<DirectLinker> linker;
bool passRunning = false;
bool livePassWanted = false;                     // a live change arrived while a pass ran
std::vector<std::function<void()>> deferredWork; // entries that arrived while a pass ran
std::vector<std::function<void()>> unloadWork;   // the module's unloading, done as the pass ends
PassHooks hooks;

// The end of a pass (or of work that held its guard): what waited for it is done or posted, in the
// order it arrived, before the live pass the changes that arrived meanwhile still want. A pass changes
// what the palette shows; the export does not.
void finishPass(bool refreshPalette) {
    passRunning = false;
    for (std::function<void()>& work : std::exchange(unloadWork, {})) {
        work();
    }
    if (refreshPalette) {
        ui::RefreshPaletteStates();
    }
    for (std::function<void()>& work : std::exchange(deferredWork, {})) {
        if (Host::postToMainThread(std::move(work)) != NoError) {
            VEXA_LOG_WARN("The host did not take work that waited for the transfer.");
        }
    }
    if (livePassWanted) {
        livePassWanted = false;
        if (hooks.livePassWanted != nullptr) {
            hooks.livePassWanted();
        }
    }
}

} // namespace

void setPassHooks(PassHooks installed) {
    hooks = installed;
}

renderer::Session currentSession() {
    return linker ? linker->GetSession() : 0;
}

void discardLinker() {
    if (linker) {
        linker->CloseSession();
        linker.reset();
    }
}

TransferGuard::TransferGuard() : owner(!passRunning) {
    passRunning = true;
}

TransferGuard::~TransferGuard() {
    if (owner) {
        finishPass(false);
    }
}

bool deferUntilPassEnds(std::function<void()> work) {
    if (!passRunning) {
        return false;
    }
    deferredWork.push_back(std::move(work));
    return true;
}

void whenPassEndsBeforeUnload(std::function<void()> work) {
    if (!passRunning) {
        work();
        return;
    }
    deferredWork.clear();
    livePassWanted = false;
    unloadWork.push_back(std::move(work));
}

} // namespace renderlink

GSErrCode runSceneSync(API_ElementDBEventID mode, const API_Guid& /*guid*/) {
    using namespace renderlink;
    if (passRunning) {
        // Reached from inside a pass (a modal message's event loop): never re-entered.
        VEXA_LOG_INFO("A transfer (mode {}) arrived while another runs; declined.", mode);
        livePassWanted = livePassWanted || mode == kTransferLive;
        return NoError;
    }
    passRunning = true;
    const util::ScopeAction endPass([] { finishPass(true); });

    if (!isRendererRunningQuietly()) {
        ui::ShowMessage(vexac::msg::rendererInactive);
        return NoError;
    }
    if (!vexac::IsIn3DWindow(true, mode)) {
        return NoError;
    }
    Modeler::SightPtr sight;
    if (Host::getCurrentSight(&sight) != NoError || sight == nullptr) {
        return NoError;
    }

    ModelerAPI::Model model;
    {
        std::unique_ptr<Modeler::IAttributeReader> reader;
        Host::getAttributeReader(&reader);
        if (EXPGetModel(*sight, &model, reader.get()) != NoError || model.Snapshot() == nullptr) {
            // Without a model every node would count as gone: keep the renderer's copy as it is.
            VEXA_LOG_ERROR("The host gave no 3D model; the transfer (mode {}) is declined.", mode);
            return NoError;
        }
    }

    const std::string version = rendererVersionText();
    analytics::timer_start(nullptr);
    try {
        std::string operation = "sync";
        if (linker) {
            linker->SetModel(&model);
        } else {
            linker = std::make_unique<DirectLinker>(&model);
            operation = "first_sync";
        }
        // The model lives only for this pass.
        const util::ScopeAction forgetModel([] {
            if (linker) {
                linker->SetModel(nullptr);
            }
        });
        const PassOutcome outcome = linker->SyncScene(mode);
        if (outcome == PassOutcome::SessionLost) {
            // The menu and the palette show the link reset before the message tells why.
            if (hooks.sessionLost != nullptr) {
                hooks.sessionLost();
            }
            ui::RefreshPaletteStates();
            showConnectionMessage(renderer::kLinkSessionLost);
        }
        analytics::track("S_start", {{"duration", std::to_string(analytics::timer_elapsed_ms(nullptr))},
                                     {"vexa_version", version},
                                     {"operation", operation}});
        ui::RefreshPaletteEnabling();
        return NoError;
    } catch (const WRL::Cancel&) {
        VEXA_LOG_INFO("The transfer was cancelled.");
        return APIERR_CANCEL;
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "");
    }
    return APIERR_GENERAL;
}
