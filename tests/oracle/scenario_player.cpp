// Plays oracle scenarios on this build and prints what the library did, one JSON
// line per scenario: the list after every call, each classification, the store.
//
//   scenario_player [--files-only | --no-setup | --read-store] SCENARIOS.json
//
// The file holds one scenario or an array of them. By default each scenario starts
// from a reset machine and lays its own registry values and files down; --files-only
// writes the files and nothing else, --no-setup plays on the machine as it is (the
// driver loaded the registry itself), --read-store only reports the stored values.
#include <cstdint>
#include <fstream>
#include <iostream>

#include "list/browser_list.h"
#include "scenario.h"
#include "vandrel.h"
#include "vandrel_browsers.h"

namespace {

using vandrel::oracle::Bytes;
using vandrel::oracle::json;
using vandrel::oracle::ShortNames;

// Each scenario becomes one JSON report line: main reads the arguments and the file, installs
// count_box as the message box function and then handles the scenarios in file order. play hands a
// single BrowserPathList through the scenario's calls, so each step sees what earlier calls left
// in the list and in the registry. The ShortNames object that expands the tokens must also be the
// one that builds the report, because it alone knows which spellings to turn back. The counter
// here is shared by count_box and play, which zeroes it before each call.
int boxes = 0;

// Answers IDOK at once, so a run never waits for a user and the number of boxes becomes part of
// the report.
int count_box(HWND, LPCSTR, LPCSTR, UINT) {
    ++boxes;
    return IDOK;
}

json list_of(const BrowserPathList& list, const ShortNames& names) {
    json out = json::array();
    for (const std::string& entry : list) out.push_back(Bytes(names.Unexpand(entry)));
    return out;
}

// Every field of every inventory record; texts as bytes, so any spelling compares exactly.
json inventory_of(const ShortNames& names) {
    json out = json::array();
    for (const vandrel::InstalledBrowser& record : vandrel::ListInstalledBrowsers()) {
        out.push_back({{"path", Bytes(names.Unexpand(record.path))}, {"family", record.family},
                       {"name", Bytes(record.name)}, {"channel", record.channel}, {"version", Bytes(record.version)},
                       {"arch", record.arch}, {"scope", record.scope}, {"default", record.is_default},
                       {"found_by", record.found_by}, {"classic", static_cast<int>(record.classic)}});
    }
    return out;
}

json play(const json& scenario, bool setup) {
    json report = {{"name", scenario.value("name", "")}};
    ShortNames names;
    if (setup) {
        vandrel::oracle::ResetMachine();
        // Files go first: SetRegistry expands short name tokens, and GetShortPathNameA gives a
        // spelling only for a path that exists. The list below is expanded after both for the same
        // reason.
        auto errors = vandrel::oracle::WriteFiles(scenario);
        for (auto& error : vandrel::oracle::SetRegistry(scenario, names)) errors.push_back(error);
        // Failed setup does not stop the scenario; the calls still run, and this entry marks
        // results that rest on an incomplete state.
        if (!errors.empty()) report["setup_errors"] = errors;
    }
    BrowserPathList list;
    for (const json& entry : scenario.value("list", json::array())) list.push_back(names.Expand(entry.get<std::string>()));
    json steps = json::array();
    for (const json& call : scenario.value("calls", json::array())) {
        const std::string name = call.at("call").get<std::string>();
        json step = {{"call", name}};
        boxes = 0;
        if (name == "GetBrowserPathList") {
            GetBrowserPathList(list);
        } else if (name == "UpdateList") {
            const std::string text = names.Expand(call.at("text").get<std::string>());
            step["text"] = Bytes(names.Unexpand(text));
            UpdateList(list, KString(text.c_str()));
        } else if (name == "SaveBrowserPathList") {
            SaveBrowserPathList(list);
        } else if (name == "ListInstalledBrowsers") {
            step["browsers"] = inventory_of(names);
            step["stored"] = vandrel::oracle::StoredValues(names);
            steps.push_back(step);
            // This call does not take the list, so its step is stored here and skips the common
            // tail that adds the list and the box count.
            continue;
        } else if (name == "GetBrowserVersion") {
            const std::string path = names.Expand(call.at("path").get<std::string>());
            step["path"] = Bytes(names.Unexpand(path));
            // The start value tells "not written" from a real 0: if the call leaves it alone, the
            // report shows null.
            std::uint32_t minor = 0xdeadbeef;
            const BROWSER browser = GetBrowserVersion(path.c_str(), &minor);
            step["browser"] = static_cast<int>(browser);
            step["minor"] = minor == 0xdeadbeef ? json(nullptr) : json(minor);
            steps.push_back(step);
            continue;
        } else {
            // Leaves play altogether: main then prints only the name and the exception, and the
            // steps gathered so far are dropped.
            throw std::runtime_error("unknown call " + name);
        }
        step["list"] = list_of(list, names);
        step["boxes"] = boxes;
        step["stored"] = vandrel::oracle::StoredValues(names);
        steps.push_back(step);
    }
    report["steps"] = steps;
    report["stored"] = vandrel::oracle::StoredValues(names);
    return report;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) {
            // The last option and the last file name win; an unknown option is kept here and
            // refused by the check after the loop.
            mode = arg;
        } else {
            file = arg;
        }
    }
    if (file.empty() || !(mode.empty() || mode == "--files-only" || mode == "--no-setup" || mode == "--read-store")) {
        std::cerr << "usage: scenario_player [--files-only | --no-setup | --read-store] SCENARIOS.json\n";
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    json scenarios;
    try {
        // A file that could not be opened ends up here too, since parsing an empty stream throws.
        scenarios = json::parse(in);
    } catch (const std::exception& error) {
        std::cerr << "scenario_player: " << file << ": " << error.what() << '\n';
        return 2;
    }
    if (!scenarios.is_array()) scenarios = json::array({scenarios});
    vandrel::platform::SetMessageBoxFunction(count_box);
    int status = 0;
    for (const json& scenario : scenarios) {
        json report;
        try {
            if (mode == "--files-only") {
                const auto errors = vandrel::oracle::WriteFiles(scenario);
                report = {{"name", scenario.value("name", "")}, {"setup_errors", errors}};
            } else if (mode == "--read-store") {
                // The empty ShortNames has no spellings to turn back, so short names appear just
                // as they are stored.
                report = {{"name", scenario.value("name", "")}, {"stored", vandrel::oracle::StoredValues({})}};
            } else {
                report = play(scenario, mode.empty());
            }
        } catch (const std::exception& error) {
            report = {{"name", scenario.value("name", "")}, {"exception", error.what()}};
            // Only an exception changes the exit status; setup errors show in the report alone.
            // The loop goes on with the next scenario either way.
            status = 1;
        }
        std::cout << report.dump() << '\n';
    }
    std::cout.flush();
    return status;
}
