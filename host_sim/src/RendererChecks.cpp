#include "RendererChecks.hpp"

#include "sim/HostError.hpp"
#include "sim/RendererProbe.hpp"
#include "sim/TextUtil.hpp"
#include "sim/os/Utf8Path.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

namespace sim::renderer_checks {

namespace {

using nlohmann::json;

// Long passes are shown by their start.
constexpr std::size_t kItemsShown = 12;

// A node's name as a GUID text when it is one (any case, braces), else as it is.
std::string nodeKey(const std::string& name) {
    // A name that gives the null GUID is kept as it is. Names must go through here on both sides
    // of a comparison, or the same GUID in another case would not match.
    const GS::Guid guid{std::string_view(name)};
    return guid.IsNull() ? name : guid.ConvertToString();
}

} // namespace

// The newest session is the one with the highest number that is not destroyed. Its details are
// fetched with a second probe call, since the state is used only to pick the number.
json newestLiveSession() {
    const json state = json::parse(RendererProbe::stateJson());
    // 0 stands for "none found", so it cannot also be the number of a live session.
    std::uint64_t newest = 0;
    for (const json& session : state.at("sessions")) {
        if (!session.at("destroyed").get<bool>()) {
            newest = std::max(newest, session.at("session").get<std::uint64_t>());
        }
    }
    if (newest == 0) {
        throw HostError("the renderer holds no session (none was created, or all were destroyed)");
    }
    return json::parse(RendererProbe::sessionJson(newest));
}

namespace {

// Reduces a recorded call to what passes are compared by. Both kinds of begin call become the same
// Node item, so an expectation does not depend on which one was used. Node names are normalised,
// material names are not.
PassItem itemOf(const json& call) {
    const std::string name = call.at("call").get<std::string>();
    PassItem item;
    if (name == "AddMaterial") {
        item.kind = PassItem::Kind::Material;
        item.name = call.value("name", std::string());
    } else if (name == "MaxBeginNode" || name == "VexaBeginNode") {
        item.kind = PassItem::Kind::Node;
        item.name = nodeKey(call.value("node", std::string()));
    } else if (name == "MaxDeleteNode") {
        item.kind = PassItem::Kind::Delete;
        item.name = nodeKey(call.value("node", std::string()));
    } else if (name == "VexaSendProcessed") {
        item.kind = PassItem::Kind::Processed;
    } else {
        // The fallback: a call with any name not tested above counts as a disconnect.
        item.kind = PassItem::Kind::Disconnect;
    }
    return item;
}

std::string describe(const std::vector<PassItem>& items) {
    if (items.empty()) {
        return "nothing";
    }
    std::string text;
    // With 15 items the first 12 are written, followed by ", ... (15 items)".
    for (std::size_t i = 0; i < items.size() && i < kItemsShown; ++i) {
        text += (i == 0 ? "" : ", ") + items[i].describe();
    }
    if (items.size() > kItemsShown) {
        text += ", ... (" + std::to_string(items.size()) + " items)";
    }
    return text;
}

std::string describePass(const json& pass) {
    return "the newest pass (session " + std::to_string(pass.at("session").get<std::uint64_t>()) +
           ", connect answered " + std::to_string(pass.at("connect").get<std::int32_t>()) + ")";
}

// Runs of consecutive node items become one group each; every other item is a group of its own.
std::vector<std::vector<PassItem>> groups(const std::vector<PassItem>& items) {
    std::vector<std::vector<PassItem>> out;
    for (const PassItem& item : items) {
        // A material, nodes x and y, then a delete give three groups, with x and y together. No
        // group is ever empty, so front() is valid on each.
        const bool extendsRun = item.kind == PassItem::Kind::Node && !out.empty() &&
                                out.back().front().kind == PassItem::Kind::Node;
        if (extendsRun) {
            out.back().push_back(item);
        } else {
            out.push_back({item});
        }
    }
    return out;
}

// Why a run of nodes differs from the expected one ("" when they are the same set).
std::string compareNodeRun(const std::vector<PassItem>& expected, const std::vector<PassItem>& actual) {
    // Expected names count up and actual ones down, so duplicates matter. Expected A, B, B against
    // actual B, C leaves A at 1, B at 1 and C at -1: A and B are missing, C is unexpected.
    std::map<std::string, int> count;
    for (const PassItem& item : expected) {
        ++count[item.name];
    }
    for (const PassItem& item : actual) {
        --count[item.name];
    }
    std::string missing, unexpected;
    for (const auto& [name, n] : count) {
        for (int i = 0; i < n; ++i) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
        for (int i = 0; i < -n; ++i) {
            unexpected += (unexpected.empty() ? "" : ", ") + name;
        }
    }
    if (missing.empty() && unexpected.empty()) {
        return {};
    }
    std::string why;
    if (!missing.empty()) {
        why += "missing node(s) " + missing;
    }
    if (!unexpected.empty()) {
        why += (why.empty() ? "" : "; ") + std::string("unexpected node(s) ") + unexpected;
    }
    return why;
}

// Why `actual` is not `expected` ("" when it is).
std::string comparePass(const std::vector<PassItem>& expected, const std::vector<PassItem>& actual) {
    // Grouping makes the order of nodes within a run irrelevant, while the order of the runs and
    // of all other items must match. The first difference found is the one reported.
    const auto want = groups(expected);
    const auto have = groups(actual);
    // Runs to the end of the longer list; the two tests that follow return before an index passes
    // the end of the shorter one.
    for (std::size_t i = 0; i < want.size() || i < have.size(); ++i) {
        if (i >= want.size()) {
            return "it goes on with " + have[i].front().describe();
        }
        if (i >= have.size()) {
            return "it ends before " + want[i].front().describe();
        }
        const bool nodeRun = want[i].front().kind == PassItem::Kind::Node;
        // One side is a node run and the other is not, so comparing their sets of names would say
        // nothing useful.
        if (nodeRun != (have[i].front().kind == PassItem::Kind::Node)) {
            return "found " + have[i].front().describe() + " where " + want[i].front().describe() +
                   " was expected";
        }
        if (nodeRun) {
            if (std::string why = compareNodeRun(want[i], have[i]); !why.empty()) {
                return why;
            }
        } else if (!(want[i].front() == have[i].front())) {
            return "found " + have[i].front().describe() + " where " + want[i].front().describe() +
                   " was expected";
        }
    }
    return {};
}

json passesAfter(std::size_t cursor) {
    json passes = json::parse(RendererProbe::passesJson());
    // The stand-in may have been reset since the cursor moved: its passes start over.
    const std::size_t from = std::min(cursor, passes.size());
    // Copies the passes from `from` to the end into a new array, which is empty when nothing came
    // after the cursor.
    return json(passes.begin() + static_cast<std::ptrdiff_t>(from), passes.end());
}

// Two names are answered from fields of an entry and not from its "call" text: MaxAddTriangles
// needs a "lists" count above 0, VexaEndNode a true "ended". One entry can therefore match several
// names, for example its own begin call and MaxAddTriangles.
bool callMatches(const json& call, const std::string& name) {
    const std::string entry = call.at("call").get<std::string>();
    if (name == "MaxAddTriangles") {
        return call.value("lists", 0) > 0;
    }
    if (name == "VexaEndNode") {
        return call.value("ended", false);
    }
    return entry == name;
}

// Each list covers its face once (no triangle faces against the rest of its list) and together they
// have the area expected, within a ten-thousandth of it (the corners arrive in single precision).
void expectCover(const json& node, double area, const std::string& what) {
    double total = 0;
    std::size_t index = 0;
    for (const json& list : node.at("lists")) {
        ++index;
        if (list.at("area").is_null()) {
            throw HostError("expected " + what + " to cover " + numberText(area) +
                            " m2, but the renderer kept no corners of its list " + std::to_string(index));
        }
        if (const auto backward = list.at("backward").get<std::int64_t>(); backward > 0) {
            throw HostError("expected the triangles of " + what + " to cover each face once, but " +
                            std::to_string(backward) + " of the " +
                            std::to_string(list.at("triangles").get<int>()) + " triangle(s) of its list " +
                            std::to_string(index) + " face against the others (a fold)");
        }
        total += list.at("area").get<double>();
    }
    if (std::abs(total - area) > 1e-4 * std::max(area, 1.0)) {
        throw HostError("expected the triangles of " + what + " to cover " + numberText(area) +
                        " m2, but they cover " + numberText(total) + " m2");
    }
}

} // namespace

void expectNode(const step::ExpectNode& expected) {
    const json session = newestLiveSession();
    const std::string guid = expected.guid.ConvertToString();
    const json* found = nullptr;
    for (const auto& [name, node] : session.at("nodes").items()) {
        if (nodeKey(name) == guid || nodeKey(node.value("id", std::string())) == guid) {
            found = &node;
            break;
        }
    }
    const std::string where =
        " in renderer session " + std::to_string(session.at("session").get<std::uint64_t>());
    if ((found != nullptr) != expected.present) {
        throw HostError("expected node " + guid + (expected.present ? " present" : " absent") + where +
                        ", but it is " + (found != nullptr ? "there" : "not there") + " (" +
                        std::to_string(session.at("nodes").size()) + " node(s))");
    }
    if (found == nullptr) {
        return;
    }
    const auto triangles = found->at("triangles").get<std::int64_t>();
    const auto lists = static_cast<std::int64_t>(found->at("lists").size());
    if ((expected.triangles && *expected.triangles != triangles) ||
        (expected.lists && *expected.lists != lists)) {
        std::string wanted = expected.triangles ? std::to_string(*expected.triangles) + " triangle(s)" : "";
        if (expected.lists) {
            wanted += (wanted.empty() ? "" : " in ") + std::to_string(*expected.lists) + " list(s)";
        }
        throw HostError("expected node " + guid + where + " with " + wanted + ", but it holds " +
                        std::to_string(triangles) + " triangle(s) in " + std::to_string(lists) + " list(s)");
    }
    if (expected.area) {
        expectCover(*found, *expected.area, "node " + guid + where);
    }
}

void expectNodeCount(std::int64_t count) {
    const json session = newestLiveSession();
    const auto actual = static_cast<std::int64_t>(session.at("nodes").size());
    if (actual != count) {
        throw HostError("expected " + std::to_string(count) + " node(s) in renderer session " +
                        std::to_string(session.at("session").get<std::uint64_t>()) + ", but it holds " +
                        std::to_string(actual));
    }
}

// Checks only the newest pass after the cursor, and the result skips the earlier ones too: with
// cursor 3 and two new passes, the pass at index 4 is checked and 5 is returned.
std::size_t expectPass(const std::vector<PassItem>& items, std::size_t cursor) {
    const json passes = passesAfter(cursor);
    const std::string expected = items.empty() ? std::string("empty (a refused connect)") : describe(items);
    // An empty `items` still needs a pass to have started, one without calls; no pass at all is an
    // error either way.
    if (passes.empty()) {
        throw HostError("expected a pass: " + expected + "; but no pass started since the last checked one");
    }
    const json& pass = passes.back();
    std::vector<PassItem> actual;
    for (const json& call : pass.at("calls")) {
        actual.push_back(itemOf(call));
    }
    const std::string why = items.empty()
                                ? (actual.empty() ? std::string() : std::string("it sent something"))
                                : comparePass(items, actual);
    if (!why.empty()) {
        throw HostError("expected the pass: " + expected + "; " + describePass(pass) +
                        " was: " + describe(actual) + " (" + why + ")");
    }
    return cursor + passes.size();
}

// Pass the cursor that the last expectPass returned to count only what started since then.
void expectPassCount(std::size_t count, std::size_t cursor) {
    const json passes = passesAfter(cursor);
    if (passes.size() != count) {
        std::string started;
        for (const json& pass : passes) {
            started += (started.empty() ? "" : ", ") + std::string("session ") +
                       std::to_string(pass.at("session").get<std::uint64_t>()) + " (connect answered " +
                       std::to_string(pass.at("connect").get<std::int32_t>()) + ")";
        }
        throw HostError("expected " + std::to_string(count) + " pass(es) since the last checked one, but " +
                        std::to_string(passes.size()) + " started" + (started.empty() ? "" : ": " + started));
    }
}

void expectPassThreads(bool mainThread, const std::vector<std::string>& calls) {
    const json passes = json::parse(RendererProbe::passesJson());
    if (passes.empty()) {
        throw HostError("expected a pass to check its threads, but none started");
    }
    const json& pass = passes.back();
    // Calls whose "thread" equals this number count as made on the main thread, all others as made
    // on workers.
    const std::int32_t main = RendererProbe::threadNumber();
    std::string wrong;
    std::size_t wrongCount = 0;
    for (const std::string& name : calls) {
        std::size_t seen = 0;
        for (const json& call : pass.at("calls")) {
            if (!callMatches(call, name)) {
                continue;
            }
            ++seen;
            const bool onMain = call.at("thread").get<std::int32_t>() == main;
            // The count goes on after the text stops growing, so 15 wrong calls list 12 and then
            // report "(15 calls)".
            if (onMain != mainThread && ++wrongCount <= kItemsShown) {
                wrong += (wrong.empty() ? "" : ", ") + name + " " + itemOf(call).describe() + " on thread " +
                         std::to_string(call.at("thread").get<std::int32_t>());
            }
        }
        // A name that matches no call fails at once; otherwise a misspelt or missing call would
        // pass the thread check unnoticed. This comes before any report of wrong threads.
        if (seen == 0) {
            throw HostError(describePass(pass) + " has no " + name + " call");
        }
    }
    if (!wrong.empty()) {
        throw HostError(std::string("expected the calls on ") +
                        (mainThread ? "the host's main thread" : "worker threads") + " (the main thread is " +
                        "the renderer's thread " + std::to_string(main) + "), but " + wrong +
                        (wrongCount > kItemsShown ? ", ... (" + std::to_string(wrongCount) + " calls)" : ""));
    }
}

void expectSyncMode(std::int32_t mode) {
    const json state = json::parse(RendererProbe::stateJson());
    const json& actual = state.at("syncMode");
    // Null means no mode was ever set. It is tested first because get<std::int32_t>() throws a
    // JSON type error on null.
    if (actual.is_null() || actual.get<std::int32_t>() != mode) {
        throw HostError("expected sync mode " + std::to_string(mode) + ", but " +
                        (actual.is_null() ? std::string("SetSyncMode was never called")
                                          : "it is " + std::to_string(actual.get<std::int32_t>())));
    }
}

void expectRenderPath(const std::string& path) {
    // The stand-in shows the folder normalised: "/" separators, no "." or "..", no trailing separator.
    const std::string wanted = os::normalisedFolderText(path);
    const json state = json::parse(RendererProbe::stateJson());
    const json& actual = state.at("renderPath");
    if (actual.is_null() || actual.get<std::string>() != wanted) {
        throw HostError("expected the renderer path " + quote(wanted) + ", but " +
                        (actual.is_null() ? std::string("no folder was accepted")
                                          : "it is " + quote(actual.get<std::string>())));
    }
}

} // namespace sim::renderer_checks
