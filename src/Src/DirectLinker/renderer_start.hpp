#pragma once
// Before anything is sent the renderer must be installed, running and new enough, and its mesh-sync
// client started for the open project.

#include <optional>
#include <string>
#include <string_view>

namespace renderlink {

struct RendererVersion {
    int major = 0;
    int minor = 0;
};

// "major[.minor[...]]": leading blanks skipped, an optional sign, digits up to the first non-digit; a
// missing minor counts as 0. nullopt when the text does not begin with a number (an empty text from a
// renderer that is gone, for example). Never throws.
std::optional<RendererVersion> parseRendererVersion(std::string_view text);

// Versions 2.7 and later. A text that is not a version is not supported.
bool IsRendererVersionSupported(std::string_view versionText);

// The renderer's version text (UTF-8), read into a zeroed buffer of 33 characters.
std::string rendererVersionText();

// True when the renderer reports that it runs (renderer::kStatusRunning); otherwise tells the user "Vexa
// Render has not been started." and answers false.
bool IsRendererRunning();
// The same test without a message.
bool isRendererRunningQuietly();

// Starts the renderer for the project file and its mesh-sync client. True when the client is ready, or
// when the recovery of the installation folder started the renderer. Every failure is told once, in the
// "Vexa Start Error" message.
bool startRendererLink(const std::u16string& projectFile);

// The message for a mesh-sync client or connection status that has no text of its own.
std::string unknownErrorText();

} // namespace renderlink
