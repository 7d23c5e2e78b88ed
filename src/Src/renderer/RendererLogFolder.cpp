#include "renderer/RendererLogFolder.hpp"

#include <array>
#include <string>

namespace renderer {

util::LogFolder logFolder(const RendererLibrary& library) {
    if (library.pVexaGetLogDir == nullptr) {
        return {util::fallbackLogFolder(), false};
    }
    std::array<char16_t, kLogDirBufferLength> buffer{};
    library.VexaGetLogDir(buffer.data(), kLogDirBufferLength);
    buffer.back() = u'\0'; // a library that fills the whole buffer still yields a terminated text
    return {std::filesystem::path(std::u16string(buffer.data())), true};
}

util::LogFolder rendererLogFolder() {
    return logFolder(rendererLibrary());
}

} // namespace renderer
