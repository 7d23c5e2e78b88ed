// installation.cfg: any content gives a folder text (or none) and never throws. The text is never over
// the limit, holds no line end at its end; and a folder read, written back, reads back the same.

#include "DirectLinker/installation_file.hpp"
#include "fuzz_support.hpp"
#include "util/platform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const std::string content(fuzz::asText(data, size));
    const std::filesystem::path file = fuzz::scratchFolder() / "VexaC" / "installation.cfg";
    std::filesystem::create_directories(file.parent_path());
    fuzz::writeFile(file, content);

    const std::optional<std::u16string> folder = renderlink::readInstallationFolder(file);
    FUZZ_CHECK(folder.has_value(), "an existing file gave no folder: " + fuzz::quoted(content));
    FUZZ_CHECK(folder->size() <= renderlink::kMaxInstallationFolderLength,
               "an over-long folder was accepted: " + fuzz::quoted(content));
    FUZZ_CHECK(folder->find(u'\n') == std::u16string::npos,
               "a line end in the folder: " + fuzz::quoted(content));
    FUZZ_CHECK(folder->empty() || folder->back() != u'\r',
               "a line end in the folder: " + fuzz::quoted(content));
    FUZZ_CHECK(fuzz::readFile(file) == content, "reading changed the file: " + fuzz::quoted(content));

    FUZZ_CHECK(renderlink::writeInstallationFolder(file, *folder),
               "the folder read cannot be written back: " + fuzz::quoted(content));
    const std::optional<std::u16string> reread = renderlink::readInstallationFolder(file);
    FUZZ_CHECK(reread == folder, "the folder written back reads differently: " + fuzz::quoted(content) +
                                     " became " + fuzz::quoted(fuzz::readFile(file)));
    FUZZ_CHECK(fuzz::readFile(file) == platform::utf16ToUtf8(*folder),
               "the file holds more than the folder text: " + fuzz::quoted(fuzz::readFile(file)));
    return 0;
}
