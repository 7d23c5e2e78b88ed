#include "vexac_Exporter/TextureExport.hpp"

#include "common_utils/analytics.hpp"

#include "FTM.hpp"
#include "GX.hpp"
#include "IO.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

namespace MeshUtil {

namespace {

constexpr double pixMapResolution = 72.0;

// "/" counts on every platform; the preferred separator adds "\" on Windows.
bool endsWithSeparator(std::u16string_view text) {
    if (text.empty()) {
        return false;
    }
    const char16_t last = text.back();
    return last == u'/' || last == static_cast<char16_t>(std::filesystem::path::preferred_separator);
}

// Gives the pixmap back to GX on every way out of writeTexture, a host exception included.
struct PixMapRelease {
    void operator()(GSPixMap* pixMap) const { GXDeleteGSPixMap(pixMap); }
};
using PixMapHandle = std::unique_ptr<GSPixMap, PixMapRelease>;

} // namespace

std::u16string joinTexturePath(const std::filesystem::path& folder, std::u16string_view fileName) {
    std::u16string path = folder.u16string();
    // An empty folder gets no separator, which would turn a bare file name into a path from the
    // root.
    if (!path.empty() && !endsWithSeparator(path)) {
        path += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    path += fileName;
    return path;
}

std::optional<PendingTexture> prepareTexture(const ModelerAPI::Texture& texture, MaterialIndex index,
                                             const std::filesystem::path& textureFolder,
                                             TextureNameRegistry& names) {
    if (textureFolder.empty()) {
        return std::nullopt; // never write into whatever the current directory happens to be
    }
    PendingTexture pending{texture, texture.GetPixelMapXSize(), texture.GetPixelMapYSize(), {}};
    // The host makes no pixmap without rows and columns, so such a map gets no file name either.
    if (pending.width <= 0 || pending.height <= 0) {
        return std::nullopt;
    }
    TextureData& record = pending.record;
    record.width = texture.GetXSize();
    record.height = texture.GetYSize();
    record.mirroredX = texture.IsMirroredInX();
    record.mirroredY = texture.IsMirroredInY();
    record.fileName = names.claimFileName(textureFolder, texture.GetName().ToU16String(), index.value);
    record.filePath = joinTexturePath(textureFolder, record.fileName);
    return pending;
}

TextureDataPtr writeTexture(const PendingTexture& pending) {
    PixMapHandle pixMap(
        GXCreateGSPixMap(pending.width, pending.height, pixMapResolution, pixMapResolution, 0));
    if (!pixMap) {
        return {};
    }
    auto* pixMapMemory = static_cast<ModelerAPI::Texture::ARGBPixel*>(GXGetGSPixMapBaseAddr(pixMap.get()));
    if (pixMapMemory == nullptr) {
        return {};
    }
    // The bytes go over unchanged, straight into the pixmap when they fit (the rest of a short map stays
    // transparent black). A host that reports more pixels than the map's rows hold must not write past
    // the pixmap: those go through a buffer of their own, which the host fills completely.
    const auto pixelCount = static_cast<std::size_t>(std::max(pending.texture.GetPixelMapSize(), 0));
    const std::size_t mapPixels =
        static_cast<std::size_t>(pending.width) * static_cast<std::size_t>(pending.height);
    if (pixelCount <= mapPixels) {
        if (pixelCount > 0) {
            pending.texture.GetPixelMap(pixMapMemory);
        }
    } else {
        const auto pixels = std::make_unique_for_overwrite<ModelerAPI::Texture::ARGBPixel[]>(pixelCount);
        pending.texture.GetPixelMap(pixels.get());
        std::copy_n(pixels.get(), mapPixels, pixMapMemory);
    }

    // Only a file is replaced. A folder in the way stays as it is, empty or not: the write below then
    // fails and the material goes without its texture until the folder is gone.
    const std::u16string& filePath = pending.record.filePath;
    std::error_code ignored;
    if (!std::filesystem::is_directory(std::filesystem::path(filePath), ignored)) {
        std::filesystem::remove(std::filesystem::path(filePath), ignored);
    }

    GSErrCode written = APIERR_GENERAL;
    {
        const GX::Image image(pixMap.get());
        const IO::Location location{GS::UniString(filePath)};
        const FTM::TypeID pngType(FTM::FileTypeManager::SearchForMime("image/png"));
        written = image.WriteToFile(location, pngType, nullptr);
    }
    pixMap.reset();
    if (written != NoError) {
        return {};
    }
    analytics::statistics_set_map_formats({"png"});
    return std::make_shared<TextureData>(pending.record);
}

TextureDataPtr exportTexture(const ModelerAPI::Texture& texture, MaterialIndex index,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names) {
    const std::optional<PendingTexture> pending = prepareTexture(texture, index, textureFolder, names);
    return pending ? writeTexture(*pending) : TextureDataPtr{};
}

} // namespace MeshUtil
