// The vandrel command: the four exports of the library and the browser inventory, for people and scripts.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "browsers_report.h"
#include "prefix_option.h"
#include "report.h"
#include "store_errors.h"
#include "vandrel.h"
#include "vandrel_browsers.h"

namespace {

using vandrel::tool::Classified;

enum ExitStatus { kOk = 0, kStoreFailed = 1, kUsage = 2 };

struct Options {
    std::string prefix;
    bool json = false;
    std::vector<std::string> paths;
    std::vector<std::string> texts;
};

std::vector<Classified> classify_all(const std::vector<std::string>& paths) {
    std::vector<Classified> items;
    items.reserve(paths.size());
    for (const std::string& path : paths) {
        items.push_back(vandrel::tool::Classify(path));
    }
    return items;
}

void print_list(const Options& options, const BrowserPathList& list) {
    if (options.json) {
        vandrel::tool::PrintJson(std::cout, classify_all({list.begin(), list.end()}));
    } else {
        vandrel::tool::PrintPaths(std::cout, list);
    }
}

void run_list(const Options& options) {
    BrowserPathList list;
    GetBrowserPathList(list);
    print_list(options, list);
}

void run_identify(const Options& options) {
    const std::vector<Classified> items = classify_all(options.paths);
    if (options.json) {
        vandrel::tool::PrintJson(std::cout, items);
    } else {
        vandrel::tool::PrintClassified(std::cout, items);
    }
}

void run_offer(const Options& options) {
    BrowserPathList list;
    GetBrowserPathList(list);
    for (const std::string& text : options.texts) {
        UpdateList(list, KString(text.c_str()));
    }
    SaveBrowserPathList(list);
    print_list(options, list);
}

void run_save(const Options& options) {
    BrowserPathList list(options.paths.begin(), options.paths.end());
    SaveBrowserPathList(list);
    if (options.json) {
        print_list(options, list);
    }
}

// Reads only: nothing is stored, so no store error can follow.
void run_browsers(const Options& options) {
    const std::vector<vandrel::InstalledBrowser> browsers = vandrel::ListInstalledBrowsers();
    if (options.json) {
        vandrel::tool::PrintBrowserJson(std::cout, browsers);
    } else {
        vandrel::tool::PrintBrowserTable(std::cout, browsers);
    }
}

// The first word that is neither an option nor an option's value, when it names no command.
const char* unknown_command(CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--prefix") {
            ++i;
        } else if (word.empty() || word[0] != '-') {
            return app.get_subcommands([&word](CLI::App* sub) { return sub->get_name() == word; }).empty()
                       ? argv[i]
                       : nullptr;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"vandrel: finds the web browsers of a Windows machine (or a Wine prefix) and keeps their list "
                 "for the current user."};
    app.set_version_flag("--version", std::string("vandrel ") + VANDREL_VERSION);
    app.require_subcommand(1, 1);
    if (vandrel::tool::PrefixOptionSupported()) {
        app.add_option("--prefix", options.prefix,
                       "Wine-style prefix folder to work on (default: VANDREL_PREFIX, else WINEPREFIX, else "
                       "~/.local/share/vandrel)");
    }
    app.add_flag("--json", options.json, "Print a JSON array of {path, browser, number, minor}");

    CLI::App* list = app.add_subcommand("list", "Find the installed browsers, merge the stored list, store and "
                                                "print the result, front first");
    CLI::App* identify = app.add_subcommand("identify", "Print the browser family and generation of each file");
    identify->add_option("path", options.paths, "Windows path of an executable")->required();
    CLI::App* offer = app.add_subcommand("offer", "Build the list as 'list' does, offer each path or command "
                                                  "line in turn, store and print the list");
    offer->add_option("text", options.texts, "Path or shell command line")->required();
    CLI::App* save = app.add_subcommand("save", "Store exactly these paths, in this order, as the list");
    save->add_option("path", options.paths, "Path to store")->required();
    CLI::App* clear = app.add_subcommand("clear", "Store the empty list");
    CLI::App* browsers = app.add_subcommand("browsers", "Print every installed browser: name, version, channel, "
                                                        "arch, scope, the default and path (stores nothing)");
    browsers->add_flag("--json", options.json,
                       "Print a JSON array of {path, family, name, channel, version, arch, scope, default, "
                       "found_by, classic}");

    if (const char* unknown = unknown_command(app, argc, argv)) {
        std::cerr << "vandrel: unknown command '" << unknown << "' (commands: list, identify, offer, save, clear, browsers)\n"
                  << "Run with --help for more information.\n";
        return kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kOk : kUsage;
    }

    if (!options.prefix.empty()) {
        std::string message;
        if (!vandrel::tool::UsePrefix(options.prefix, message)) {
            std::cerr << "vandrel: " << message << '\n';
            return kUsage;
        }
    }

    try {
        const vandrel::tool::StoreErrors errors;
        if (list->parsed()) {
            run_list(options);
        } else if (identify->parsed()) {
            run_identify(options);
        } else if (offer->parsed()) {
            run_offer(options);
        } else if (save->parsed()) {
            run_save(options);
        } else if (browsers->parsed()) {
            run_browsers(options);
        } else if (clear->parsed()) {
            options.paths.clear();
            run_save(options);
        }
        return errors.Count() > 0 ? kStoreFailed : kOk;
    } catch (const std::exception& error) {
        std::cerr << "vandrel: " << error.what() << '\n';
        return kStoreFailed;
    }
}
