// The vandrel command: the four exports of the library and the browser inventory, for people and scripts.
#include <CLI/CLI.hpp>

#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "browsers_report.h"
#include "command_text.h"
#include "prefix_option.h"
#include "report.h"
#include "store_check.h"
#include "store_errors.h"
#include "vandrel.h"
#include "vandrel_browsers.h"

namespace {

using vandrel::tool::Classified;

// Scripts see these three values. Every nonzero code from CLI11 is folded into kUsage, so 1 is
// left to mean that a command failed after its arguments were accepted.
enum ExitStatus { kOk = 0, kStoreFailed = 1, kUsage = 2 };

// Filled by the parser, then read by the run functions. Both paths and texts arrive as UTF-8 and
// are rewritten in place to the ANSI code page before a command runs; prefix is not converted.
struct Options {
    std::string prefix;
    bool json = false;
    std::vector<std::string> paths;
    std::vector<std::string> texts;
};

// Gives one item for each path in the same order, duplicates included, so the output lines up with
// the input.
std::vector<Classified> classify_all(const std::vector<std::string>& paths) {
    std::vector<Classified> items;
    items.reserve(paths.size());
    for (const std::string& path : paths) {
        items.push_back(vandrel::tool::Classify(path));
    }
    return items;
}

// Only the JSON form classifies the paths; the plain form prints them as they are. The text is
// collected in a stream first, so WriteOut gets it whole as one UTF-8 string.
void print_list(const Options& options, const BrowserPathList& list) {
    std::ostringstream out;
    if (options.json) {
        vandrel::tool::PrintJson(out, classify_all({list.begin(), list.end()}));
    } else {
        vandrel::tool::PrintPaths(out, list);
    }
    vandrel::tool::WriteOut(out.str());
}

// The list the command stored, as the store now reads; false (with a message) when it reads otherwise.
bool check_store(const BrowserPathList& list) {
    std::size_t read_back = 0;
    if (vandrel::tool::StoreReadsBack(list, read_back)) {
        return true;
    }
    vandrel::tool::WriteError("vandrel: the store does not read back as saved (" + std::to_string(list.size()) +
                              " paths saved, " + std::to_string(read_back) + " read back)\n");
    return false;
}

// The list is printed before the store is checked, so the caller gets it on standard output even
// when the read-back fails and the exit status is 1.
bool run_list(const Options& options) {
    BrowserPathList list;
    GetBrowserPathList(list);
    print_list(options, list);
    return check_store(list);
}

// Saves no list, so there is nothing to read back and no result to return; the exit status then
// depends on the counted error boxes alone.
void run_identify(const Options& options) {
    const std::vector<Classified> items = classify_all(options.paths);
    std::ostringstream out;
    if (options.json) {
        vandrel::tool::PrintJson(out, items);
    } else {
        vandrel::tool::PrintClassified(out, items);
    }
    vandrel::tool::WriteOut(out.str());
}

bool run_offer(const Options& options) {
    BrowserPathList list;
    GetBrowserPathList(list);
    // Each text is applied to the list the previous one left, so the order of the arguments can
    // matter. The store is written once, after the last text.
    for (const std::string& text : options.texts) {
        UpdateList(list, KString(text.c_str()));
    }
    SaveBrowserPathList(list);
    print_list(options, list);
    return check_store(list);
}

bool run_save(const Options& options) {
    BrowserPathList list(options.paths.begin(), options.paths.end());
    SaveBrowserPathList(list);
    // Without --json a save prints nothing on success. With it, the list just saved is shown, and
    // an empty one appears as [].
    if (options.json) {
        print_list(options, list);
    }
    return check_store(list);
}

// Reads only: nothing is stored, so no store error can follow.
void run_browsers(const Options& options) {
    const std::vector<vandrel::InstalledBrowser> browsers = vandrel::ListInstalledBrowsers();
    std::ostringstream out;
    if (options.json) {
        vandrel::tool::PrintBrowserJson(out, browsers);
    } else {
        vandrel::tool::PrintBrowserTable(out, browsers);
    }
    vandrel::tool::WriteOut(out.str());
}

// The first word that is neither an option nor an option's value, when it names no command.
std::optional<std::string> unknown_command(CLI::App& app, const std::vector<std::string>& words) {
    // Starts at 1 to pass over the program name.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--prefix") {
            // Skips the option's value so that it is not taken for a command: in "--prefix dir
            // list", dir is passed over and list is tested. The form "--prefix=dir" is a single
            // word starting with a dash and needs no skip.
            ++i;
        } else if (word.empty() || word[0] != '-') {
            if (app.get_subcommands([&word](CLI::App* sub) { return sub->get_name() == word; }).empty()) {
                return word;
            }
            // The first plain word is a known command, so the search ends here. Later words are
            // its arguments and must not be tested as command names.
            return std::nullopt;
        }
    }
    // No command word was found, as with --help alone; the parser then decides what to do.
    return std::nullopt;
}

// The paths and texts in the library's code page, before any call; false with a message
// naming the first one the code page cannot spell.
bool to_ansi(std::vector<std::string>& words) {
    for (std::string& word : words) {
        std::optional<std::string> ansi = vandrel::tool::Utf8ToAnsi(word);
        if (!ansi) {
            vandrel::tool::WriteError("vandrel: '" + word + "' cannot be written in the ANSI code page (" +
                                      vandrel::tool::AnsiCodePageName() + ") that the library uses\n");
            return false;
        }
        // Replaced only after the conversion succeeded, so the message above can still print the
        // word as UTF-8. When a later word fails, the earlier ones are already converted, and the
        // caller must stop rather than use the mixture.
        word = std::move(*ansi);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"vandrel: finds the web browsers of a Windows machine (or a Wine prefix) and keeps their list "
                 "for the current user."};
    app.set_version_flag("--version", std::string("vandrel ") + VANDREL_VERSION);
    // Exactly one command for each call, which is why at most one branch of the dispatch below
    // runs.
    app.require_subcommand(1, 1);
    if (vandrel::tool::PrefixOptionSupported()) {
        app.add_option("--prefix", options.prefix,
                       "Existing Wine-style prefix folder to work on (default: VANDREL_PREFIX, else WINEPREFIX, "
                       "which must exist too, else ${XDG_DATA_HOME:-~/.local/share}/vandrel, made on a first "
                       "write)");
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
    // Bound to the same field as the flag on the main command, so "--json browsers" and "browsers
    // --json" have the same effect. Its own help text describes the different keys this command
    // prints.
    browsers->add_flag("--json", options.json,
                       "Print a JSON array of {path, family, name, channel, version, arch, scope, default, "
                       "found_by, classic}");

    std::vector<std::string> words = vandrel::tool::Utf8Arguments(argc, argv);
    // Runs before the parser so that a mistyped command gets a message listing the valid ones.
    if (const auto unknown = unknown_command(app, words)) {
        vandrel::tool::WriteError("vandrel: unknown command '" + *unknown +
                                  "' (commands: list, identify, offer, save, clear, browsers)\n"
                                  "Run with --help for more information.\n");
        return kUsage;
    }
    // These pointers lead into the strings of words, so words must not be changed or destroyed
    // until the parse is done. For an empty argument, &word[0] points at its terminating NUL.
    std::vector<char*> word_pointers;
    for (std::string& word : words) {
        word_pointers.push_back(&word[0]);
    }
    try {
        app.parse(static_cast<int>(word_pointers.size()), word_pointers.data());
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        // Help and version requests also arrive as exceptions, with code 0, and end as kOk. The
        // text goes through string streams so that WriteOut and WriteError can convert it for a
        // console.
        const int code = app.exit(error, out, err);
        vandrel::tool::WriteOut(out.str());
        vandrel::tool::WriteError(err.str());
        return code == 0 ? kOk : kUsage;
    }
    // Only one of the two vectors can be filled, since a single command is parsed; the empty one
    // passes at once.
    if (!to_ansi(options.paths) || !to_ansi(options.texts)) {
        return kUsage;
    }

    std::string prefix_error;
    // Must come before the commands below, because it settles which prefix their library calls
    // work on.
    if (!vandrel::tool::ChoosePrefix(options.prefix, prefix_error)) {
        vandrel::tool::WriteError("vandrel: " + prefix_error + "\n");
        return kUsage;
    }

    try {
        // Has to live through the whole command: its constructor zeroes the count and installs the
        // handler that counts error boxes, and its destructor removes it. The count is read while
        // the object still exists.
        const vandrel::tool::StoreErrors errors;
        bool stored = true; // the store reads back as the command saved it
        if (list->parsed()) {
            stored = run_list(options);
        } else if (identify->parsed()) {
            run_identify(options);
        } else if (offer->parsed()) {
            stored = run_offer(options);
        } else if (save->parsed()) {
            stored = run_save(options);
        } else if (browsers->parsed()) {
            run_browsers(options);
        } else if (clear->parsed()) {
            // An empty list takes the same path as any other save, including the read-back, which
            // must then find no entries.
            options.paths.clear();
            stored = run_save(options);
        }
        // Either sign of failure is enough: a command that showed one error box returns 1 even if
        // the store reads back correctly, and so does a mismatch without a box.
        return errors.Count() > 0 || !stored ? kStoreFailed : kOk;
    } catch (const std::exception& error) {
        vandrel::tool::WriteError(std::string("vandrel: ") + error.what() + "\n");
        return kStoreFailed;
    }
}
