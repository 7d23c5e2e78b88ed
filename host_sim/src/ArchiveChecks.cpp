/*
 * Checks a ZIP archive by listing its entry names and comparing them with the expected ones.
 * Problems with opening the file and differences in the list both end as a HostError that names
 * the archive; the entries' contents are not read.
 */
#include "ArchiveChecks.hpp"

#include "InputChecks.hpp"

#include "sim/HostError.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <zip.h>

#include <memory>

namespace sim::archive_checks {

namespace {

// Discarding closes the archive without writing anything back, unlike zip_close.
struct Discard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + quote(name);
    }
    return text.empty() ? "no entries" : text;
}

} // namespace

void expectArchiveEntries(const std::string& path, const std::vector<std::string>& names) {
    try {
        // Opening a FIFO would wait for a writer.
        detail::requireRegularFile(os::pathFromUtf8(path), "the archive");
    } catch (const std::runtime_error& e) {
        throw HostError("expected the archive " + quote(path) + ", but it cannot be opened: " + e.what());
    }
    int code = 0;
    // CHECKCONS adds stricter consistency checks, so a damaged archive can fail here, before any
    // name is compared.
    const std::unique_ptr<zip_t, Discard> archive(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copied into a string because the text belongs to `error` and goes with zip_error_fini.
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw HostError("expected the archive " + quote(path) + ", but it cannot be opened: " + why);
    }
    std::vector<std::string> found;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        // An entry whose name cannot be read keeps its place as "?", so it still counts in the
        // comparison.
        found.push_back(name == nullptr ? std::string("?") : std::string(name));
    }
    // Order and repeats matter: a, b does not match b, a, nor a, b, b.
    if (found != names) {
        throw HostError("expected the archive " + quote(path) + " to hold " + listed(names) +
                        ", but it holds " + listed(found));
    }
}

} // namespace sim::archive_checks
