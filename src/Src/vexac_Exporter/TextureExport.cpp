#include "vexac_Exporter/TextureExport.hpp"

#include "FTM.hpp"
#include "GX.hpp"
#include "IO.hpp"

#include <algorithm>
#include <memory>
#include <system_error>

namespace MeshUtil {

namespace {

constexpr double pixMapResolution = 72.0;
constexpr std::size_t bytesPerPixel = 4; // A, R, G, B

struct PixMapRelease {
    void operator()(GSPixMap* pixMap) const { GXDeleteGSPixMap(pixMap); }
};
using PixMapHandle = std::unique_ptr<GSPixMap, PixMapRelease>;

bool endsWithSeparator(std::u16string_view text) {
    if (text.empty()) {
        return false;
    }
    const char16_t last = text.back();
    return last == u'/' || last == static_cast<char16_t>(std::filesystem::path::preferred_separator);
}

TextureDataPtr writeTexture(const ModelerAPI::Texture& texture, std::int32_t index,
                            const std::filesystem::path& textureFolder, TextureNameRegistry& names,
                            bool refuseEmptyPixelMap) {
    if (textureFolder.empty()) {
        return {}; // never write into whatever the current directory happens to be
    }
    const GS::UniString textureName = texture.GetName();

    // The host fills every pixel, so the buffer is not cleared first (4 MiB for a 1024 x 1024 map).
    const auto pixelCount = static_cast<std::size_t>(std::max(texture.GetPixelMapSize(), 0));
    const auto pixels = std::make_unique_for_overwrite<ModelerAPI::Texture::ARGBPixel[]>(pixelCount);
    if (pixelCount > 0) {
        texture.GetPixelMap(pixels.get());
    }
    const std::int32_t width = texture.GetPixelMapXSize();
    const std::int32_t height = texture.GetPixelMapYSize();
    if (refuseEmptyPixelMap && (width <= 0 || height <= 0)) {
        return {};
    }

    PixMapHandle pixMap(GXCreateGSPixMap(width, height, pixMapResolution, pixMapResolution, 0));
    if (!pixMap) {
        return {};
    }
    void* pixMapMemory = GXGetGSPixMapBaseAddr(pixMap.get());
    if (pixMapMemory == nullptr) {
        return {};
    }
    // The bytes go over unchanged. A host that reports more pixels than the map's rows hold must not
    // write past the pixmap.
    const std::size_t mapPixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    BNCopyMemory(pixMapMemory, pixels.get(), std::min(pixelCount, mapPixels) * bytesPerPixel);

    std::u16string fileName = names.claimFileName(textureFolder, textureName.ToU16String(), index);
    std::u16string filePath = joinTexturePath(textureFolder, fileName);

    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(filePath), ignored);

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

    auto record = std::make_shared<TextureData>();
    record->fileName = std::move(fileName);
    record->filePath = std::move(filePath);
    record->width = texture.GetXSize();
    record->height = texture.GetYSize();
    record->mirroredX = texture.IsMirroredInX();
    record->mirroredY = texture.IsMirroredInY();
    return record;
}

} // namespace

std::u16string joinTexturePath(const std::filesystem::path& folder, std::u16string_view fileName) {
    std::u16string path = folder.u16string();
    if (!path.empty() && !endsWithSeparator(path)) {
        path += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    }
    path += fileName;
    return path;
}

TextureDataPtr exportTexture(const ModelerAPI::Texture& texture, std::int32_t index,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names) {
    return writeTexture(texture, index, textureFolder, names, true);
}

TextureDataPtr exportTexture(const ModelerAPI::Texture& texture,
                             const ModelerAPI::AttributeIndex& attributeIndex,
                             const std::filesystem::path& textureFolder, TextureNameRegistry& names) {
    return writeTexture(texture, attributeIndex.GetIndex(), textureFolder, names, false);
}

} // namespace MeshUtil
