// The Export command: the user picks a .vxa file in the host's save dialog and gets the scene package of
// the 3D window's model there.

#include "util/Boundary.hpp"
#include "util/MessageCatalogue.hpp"
#include "vexac/Commands.hpp"

#include "DirectLinker/SceneSync.hpp"
#include "common_utils/analytics.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/platform.hpp"
#include "vexac/CommandState.hpp"
#include "vexac_Exporter/Cancel.hpp"
#include "vexac_Exporter/MAExporter.hpp"
#include "vexac_Exporter/ScenePackage.hpp"

#include "DG.hpp"
#include "FTM.hpp"
#include "HostCalls.hpp"
#include "IO.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

namespace vexac::commands {

namespace {

// The host's file type of packages, registered by the add-on the first time it is needed.
FTM::TypeID packageFileType() {
    const FTM::FileType type{"Vexa scene package", "vxa", ""};
    const FTM::TypeID found = FTM::FileTypeManager::SearchForType(type);
    if (found.IsValid()) {
        return found;
    }
    static FTM::FileTypeManager manager("VXA files");
    return manager.AddType(type, FTM::RootGroup());
}

// The file the user chose in the save dialog, or nothing when the dialog was cancelled.
std::optional<IO::Location> choosePackageFile() {
    DG::FileDialog dialog(DG::FileDialog::Save);
    dialog.SetTitle(vexac::text::exportFileDialogTitle);
    dialog.AddFilter(packageFileType());
    if (!dialog.Invoke()) {
        return std::nullopt;
    }
    return dialog.GetSelectedFile();
}

// A name the user could not have meant: empty, or beginning with "." (".vxa" alone, a hidden file).
bool isUsableFileName(const IO::Location& file) {
    IO::Name name;
    if (file.GetLastLocalName(&name) != NoError || name.IsEmpty() || !file.ToFsPath().has_filename()) {
        return false;
    }
    return name.ToString().ToU16String().front() != u'.';
}

// The folder that will hold the package.
std::filesystem::path targetFolder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace

GSErrCode exportPackage(const API_MenuParams& params) {
    // The export reads the model and drives the renderer's export session in its own progress window;
    // a command or an edit delivered from a dialog's or that window's event loop waits for its end, as
    // during a pass.
    const renderlink::TransferGuard exporting;
    if (params.menuItemRef.itemIndex != cmd::ItemIndex || !IsIn3DWindow(true)) {
        return NoError;
    }
    Modeler::SightPtr sight; // held until the export is done
    if (Host::getCurrentSight(&sight) != NoError || sight == nullptr) {
        return NoError;
    }
    const std::optional<IO::Location> file = choosePackageFile();
    if (!file) {
        return NoError;
    }
    if (!isUsableFileName(*file)) {
        ui::ShowMessage(vexac::msg::emptyFileName);
        return NoError;
    }
    // The path stays in the host's Unicode form; the access test is on the folder that receives it.
    const std::filesystem::path target = file->ToFsPath();
    if (!platform::canReadAndWrite(targetFolder(target))) {
        ui::ShowMessage(vexac::msg::exportFolderDenied);
        return NoError;
    }

    try {
        ModelerAPI::Model model;
        {
            std::unique_ptr<Modeler::IAttributeReader> reader;
            Host::getAttributeReader(&reader);
            if (EXPGetModel(*sight, &model, reader.get()) != NoError || model.Snapshot() == nullptr) {
                // An empty package would look like a successful export of nothing.
                VEXA_LOG_ERROR("The host gave no 3D model; nothing is exported.");
                ui::ShowMessage(vexac::msg::exportFailed);
                return APIERR_GENERAL;
            }
        }
        WRL::MAExporter exporter(model);
        switch (WRL::exportScenePackage(exporter, target)) {
        case WRL::PackageOutcome::Completed:
            break;
        case WRL::PackageOutcome::Cancelled:
            return NoError;
        case WRL::PackageOutcome::Failed:
            ui::ShowMessage(vexac::msg::exportFailed);
            return APIERR_GENERAL;
        }
    } catch (const WRL::Cancel&) {
        return APIERR_CANCEL;
    } catch (...) {
        VEXA_LOG_CAUGHT(err, "Export: ");
        return APIERR_GENERAL;
        return APIERR_GENERAL;
    }
    ui::ShowHostAlert(vexac::msg::exportSucceeded);
    analytics::track_ga("P_ac_export_vxa");
    return NoError;
}

} // namespace vexac::commands
