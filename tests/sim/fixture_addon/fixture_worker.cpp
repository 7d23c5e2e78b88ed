// A worker thread that reads the host the way a background transfer does: the 3D view, the model, the
// project and the progress window, while the host's main thread goes on editing (a strict host refuses
// that). And the way a transfer should do it: the model exported on the main thread, then read by
// several threads at once.

#include "fixture.hpp"

#include "DG.hpp"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace fixture {

namespace {

std::unique_ptr<std::thread> worker;

void exportRepeatedly() {
    constexpr int passes = 50;
    std::size_t elements = 0;
    std::uint32_t highestGenId = 0;
    int failures = 0;
    for (int pass = 0; pass < passes; ++pass) {
        Modeler::SightPtr sight;
        std::unique_ptr<Modeler::IAttributeReader> reader;
        API_ProjectInfo project;
        if (Host::getCurrentSight(&sight) != NoError || Host::getAttributeReader(&reader) != NoError ||
            Host::getProjectInfo(&project) != NoError) {
            ++failures;
            continue;
        }
        ModelerAPI::Model model;
        if (EXPGetModel(*sight, &model, reader.get()) != NoError) {
            ++failures;
            continue;
        }
        elements = std::size_t(model.GetElementCount());
        for (std::int32_t i = 1; i <= model.GetElementCount(); ++i) {
            ModelerAPI::Element element;
            model.GetElement(i, &element);
            highestGenId = std::max(highestGenId, element.GetGenId());
        }
        setProgressValue(pass);
        isProgressCanceled();
    }
    const std::string summary = std::to_string(passes - failures) + " exports, " + std::to_string(elements) +
                                " elements, highest generation id " + std::to_string(highestGenId);
    Host::postToMainThread([summary] { DGAlert(-3, "Background", GS::UniString(summary), "", "OK"); });
}

} // namespace

GSErrCode readModelInParallel() {
    Modeler::SightPtr sight;
    std::unique_ptr<Modeler::IAttributeReader> reader;
    GSErrCode result = Host::getCurrentSight(&sight);
    result |= Host::getAttributeReader(&reader);
    ModelerAPI::Model model;
    if (result != NoError || EXPGetModel(*sight, &model, reader.get()) != NoError) {
        journal("parallel read: no model");
        return APIERR_GENERAL;
    }
    constexpr int threads = 4;
    std::vector<std::uint32_t> highest(threads, 0);
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&model, &highest, t] {
            for (std::int32_t i = 1 + t; i <= model.GetElementCount(); i += threads) {
                ModelerAPI::Element element;
                model.GetElement(i, &element);
                highest[t] = std::max(highest[t], element.GetGenId());
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    journal("parallel read " + std::to_string(model.GetElementCount()) +
            " element(s), highest generation id " +
            std::to_string(*std::max_element(highest.begin(), highest.end())));
    return NoError;
}

GSErrCode startBackgroundExport() {
    joinBackgroundExport();
    worker = std::make_unique<std::thread>(exportRepeatedly);
    return NoError;
}

void joinBackgroundExport() {
    if (worker != nullptr && worker->joinable()) {
        worker->join();
    }
    worker.reset();
}

} // namespace fixture
