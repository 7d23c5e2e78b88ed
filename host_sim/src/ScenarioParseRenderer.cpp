// Parsing the scenario commands that set up and check the renderer stand-in.

#include "ScenarioParsing.hpp"
#include "sim/TextUtil.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sim {

// Turns the already split words of renderer commands into step values that a scenario runner
// executes later; nothing here touches the host or the renderer. Each parser checks the word count
// first, then converts words with the shared helpers, and a malformed command ends in an exception
// thrown through `bad`. The command name is word 0, so arguments start at index 1. Renderer
// settings leave as a JSON string, expectations as typed structs. An expected pass is held as a
// list of `PassItem`, whose description here also serves the parser's own error text.
std::string PassItem::describe() const {
    switch (kind) {
    case Kind::Material:
        return "material " + quote(name);
    case Kind::Node:
        return "node " + name;
    case Kind::Delete:
        return "delete " + name;
    case Kind::Processed:
        return "processed";
    case Kind::Disconnect:
        return "disconnect";
    }
    return {};
}

namespace parsing {

namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The call names that `expect-pass-thread` accepts, matched exactly and with case. The error
// message lists them in this order.
constexpr std::array<std::string_view, 8> kPassCalls = {"AddMaterial",       "MaxBeginNode", "VexaBeginNode",
                                                        "MaxAddTriangles",   "VexaEndNode",  "MaxDeleteNode",
                                                        "VexaSendProcessed", "DisConnect"};

// Reads the words from index 3 on, after `renderer set KEY`, as a JSON array in script order.
// `renderer set init 0 -1` gives [0,-1]; with no code at all the command is refused instead of
// giving an empty array.
nlohmann::json codes(const Words& w, const char* what) {
    if (w.size() < 4) {
        bad(std::string("renderer set ") + what + ": give at least one status code");
    }
    auto list = nlohmann::json::array();
    for (std::size_t i = 3; i < w.size(); ++i) {
        list.push_back(parseInteger(w[i], what, kIntMin, kIntMax));
    }
    return list;
}

// Takes one trailing comma off `word`; true when there was one.
bool takeComma(std::string& word) {
    if (!word.empty() && word.back() == ',') {
        word.pop_back();
        return true;
    }
    return false;
}

} // namespace

// Builds a JSON object holding just the settings this command names, so `renderer set delay 250`
// becomes {"callDelayMs":250}. The word count is part of most branch conditions: a known key with
// too many or too few words falls through to the usage error at the end.
StepAction parseRendererSet(const Words& w) {
    const char* usage = "renderer set status N | version TEXT | start-link N... | init N... | connect N... | "
                        "install-folders [PATH...] | delay MS | save ok|fail";
    if (w.size() < 3 || w[1] != "set") {
        bad(std::string("usage: ") + usage);
    }
    const std::string& key = w[2];
    nlohmann::json keys = nlohmann::json::object();
    if (key == "status" && w.size() == 4) {
        keys["renderStatus"] = parseInteger(w[3], "status", kIntMin, kIntMax);
    } else if (key == "version" && w.size() == 4) {
        keys["version"] = w[3];
    } else if (key == "start-link") {
        keys["startLinkStatus"] = codes(w, "start-link");
    } else if (key == "init") {
        keys["initMeshSyncStatus"] = codes(w, "init");
    } else if (key == "connect") {
        keys["connectStatus"] = codes(w, "connect");
    } else if (key == "install-folders") {
        // Exactly these folders: the installation-marker rule is off, so none given accepts none.
        keys["installationFolders"] = Words(w.begin() + 3, w.end());
        keys["installationMarker"] = "";
    } else if (key == "delay" && w.size() == 4) {
        keys["callDelayMs"] = parseInteger(w[3], "delay", 0, 60000);
    } else if (key == "save" && w.size() == 4 && (w[3] == "ok" || w[3] == "fail")) {
        // The stored flag is the reverse of the word's sense: `ok` stores false and `fail` stores
        // true.
        keys["saveFails"] = w[3] == "fail";
    } else {
        bad(std::string("usage: ") + usage);
    }
    return step::RendererSet{keys.dump()};
}

StepAction parseExpectNode(const Words& w) {
    const char* usage = "expect-node GUID present [triangles N] [lists N] [area A] | expect-node GUID absent";
    // The limits leave out the command name, so `w` holds 3 to 9 words here and `w[2]` can be
    // read.
    expectCount(w, 2, 8, usage);
    if (w[2] != "present" && w[2] != "absent") {
        bad("expect-node: expected present or absent, not " + quote(w[2]));
    }
    step::ExpectNode node{parseGuid(w[1]), w[2] == "present", std::nullopt, std::nullopt, std::nullopt};
    // Name, GUID and present/absent make three words, and options come in pairs, so a valid size
    // is odd. An even size means an option without its value, and `absent` takes no options.
    if (w.size() % 2 == 0 || (!node.present && w.size() > 3)) {
        bad(std::string("usage: ") + usage);
    }
    // Options may come in any order, but each at most once.
    for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
        // A second `area` fails this test and falls to the count check below, which refuses it as
        // neither `triangles` nor `lists`.
        if (w[i] == "area" && !node.area) {
            node.area = parseNumber(w[i + 1], "expect-node area");
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // refused too.
            if (!(*node.area >= 0)) {
                bad("expect-node: an area can't be negative: " + quote(w[i + 1]));
            }
            continue;
        }
        // Any word other than `triangles` binds to `lists` here; the check below must therefore
        // come before the assignment. It also refuses a count that is already set.
        std::optional<std::int64_t>& count = w[i] == "triangles" ? node.triangles : node.lists;
        if ((w[i] != "triangles" && w[i] != "lists") || count) {
            bad(std::string("usage: ") + usage);
        }
        count = parseInteger(w[i + 1], "expect-node", 0, kIntMax);
    }
    return node;
}

StepAction parseExpectNodes(const Words& w) {
    expectCount(w, 1, 1, "expect-nodes N");
    return step::ExpectNodes{parseInteger(w[1], "expect-nodes", 0, kIntMax)};
}

// Walks the words with an index that each item advances by one or two, plus one for a comma
// standing alone. `expect-pass material Oak, processed` reads `material`, then `Oak,` with its
// comma stripped, then `processed`, and yields two items.
StepAction parseExpectPass(const Words& w) {
    const char* usage = "expect-pass ITEM, ITEM, ... (material NAME, node GUID, delete GUID, processed, "
                        "disconnect) | expect-pass empty";
    if (w.size() < 2) {
        bad(std::string("usage: ") + usage);
    }
    step::ExpectPass expect;
    if (w.size() == 2 && w[1] == "empty") {
        return expect;
    }
    bool separated = true;
    for (std::size_t i = 1; i < w.size();) {
        // Tested at the start of the next item, so the last item needs no comma. The flag starts
        // true and turns false only after an item was stored, so `back()` has an element.
        if (!separated) {
            bad("expect-pass: a comma must follow " + expect.items.back().describe());
        }
        std::string kind = w[i++];
        bool comma = takeComma(kind);
        PassItem item;
        if (kind == "processed" || kind == "disconnect") {
            item.kind = kind == "processed" ? PassItem::Kind::Processed : PassItem::Kind::Disconnect;
        } else if (kind == "material" || kind == "node" || kind == "delete") {
            // A comma directly after the keyword, as in `node, processed`, means the argument is
            // missing; without this test the next keyword would be taken as the name.
            if (comma || i >= w.size()) {
                bad("expect-pass: " + kind + " needs a " + (kind == "material" ? "name" : "GUID"));
            }
            std::string name = w[i++];
            comma = takeComma(name);
            if (kind == "material") {
                item.kind = PassItem::Kind::Material;
                item.name = name;
            } else {
                item.kind = kind == "node" ? PassItem::Kind::Node : PassItem::Kind::Delete;
                // Parsing and converting back stores the GUID in the library's own spelling,
                // whatever form the script used.
                item.name = parseGuid(name).ConvertToString();
            }
        } else {
            bad("expect-pass: unknown item " + quote(kind) +
                " (material NAME, node GUID, delete GUID, processed, disconnect)");
        }
        // Accepts `Oak , node` as well as `Oak, node`. Just one comma is taken per item, so a
        // second one is read as an unknown item.
        if (!comma && i < w.size() && w[i] == ",") {
            comma = true;
            ++i;
        }
        separated = comma;
        expect.items.push_back(std::move(item));
    }
    if (expect.items.empty()) {
        bad(std::string("usage: ") + usage);
    }
    return expect;
}

StepAction parseExpectNoPass(const Words& w) {
    expectCount(w, 0, 0, "expect-no-pass");
    return step::ExpectNoPass{};
}

// The lower bound of 0 matters to the runner, which casts this count to an unsigned size.
StepAction parseExpectPasses(const Words& w) {
    expectCount(w, 1, 1, "expect-passes N");
    return step::ExpectPasses{parseInteger(w[1], "expect-passes", 0, kIntMax)};
}

StepAction parseExpectPassThread(const Words& w) {
    if (w.size() < 3 || (w[1] != "main" && w[1] != "worker")) {
        bad("usage: expect-pass-thread main|worker CALL...");
    }
    step::ExpectPassThread expect;
    expect.mainThread = w[1] == "main";
    for (std::size_t i = 2; i < w.size(); ++i) {
        // A misspelt call is refused while parsing, before it can become an expectation.
        if (std::find(kPassCalls.begin(), kPassCalls.end(), w[i]) == kPassCalls.end()) {
            std::string known;
            for (const std::string_view call : kPassCalls) {
                known += (known.empty() ? "" : ", ") + std::string(call);
            }
            bad("expect-pass-thread: " + quote(w[i]) + " is not a call of a pass (" + known + ")");
        }
        expect.calls.push_back(w[i]);
    }
    return expect;
}

// Any 32-bit value is accepted, negative ones included, unlike the counts above.
StepAction parseExpectSyncMode(const Words& w) {
    expectCount(w, 1, 1, "expect-sync-mode N");
    return step::ExpectSyncMode{parseInteger(w[1], "expect-sync-mode", kIntMin, kIntMax)};
}

StepAction parseExpectRenderPath(const Words& w) {
    expectCount(w, 1, 1, "expect-render-path PATH");
    return step::ExpectRenderPath{w[1]};
}

StepAction parseExpectFileText(const Words& w) {
    expectCount(w, 2, 2, "expect-file-text PATH \"TEXT\"");
    return step::ExpectFileText{w[1], w[2]};
}

// At least one entry name is required; the names start at index 2, after the path.
StepAction parseExpectArchive(const Words& w) {
    if (w.size() < 3) {
        bad("usage: expect-archive PATH NAME...");
    }
    return step::ExpectArchive{w[1], Words(w.begin() + 2, w.end())};
}

} // namespace parsing
} // namespace sim
