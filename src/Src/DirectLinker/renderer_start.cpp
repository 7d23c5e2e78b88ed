/*
 * Starts the renderer for a project and turns a failed start into one message for the user.
 * startRendererLink sets the sync mode, asks for the start and then starts the mesh-sync client,
 * whose status alone picks the outcome. The status for an unknown folder takes a detour through
 * recoverInstallationFolder, which can still make the start succeed. The version and running
 * checks are separate questions to the same library table, and they change nothing in the link.
 */
#include "DirectLinker/renderer_start.hpp"
#include "util/MessageCatalogue.hpp"
#include "util/PathText.hpp"

#include "DirectLinker/installation_file.hpp"
#include "common_utils/services.hpp"
#include "renderer/RendererLibrary.hpp"
#include "ui/Install_Dialog.hpp"
#include "ui/Messages.hpp"
#include "util/Log.hpp"
#include "util/ResourceIds.hpp"
#include "util/platform.hpp"

#include <array>
#include <cctype>
#include <limits>

namespace renderlink {

namespace {

constexpr const char* kMeshSyncAddress = "127.0.0.1";
constexpr std::int32_t kMeshSyncPort = 12121;
constexpr std::int32_t kMeshSyncTimeoutMs = 300000;
constexpr const char* kDccName = "Archicad";

// The leading integer of `text` as the C library reads it; nullopt without digits. Saturates instead
// of overflowing.
std::optional<int> leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A sign without a digit after it, as in "-" or "+x", is no number.
    if (i == text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
        // Clamping after each digit keeps the next step small enough for long long. "2147483648"
        // reaches 214748364, then 2147483648, and is held at 2147483647; further digits leave it
        // there. The lowest result is therefore -2147483647.
        value = std::min<long long>(value * 10 + (text[i] - '0'), std::numeric_limits<int>::max());
    }
    return static_cast<int>(negative ? -value : value);
}

// kLinkRendererFolderUnknown: the renderer is installed somewhere the library does not know. The folder
// remembered in the installation file is tried first; otherwise the user is asked for it (and it is
// remembered), and this start still fails.
bool recoverInstallationFolder(const std::u16string& projectFile, std::string_view* message) {
    const std::filesystem::path file = installationFilePath();
    const std::optional<std::u16string> remembered = readInstallationFolder(file);
    // An empty remembered text is not this case: it goes on to the library below and, if that
    // fails, to the dialog.
    if (!remembered) {
        *message = vexac::msg::installNewestText;
        return false;
    }
    const renderer::RendererLibrary& library = renderer::rendererLibrary();
    // The start is asked for again only if the library accepts the folder. Success here returns
    // straight to startRendererLink, which does not start the mesh-sync client a second time.
    if (library.SetVexaRenderPath(remembered->c_str()) &&
        library.StartLinkVexaRender(projectFile.c_str()) == renderer::kStartLinkStarted) {
        return true;
    }
    ui::Install_Dialog dialog(vexac::dlg::SetVexaPath);
    dialog.SetTitle(vexac::text::rendererPathTitle);
    if (dialog.IsValid() && dialog.Invoke()) {
        // A cancelled dialog writes nothing. A chosen folder is not tried now; the next start that
        // ends up in this recovery reads it from the file.
        if (!writeInstallationFolder(file, dialog.GetChosenFolder())) {
            VEXA_LOG_WARN("The renderer folder could not be stored in {}.", util::utf8Path(file));
        }
    }
    *message = vexac::msg::disconnectedText;
    return false;
}

} // namespace

std::optional<RendererVersion> parseRendererVersion(std::string_view text) {
    const std::size_t firstDot = text.find('.');
    // Without a dot, firstDot is npos and substr takes the whole text.
    const std::optional<int> major = leadingInteger(text.substr(0, firstDot));
    if (!major) {
        return std::nullopt;
    }
    RendererVersion version{*major, 0};
    if (firstDot != std::string_view::npos) {
        std::string_view rest = text.substr(firstDot + 1);
        // Only the part up to the second dot counts: "2.7.1" leaves "7.1", then "7", which gives 2
        // and 7. A minor without digits, as in "2.x", becomes 0.
        rest = rest.substr(0, rest.find('.'));
        version.minor = leadingInteger(rest).value_or(0);
    }
    return version;
}

bool IsRendererVersionSupported(std::string_view versionText) {
    const std::optional<RendererVersion> version = parseRendererVersion(versionText);
    // The parts are compared as whole numbers, not as a decimal fraction: 2.6 fails, while 2.7,
    // 2.10 and 3.0 pass.
    return version && (version->major > 2 || (version->major == 2 && version->minor > 6));
}

std::string rendererVersionText() {
    std::array<char16_t, 33> buffer{};
    renderer::rendererLibrary().VexaGetRenderVersion(buffer.data(), static_cast<std::int32_t>(buffer.size()));
    // Ends the text inside the buffer even if the library filled all 33 places, so at most 32
    // characters are converted.
    buffer.back() = u'\0';
    return platform::utf16ToUtf8(buffer.data());
}

bool isRendererRunningQuietly() {
    std::int32_t scratch = 0;
    return renderer::rendererLibrary().GetVexaRenderStatus(&scratch) == renderer::kStatusRunning;
}

bool IsRendererRunning() {
    if (isRendererRunningQuietly()) {
        return true;
    }
    ui::ShowMessage(vexac::msg::rendererInactive);
    return false;
}

std::string unknownErrorText() {
    // The support address is a setting of the services file, like the services' own addresses.
    return vexac::msg::unknownErrorText(services::load().supportEmail);
}

bool startRendererLink(const std::u16string& projectFile) {
    const renderer::RendererLibrary& library = renderer::rendererLibrary();
    const std::int32_t syncMode = 1;
    library.SetSyncMode(&syncMode);
    // The answer is not looked at, as the client's status below decides.
    library.StartLinkVexaRender(projectFile.c_str());
    const std::int32_t status =
        library.VexaInitMeshSyncClient(kMeshSyncAddress, kMeshSyncPort, kMeshSyncTimeoutMs, kDccName);

    std::string_view message;
    // `message` is only a view, so the built text needs an owner that outlives the switch and
    // lasts until the message is shown.
    std::string unknown;
    switch (status) {
    case renderer::kLinkReady:
        return true;
    case renderer::kLinkRendererOutdated:
        message = vexac::msg::installNewestText;
        break;
    case renderer::kLinkRendering2:
    case renderer::kLinkRendering4:
    case renderer::kLinkRendering5:
    case renderer::kLinkSessionLost:
        message = vexac::msg::disconnectedText;
        break;
    case renderer::kLinkRendererFolderUnknown:
        // On failure the recovery has already set `message`, so the common ending below shows it.
        if (recoverInstallationFolder(projectFile, &message)) {
            return true;
        }
        break;
    case renderer::kLinkUpdating:
        message = vexac::msg::updatingText;
        break;
    default:
        unknown = unknownErrorText();
        message = unknown;
        break;
    }
    VEXA_LOG_WARN("The renderer could not be started: status {}.", status);
    ui::ShowMessage(vexac::dlg::ConnectError, GS::UniString(vexac::msg::startErrorTitle),
                    GS::UniString(message));
    return false;
}

} // namespace renderlink
