// Today's browsers in the sample, each laid out as its installer does it: the files of a
// machine-wide or per-user install, the keys it registers in the view its installer
// writes, its vendor and updater keys; and decoys that look like browsers and are not.
#include <utility>

#include "sample_layout.h"

namespace vandrel::sample {
namespace {

using test::FourPartVersion;
using test::Machine;
using test::ProductStrings;

// The prefixes name no root, since the Installer that uses them supplies it. Those that end in a
// backslash get a subkey name appended; kRegistered has none because its entries are values of
// that one key.
constexpr char kClients[] = "Software\\Clients\\StartMenuInternet\\";
constexpr char kRegistered[] = "Software\\RegisteredApplications";
constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Going through Software\Classes lets a machine-wide and a per-user installer both use the prefix,
// each below its own root.
constexpr char kClasses[] = "Software\\Classes\\";
constexpr char kUserChoice[] = "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\";

// firefox() builds its key names and ProgIds from this text and user_choice() names one of those
// ProgIds, so both must take it from here or the choice would point to a class that does not
// exist.
constexpr char kFirefoxHash[] = "308046B0AF4A39CB";
constexpr char kDeveloperHash[] = "C3B6E5F1A7D24908";
// The suffixes are kept without the dot that joins them to a name; the functions that use them put
// it in front.
constexpr char kBraveSuffix[] = "Z4QKXW2RTM6YBNVJH3LPUDF7GE";
constexpr char kChromiumSuffix[] = "TFMVRFVME5QY6U4BBVKW7UPHQY";

// A Chromium-style resource, with the internal name these builds give (chrome_exe).
ProductStrings chromium_style(const char* company, const char* product, const char* file_name,
                              const char* version) {
    ProductStrings strings = test::ChromiumStyleProduct(company, product, file_name, version);
    // Cuts the file name at its first dot: "chrome.exe" becomes "chrome_exe". A name without a dot
    // would be kept whole, since substr then takes everything.
    strings.internal_name = std::string(file_name).substr(0, std::string(file_name).find('.')) + "_exe";
    return strings;
}

// A Gecko resource: the version text users see, fixed versions milestone.0.0.build, the
// string table of the neutral language.
ProductStrings gecko_style(const char* company, const char* product, const char* description,
                           const char* file_name, const char* version, std::uint16_t build) {
    // Starts from the other family's resource and then replaces the fields in which this one
    // differs, so whatever is not set below keeps the helper's value.
    ProductStrings strings = test::ChromiumStyleProduct(company, product, file_name, version);
    strings.description = description;
    strings.internal_name = product;
    // Only the major number of the text is used: "128.0.3" with build 8948 gives 128.0.0.8948, and
    // "134.0b10" with build 8983 gives 134.0.0.8983. A reader that wants the version users see
    // must therefore take the text.
    const FourPartVersion fixed{test::DottedVersion(version).major, 0, 0, build};
    strings.fixed_file_version = fixed;
    strings.fixed_product_version = fixed;
    strings.translation = test::Translation{0x0000, 0x04b0};
    return strings;
}

// The path may still hold placeholders such as {PF}; they are expanded only when the file is
// written.
SampleFile exe(std::string path, Machine machine, ProductStrings product) {
    SampleFile file;
    file.path = std::move(path);
    file.machine = machine;
    file.product = std::move(product);
    return file;
}

// Drops the last backslash and what follows: "{PF}\A\b.exe" gives "{PF}\A". A path without a
// backslash comes back unchanged.
std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('\\')); }
// Program Files has a space in it, so a command line needs the quotes to show where the path ends.
std::string quoted(const std::string& path) { return "\"" + path + "\""; }

// Shifting puts the low byte first whatever the host's byte order, as the registry stores a 32-bit
// number: dword(1) gives 01 00 00 00. The string may hold zero bytes, so its size counts and not a
// terminator.
std::string dword(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return out;
}

// Writes the values one installer writes below one root, in one view.
class Installer {
public:
    // Several installers may append to the same layout, as when one product writes to both
    // registry views. The layout is held by reference and must outlive the installer.
    Installer(Layout& layout, Root root, Writer writer) : layout_(layout), root_(root), writer_(writer) {}

    // An empty optional as the name stands for the key's default value. The default type 1 is a
    // plain registry string, and placeholders in the text stay as they are here.
    void Text(const std::string& key, std::optional<std::string> name, const std::string& text,
              std::uint32_t type = 1) {
        layout_.values.push_back(SampleValue{root_, writer_, key, std::move(name), type, text, true});
    }
    // Makes the same record as Text, but the type has no default and comes before the data, so
    // numbers, binary data and deliberately mismatched types are spelled out at the call.
    void Raw(const std::string& key, std::optional<std::string> name, std::uint32_t type, const std::string& bytes) {
        layout_.values.push_back(SampleValue{root_, writer_, key, std::move(name), type, bytes, true});
    }

    // Clients\StartMenuInternet\<name> with its Capabilities, and its RegisteredApplications entry.
    void StartMenu(const std::string& name, const std::string& display, const std::string& exe_path,
                   const std::string& url_prog_id, const std::string& file_prog_id) {
        // The name ties three places together: this key, the Startmenu value below, and the value
        // in RegisteredApplications. They have to agree for a reader to get from one to the other.
        const std::string key = kClients + name;
        Text(key, std::nullopt, display);
        // The icon is the bare path with an index after a comma, while the command puts the path
        // in quotes, so a reader has to cope with both forms.
        Text(key + "\\DefaultIcon", std::nullopt, exe_path + ",0");
        Text(key + "\\shell\\open\\command", std::nullopt, quoted(exe_path));
        Text(key + "\\Capabilities", "ApplicationName", display);
        Text(key + "\\Capabilities", "ApplicationIcon", exe_path + ",0");
        Text(key + "\\Capabilities", "ApplicationDescription", display + " browses the web.");
        // The value name is the scheme or file type and the data is a ProgId. The ProgId's own
        // class is not written here; callers add it with ProgId().
        for (const char* scheme : {"http", "https"}) Text(key + "\\Capabilities\\URLAssociations", scheme, url_prog_id);
        for (const char* type : {".htm", ".html"}) Text(key + "\\Capabilities\\FileAssociations", type, file_prog_id);
        Text(key + "\\Capabilities\\Startmenu", "StartMenuInternet", name);
        Raw(key + "\\InstallInfo", "IconsVisible", 4, dword(1));
        // This entry holds a key path and not a program. A reader follows it, relative to the same
        // root, to the Capabilities key written above.
        Text(kRegistered, name, key + "\\Capabilities");
    }

    // A ProgId's open command, and its place among the HTML files' OpenWithProgids.
    void ProgId(const std::string& prog_id, const std::string& description, const std::string& command,
                bool opens_html) {
        // The class goes below the installer's own root, so a per-user install gets a per-user
        // class.
        const std::string key = kClasses + prog_id;
        Text(key, std::nullopt, description);
        Text(key + "\\shell\\open\\command", std::nullopt, command);
        // A ProgId that serves only URLs stops here, so it is not offered for HTML files.
        if (!opens_html) return;
        // The ProgId is the name of the value and the data stays empty; a reader has to list the
        // value names to find it.
        for (const char* type : {".htm", ".html"}) Text(kClasses + std::string(type) + "\\OpenWithProgids", prog_id, "");
    }

    // What a Chromium-family installer registers: StartMenuInternet with its Capabilities,
    // the ProgId, and the uninstall entry, whose command runs setup.exe of the version folder.
    void ChromiumBrowser(const std::string& name, const std::string& display, const std::string& exe_path,
                         const std::string& prog_id, const std::string& version, const std::string& entry,
                         const std::string& publisher, const std::string& setup_arguments) {
        // The version folder is looked for beside the executable, so exe_path must lie directly in
        // the application folder.
        const std::string dir = folder_of(exe_path);
        // One ProgId serves URLs and HTML files alike here, so it is passed twice.
        StartMenu(name, display, exe_path, prog_id, prog_id);
        ProgId(prog_id, display + " HTML Document", quoted(exe_path) + " --single-argument %1", true);
        // The arguments are appended straight after the closing quote, so setup_arguments must
        // begin with a space. With version 131.0.2903.70 the command ends in
        // \131.0.2903.70\Installer\setup.exe" --uninstall and the rest.
        Uninstall(entry, display, version, exe_path + ",0", dir, publisher,
                  quoted(dir + "\\" + version + "\\Installer\\setup.exe") + setup_arguments);
    }

    // App Paths is one key for both views: it looks the same whoever writes it.
    void AppPath(const std::string& file_name, const std::string& exe_path) {
        Writer shared = Writer::any;
        // Text takes its view from writer_, so the shared view is swapped in for the two calls and
        // the installer's own view swapped back after them. Anything added here that writes to App
        // Paths belongs between the swaps.
        std::swap(shared, writer_);
        Text(kAppPaths + file_name, std::nullopt, exe_path);
        Text(kAppPaths + file_name, "Path", folder_of(exe_path));
        std::swap(shared, writer_);
    }

    void Uninstall(const std::string& entry, const std::string& display, const std::string& version,
                   const std::string& icon, const std::string& location, const std::string& publisher,
                   const std::string& uninstall) {
        // The strings are stored as given: the caller quotes the uninstall command and decides
        // whether the icon carries an index.
        const std::string key = kUninstall + entry;
        Text(key, "DisplayName", display);
        Text(key, "DisplayVersion", version);
        Text(key, "DisplayIcon", icon);
        Text(key, "InstallLocation", location);
        Text(key, "Publisher", publisher);
        Text(key, "UninstallString", uninstall);
    }

    // An updater's Clients and ClientState keys for one product GUID.
    void Updater(const std::string& updater_key, const std::string& guid, const std::string& version,
                 const std::string& ap, const std::string& setup_path) {
        // The updater key comes without a trailing backslash. The version lies under Clients, the
        // rest under ClientState, and the same GUID joins the two.
        Text(updater_key + "\\Clients\\" + guid, "pv", version);
        // With an empty ap no value is written at all, which a reader can tell from a value that
        // is there but empty.
        if (!ap.empty()) Text(updater_key + "\\ClientState\\" + guid, "ap", ap);
        // Here the program and its arguments are two values and the path has no quotes, unlike the
        // single command line that Uninstall() stores.
        Text(updater_key + "\\ClientState\\" + guid, "UninstallString", setup_path);
        Text(updater_key + "\\ClientState\\" + guid, "UninstallArguments", "--uninstall");
    }

    // Mozilla's brand key: CurrentVersion, and its Main key with the executable and folder.
    void GeckoBrand(const std::string& brand, const std::string& current, const std::string& exe_path) {
        // CurrentVersion names the subkey that holds Main, so the same text has to be used for
        // both. With "128.0.3 (x64 en-US)" the paths lie in a key of that name below the brand,
        // under Main.
        const std::string key = "Software\\Mozilla\\" + brand;
        Text(key, "CurrentVersion", current);
        Text(key + "\\" + current + "\\Main", "PathToExe", exe_path);
        Text(key + "\\" + current + "\\Main", "Install Directory", folder_of(exe_path));
    }

private:
    Layout& layout_;
    Root root_;
    Writer writer_;
};

void chrome(Layout& layout) {
    const std::string dir = "{PF}\\Google\\Chrome\\Application";
    const std::string path = dir + "\\chrome.exe";
    const char* version = "131.0.6778.86";
    // This one path is used for the file on disk, the uninstall command and the updater's keys, so
    // those entries lead to a program that exists but is no browser.
    const std::string setup = dir + "\\" + version + "\\Installer\\setup.exe";
    layout.files.push_back(exe(path, Machine::x64, chromium_style("Google LLC", "Google Chrome", "chrome.exe", version)));
    // The installer in the version folder: the same company, no browser.
    layout.files.push_back(exe(setup, Machine::x64,
                               chromium_style("Google LLC", "Google Chrome Installer", "setup.exe", version)));
    // The 64-bit installer registers the browser in the 64-bit view, the classes and App
    // Paths keys are shared, and the 32-bit updater keeps its own keys and the uninstall entry.
    Installer x64(layout, Root::machine, Writer::x64);
    // The parts are written one by one and not through ChromiumBrowser(), which would put the
    // uninstall entry into the same view as the rest.
    x64.StartMenu("Google Chrome", "Google Chrome", path, "ChromeHTML", "ChromeHTML");
    x64.ProgId("ChromeHTML", "Chrome HTML Document", quoted(path) + " --single-argument %1", true);
    x64.AppPath("chrome.exe", path);
    Installer x86(layout, Root::machine, Writer::x86);
    x86.Uninstall("Google Chrome", "Google Chrome", version, path + ",0", dir, "Google LLC",
                  quoted(setup) + " --uninstall --channel=stable --system-level");
    x86.Updater("Software\\Google\\Update", "{8A69D345-D564-463C-AFF1-A69D9E530F96}", version, "x64-stable", setup);
    Installer user(layout, Root::user, Writer::any);
    // This per-user value gives a version and no path, so by itself it leads to no executable.
    user.Text("Software\\Google\\Chrome\\BLBeacon", "version", version);
}

void chrome_canary(Layout& layout) {
    const std::string dir = "{LAD}\\Google\\Chrome SxS\\Application";
    const std::string path = dir + "\\chrome.exe";
    const char* version = "133.0.6892.0";
    // Product name, company and file name equal those of the stable build from chrome(). Only the
    // folder, the version and the registered names keep the two apart.
    layout.files.push_back(exe(path, Machine::x64, chromium_style("Google LLC", "Google Chrome", "chrome.exe", version)));
    Installer user(layout, Root::user, Writer::any);
    // Everything is per-user, the uninstall entry included, so one call with one root and one view
    // is enough.
    user.ChromiumBrowser("Google Chrome Canary", "Google Chrome Canary", path, "ChromeSSHTM", version,
                         "Google Chrome SxS", "Google LLC", " --uninstall --chrome-sxs");
    user.Updater("Software\\Google\\Update", "{4EA16AC7-FD5A-47C3-875B-DBF4A2008C20}", version, "x64-canary",
                 dir + "\\" + version + "\\Installer\\setup.exe");
}

void edge(Layout& layout) {
    // The 64-bit build, in Program Files (x86) as its installer puts it.
    const std::string dir = "{PF86}\\Microsoft\\Edge\\Application";
    const std::string path = dir + "\\msedge.exe";
    const char* version = "131.0.2903.70";
    const char* microsoft = "Microsoft Corporation";
    layout.files.push_back(exe(path, Machine::x64, chromium_style(microsoft, "Microsoft Edge", "msedge.exe", version)));
    // The WebView2 runtime and the updater: Microsoft's, Edge-like, no browsers.
    const std::string webview = "{PF86}\\Microsoft\\EdgeWebView\\Application\\" + std::string(version) +
                                "\\msedgewebview2.exe";
    layout.files.push_back(exe(webview, Machine::x64,
                               chromium_style(microsoft, "Microsoft Edge WebView2", "msedgewebview2.exe", version)));
    const std::string updater = "{PF86}\\Microsoft\\EdgeUpdate\\MicrosoftEdgeUpdate.exe";
    // The updater is a 32-bit program with a version of its own, beside 64-bit files of the same
    // company.
    layout.files.push_back(exe(updater, Machine::x86,
                               chromium_style(microsoft, "Microsoft Edge Update", "MicrosoftEdgeUpdate.exe",
                                              "1.3.195.35")));
    Installer x86(layout, Root::machine, Writer::x86);
    // The browser is a 64-bit program, yet its keys go to the 32-bit view. A reader must not infer
    // the machine type from the view in which it found a path.
    x86.ChromiumBrowser("Microsoft Edge", "Microsoft Edge", path, "MSEdgeHTM", version, "Microsoft Edge", microsoft,
                        " --uninstall --msedge --channel=stable --system-level");
    x86.AppPath("msedge.exe", path);
    const std::string setup = dir + "\\" + version + "\\Installer\\setup.exe";
    // The empty text for ap means that no such value is written for this product.
    x86.Updater("Software\\Microsoft\\EdgeUpdate", "{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}", version, "", setup);
    const std::string webview_dir = "{PF86}\\Microsoft\\EdgeWebView\\Application";
    // The uninstall entry has its icon and folder like a browser's, so following DisplayIcon leads
    // to the runtime and the resource there has to settle what it is.
    x86.Uninstall("Microsoft EdgeWebView", "Microsoft Edge WebView2 Runtime", version, webview + ",0", webview_dir,
                  microsoft, quoted(webview_dir + "\\" + version + "\\Installer\\setup.exe") + " --uninstall");
    x86.Updater("Software\\Microsoft\\EdgeUpdate", "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", version, "",
                webview_dir + "\\" + version + "\\Installer\\setup.exe");
    // This value holds the updater's executable, another path in the registry that leads to a
    // program which is no browser.
    x86.Text("Software\\Microsoft\\EdgeUpdate", "path", updater);
    Installer user(layout, Root::user, Writer::any);
    user.Text("Software\\Microsoft\\Edge\\BLBeacon", "version", version);
}

void firefox(Layout& layout) {
    const std::string dir = "{PF}\\Mozilla Firefox";
    const std::string path = dir + "\\firefox.exe";
    const char* mozilla = "Mozilla Corporation";
    // The last argument is the build for the fixed version. The updater and helper below use the
    // same one, so the three files share the version 128.0.0.8948.
    layout.files.push_back(exe(path, Machine::x64, gecko_style(mozilla, "Firefox", "Firefox", "firefox.exe", "128.0.3", 8948)));
    // Beside it: the updater and the uninstall helper, both "Firefox" by product name.
    layout.files.push_back(exe(dir + "\\updater.exe", Machine::x64,
                               gecko_style(mozilla, "Firefox", "Firefox Software Updater", "updater.exe", "128.0.3", 8948)));
    // A 32-bit program inside a 64-bit install: the machine type must be read for each file and
    // not once for the folder.
    layout.files.push_back(exe(dir + "\\uninstall\\helper.exe", Machine::x86,
                               gecko_style(mozilla, "Firefox", "Firefox Helper", "helper.exe", "128.0.3", 8948)));
    Installer x64(layout, Root::machine, Writer::x64);
    const std::string name = std::string("Firefox-") + kFirefoxHash;
    // URLs and files get separate ProgIds in this family. Both names must be the ones that the two
    // ProgId() calls below register.
    x64.StartMenu(name, "Mozilla Firefox", path, std::string("FirefoxURL-") + kFirefoxHash,
                  std::string("FirefoxHTML-") + kFirefoxHash);
    // The false keeps the URL class out of the OpenWithProgids lists of the HTML types.
    x64.ProgId(std::string("FirefoxURL-") + kFirefoxHash, "Firefox URL", quoted(path) + " -osint -url \"%1\"", false);
    x64.ProgId(std::string("FirefoxHTML-") + kFirefoxHash, "Firefox HTML Document",
               quoted(path) + " -osint -url \"%1\"", true);
    x64.AppPath("firefox.exe", path);
    // The entry name and the display name both differ from the StartMenu name, so the entries join
    // through the executable's path and not by name.
    x64.Uninstall("Mozilla Firefox 128.0.3 (x64 en-US)", "Mozilla Firefox (x64 en-US)", "128.0.3", path + ",0", dir,
                  "Mozilla", quoted(dir + "\\uninstall\\helper.exe"));
    x64.GeckoBrand("Mozilla Firefox", "128.0.3 (x64 en-US)", path);
}

void firefox_developer(Layout& layout) {
    const std::string dir = "{PF}\\Firefox Developer Edition";
    const std::string path = dir + "\\firefox.exe";
    const char* brand = "Firefox Developer Edition";
    layout.files.push_back(exe(path, Machine::x64,
                               gecko_style("Mozilla Corporation", brand, brand, "firefox.exe", "134.0b10", 8983)));
    Installer x64(layout, Root::machine, Writer::x64);
    // A hash of its own keeps these ids apart from those of the release install, although both
    // executables are named firefox.exe.
    const std::string url = std::string("FirefoxURL-") + kDeveloperHash;
    const std::string html = std::string("FirefoxHTML-") + kDeveloperHash;
    x64.StartMenu(std::string("Firefox-") + kDeveloperHash, brand, path, url, html);
    x64.ProgId(url, "Firefox Developer Edition URL", quoted(path) + " -osint -url \"%1\"", false);
    x64.ProgId(html, "Firefox Developer Edition HTML Document", quoted(path) + " -osint -url \"%1\"", true);
    // The helper named in this command is not among the files, so the command leads to a path with
    // nothing on disk, while icon and folder still lead to the browser. No App Paths entry is
    // written either: its key is named by the file, and firefox() already uses that one.
    x64.Uninstall("Firefox Developer Edition 134.0b10 (x64 en-US)", "Firefox Developer Edition (x64 en-US)",
                  "134.0b10", path + ",0", dir, "Mozilla", quoted(dir + "\\uninstall\\helper.exe"));
    x64.GeckoBrand(brand, "134.0b10 (x64 en-US)", path);
}

void brave(Layout& layout) {
    const std::string dir = "{LAD}\\BraveSoftware\\Brave-Browser\\Application";
    const std::string path = dir + "\\brave.exe";
    const char* version = "131.1.73.97";
    layout.files.push_back(exe(path, Machine::x64,
                               chromium_style("Brave Software, Inc.", "Brave Browser", "brave.exe", version)));
    // A per-user install beside an older scheme: its names carry the user's suffix.
    Installer user(layout, Root::user, Writer::any);
    const std::string suffix = std::string(".") + kBraveSuffix;
    // The suffix goes onto the StartMenu name and the ProgId but not onto the uninstall entry, so
    // a reader that looks for fixed names finds only the latter.
    user.ChromiumBrowser("Brave" + suffix, "Brave", path, "BraveHTML" + suffix, version, "BraveSoftware Brave-Browser",
                         "Brave Software Inc", " --uninstall");
    // App Paths is written below the user's root here, so a reader that looks only at the
    // machine's misses it.
    user.AppPath("brave.exe", path);
    const std::string setup = dir + "\\" + version + "\\Installer\\setup.exe";
    user.Updater("Software\\BraveSoftware\\Update", "{AFE6A462-C574-4B8A-AF43-4CC60DF4563B}", version,
                 "x64-release", setup);
}

void opera(Layout& layout) {
    const std::string dir = "{LAD}\\Programs\\Opera";
    // The registered paths name the launcher. The browser's main program lies one folder deeper,
    // and no key written here names it.
    const std::string launcher = dir + "\\launcher.exe";
    const char* version = "114.0.5282.102";
    const char* company = "Opera Software";
    layout.files.push_back(exe(launcher, Machine::x64,
                               chromium_style(company, "Opera Internet Browser", "launcher.exe", version)));
    // The real browser and its updater in the version folder beside the launcher.
    const std::string versioned = dir + "\\" + version;
    layout.files.push_back(exe(versioned + "\\opera.exe", Machine::x64,
                               chromium_style(company, "Opera Internet Browser", "opera.exe", version)));
    // Changes a full browser resource only in its description, so the product name still says
    // browser; description, internal name and file name are what show that this is the updater.
    ProductStrings updater = chromium_style(company, "Opera Internet Browser", "opera_autoupdate.exe", version);
    updater.description = "Opera auto-updater";
    layout.files.push_back(exe(versioned + "\\opera_autoupdate.exe", Machine::x64, updater));
    Installer user(layout, Root::user, Writer::any);
    user.StartMenu("OperaStable", "Opera Stable", launcher, "OperaStable", "OperaStable");
    // The capital letter differs from the file's real name on purpose of nothing but case: a
    // reader must ignore case, as Windows does, to see that this command and the other entries
    // mean one program.
    user.ProgId("OperaStable", "Opera Web Document", quoted(dir + "\\Launcher.exe") + " -noautoupdate -- \"%1\"", true);
    user.Uninstall(std::string("Opera ") + version, std::string("Opera Stable ") + version, version, launcher + ",0",
                   dir, "Opera Software", quoted(launcher) + " --uninstall");
}

// Adds the file and no keys. The folder is a parameter so that the current user's install and
// another user's can share this function.
void vivaldi(Layout& layout, const std::string& local_app_data, const std::string& version) {
    const std::string path = local_app_data + "\\Vivaldi\\Application\\vivaldi.exe";
    layout.files.push_back(exe(path, Machine::x64,
                               chromium_style("Vivaldi Technologies AS", "Vivaldi", "vivaldi.exe", version.c_str())));
}

void vivaldi_user(Layout& layout) {
    const std::string dir = "{LAD}\\Vivaldi\\Application";
    const std::string path = dir + "\\vivaldi.exe";
    const char* version = "7.0.3495.27";
    // The file's path is put together inside vivaldi() and again in this function for the keys.
    // The two must stay the same, or the registry would name a missing file.
    vivaldi(layout, "{LAD}", version);
    Installer user(layout, Root::user, Writer::any);
    user.ChromiumBrowser("Vivaldi", "Vivaldi", path, "VivaldiHTM", version, "Vivaldi", "Vivaldi Technologies AS",
                         " --uninstall");
}

void chromium(Layout& layout) {
    const std::string dir = "{LAD}\\Chromium\\Application";
    const std::string path = dir + "\\chrome.exe";
    const char* version = "133.0.6900.0";
    // The file name is the same as that of two other products in the layout; company and product
    // name tell them apart.
    layout.files.push_back(exe(path, Machine::x64,
                               chromium_style("The Chromium Authors", "Chromium", "chrome.exe", version)));
    Installer user(layout, Root::user, Writer::any);
    const std::string suffix = std::string(".") + kChromiumSuffix;
    // As in brave(), the suffix goes on the StartMenu name and the ProgId, while the uninstall
    // entry stays plain.
    user.ChromiumBrowser("Chromium" + suffix, "Chromium", path, "ChromiumHTM" + suffix, version, "Chromium", "Chromium",
                         " --uninstall");
}

// What a Wine prefix brings of its own: the Program Files folders in the registry, its
// Internet Explorer in both, App Paths to the 32-bit one, and http opened by winebrowser,
// a launcher that hands URLs on.
void wine_prefix(Layout& layout) {
    ProductStrings ie;
    ie.company = "Microsoft Corporation";
    // The product name is not that of a browser; only the description and the original file name
    // say what the program is.
    ie.product = "Wine";
    ie.description = "Wine Internet Explorer";
    ie.original_filename = "iexplore.exe";
    ie.file_version = "9.0.8112.16421";
    ie.product_version = "9.0.8112.16421";
    ie.fixed_file_version = {9, 0, 8112, 16421};
    ie.fixed_product_version = {9, 0, 8112, 16421};
    // The table name has a capital B, so a lookup of 040904b0 finds the strings only if it ignores
    // case.
    ie.table_name = "040904B0";
    // Both folders get the same resource, so path and machine type are the only differences
    // between the two files.
    for (const auto& [folder, machine] : {std::pair{"{PF86}", Machine::x86}, std::pair{"{PF}", Machine::x64}}) {
        SampleFile file = exe(std::string(folder) + "\\Internet Explorer\\iexplore.exe", machine, ie);
        layout.files.push_back(file);
    }
    // The path has no placeholder and the product is empty. With has_version false the executable
    // is built without a version resource, so a reader has to cope with a file that exists and
    // tells nothing.
    SampleFile launcher = exe("C:\\windows\\system32\\winebrowser.exe", Machine::x64, {});
    launcher.has_version = false;
    layout.files.push_back(launcher);
    // The Program Files folders, as each view states them.
    constexpr char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
    // ProgramFilesDir depends on the view, {PF} in the 64-bit one and {PF86} in the 32-bit one,
    // while the value marked (x86) is the same in both. Swapping the two installers would send a
    // reader to the wrong folder.
    Installer native(layout, Root::machine, Writer::x64);
    native.Text(kCurrentVersion, "ProgramFilesDir", "{PF}");
    native.Text(kCurrentVersion, "ProgramFilesDir (x86)", "{PF86}");
    Installer redirected(layout, Root::machine, Writer::x86);
    redirected.Text(kCurrentVersion, "ProgramFilesDir", "{PF86}");
    redirected.Text(kCurrentVersion, "ProgramFilesDir (x86)", "{PF86}");
    Installer wine(layout, Root::machine, Writer::any);
    wine.Text(kAppPaths + std::string("iexplore.exe"), std::nullopt, "{PF86}\\Internet Explorer\\iexplore.exe");
    // Written with Text() because AppPath() would leave out the semicolon. A reader has to strip
    // it before it uses the value as a folder.
    wine.Text(kAppPaths + std::string("iexplore.exe"), "Path", "{PF86}\\Internet Explorer;");
    // This command names the 64-bit program while App Paths above names the 32-bit one, so
    // following both gives two separate paths.
    wine.Text(kClasses + std::string("Applications\\iexplore.exe\\shell\\open\\command"), std::nullopt,
              quoted("{PF}\\Internet Explorer\\iexplore.exe") + " %1");
    for (const char* scheme : {"http", "https"}) {
        // The default handler for URLs is the launcher without a version resource, so the program
        // registered for http is not by itself a browser.
        wine.Text(kClasses + std::string(scheme) + "\\shell\\open\\command", std::nullopt,
                  "\"C:\\windows\\system32\\winebrowser.exe\" \"%1\"");
    }
}

// Firefox is the user's choice for http and https.
void user_choice(Layout& layout) {
    Installer user(layout, Root::user, Writer::any);
    for (const char* scheme : {"http", "https"}) {
        // The choice stores only a ProgId. To get to a program, a reader must look up the class
        // that firefox() registers below the machine's root and take its open command.
        user.Text(kUserChoice + std::string(scheme) + "\\UserChoice", "ProgId", std::string("FirefoxURL-") + kFirefoxHash);
        user.Text(kUserChoice + std::string(scheme) + "\\UserChoice", "Hash", "q8bqZbHlkU8=");
    }
}

// A portable browser in a folder of its own, registered nowhere: only the stored list names it.
void portable(Layout& layout) {
    // The same variable feeds the file and the stored list, so the two can not drift apart. The
    // path is absolute and needs no expansion.
    const std::string path = "C:\\PortableApps\\LibreWolf\\librewolf.exe";
    // The only ARM64 executable among these browsers, so this file alone covers that machine type
    // here.
    layout.files.push_back(exe(path, Machine::arm64,
                               gecko_style("LibreWolf", "LibreWolf", "LibreWolf", "librewolf.exe", "133.0", 8872)));
    layout.stored.push_back(path);
}

// Things that look like browsers to a careless reader and are not.
void decoys(Layout& layout) {
    // A program that is no browser, registered in App Paths.
    const std::string editor = "{PF}\\Notepad++\\notepad++.exe";
    ProductStrings notepad = chromium_style("Don HO don.h@free.fr", "Notepad++", "notepad++.exe", "8.7.1");
    // Replaces the name that chromium_style() derived from the file name, which would have been
    // "notepad++_exe".
    notepad.internal_name = "npp";
    layout.files.push_back(exe(editor, Machine::x64, notepad));
    Installer x64(layout, Root::machine, Writer::x64);
    x64.AppPath("notepad++.exe", editor);
    // The icon is a bare path without an index, a form the browsers' entries above do not use.
    x64.Uninstall("Notepad++", "Notepad++ (64-bit x64)", "8.7.1", editor, "{PF}\\Notepad++", "Notepad++ Team",
                  "\"{PF}\\Notepad++\\uninstall.exe\"");

    // A browser removed without its keys: StartMenuInternet and the rest name a missing file.
    Installer x86(layout, Root::machine, Writer::x86);
    const std::string gone = "{PF86}\\Pale Moon\\palemoon.exe";
    // No file is added for this path, and neither ProgId gets a class, so the associations lead
    // nowhere as well.
    x86.StartMenu("Pale Moon", "Pale Moon", gone, "PaleMoonURL", "PaleMoonHTML");
    x86.Uninstall("Pale Moon 33.5.0 (x86 en-US)", "Pale Moon 33.5.0 (x86 en-US)", "33.5.0", gone + ",0",
                  "{PF86}\\Pale Moon", "Moonchild Productions", quoted("{PF86}\\Pale Moon\\uninstall\\helper.exe"));

    // A real browser named only by values of the wrong type: binary text and numbers.
    const std::string typed = "{PF}\\Wrong Types\\seamonkey.exe";
    // The file does exist and its resource is in order, so what keeps it from being found through
    // the keys below is the type of their values.
    layout.files.push_back(exe(typed, Machine::x86,
                               gecko_style("Mozilla Foundation", "SeaMonkey", "SeaMonkey", "seamonkey.exe", "2.53.19", 8514)));
    const std::string seamonkey = std::string(kClients) + "SeaMonkey";
    // The bytes are proper UTF-16 text, but the type is 3, binary. A reader that skips the type
    // check would get a valid name here and, from the icon and App Paths values, a valid path.
    x64.Raw(seamonkey, std::nullopt, 3, test::Utf16Le("SeaMonkey", true));
    // A number where a command line belongs: taken for text, its four bytes 01 00 00 00 would be
    // one character and a terminator.
    x64.Raw(seamonkey + "\\shell\\open\\command", std::nullopt, 4, dword(1));
    x64.Raw(seamonkey + "\\DefaultIcon", std::nullopt, 3, test::Utf16Le(typed + ",0", true));
    x64.Raw(seamonkey + "\\Capabilities\\URLAssociations", "http", 4, dword(7));
    x64.Raw(kRegistered, "SeaMonkey", 3, test::Utf16Le(seamonkey + "\\Capabilities", true));
    x64.Raw(kAppPaths + std::string("seamonkey.exe"), std::nullopt, 3, test::Utf16Le(typed, true));
    x64.Raw(kAppPaths + std::string("seamonkey.exe"), "Path", 4, dword(0));
    // Type 11 is a 64-bit number and the data has the eight bytes it needs. None of them is zero,
    // so a reader that took them for text would find no terminator.
    x64.Raw(kClasses + std::string("SeaMonkeyHTML\\shell\\open\\command"), std::nullopt, 11, std::string(8, '\1'));
    x64.Raw(kUninstall + std::string("SeaMonkey 2.53.19 (x86 en-US)"), "DisplayIcon", 3, test::Utf16Le(typed + ",0", true));
    x64.Raw(kUninstall + std::string("SeaMonkey 2.53.19 (x86 en-US)"), "InstallLocation", 4, dword(2));
    x64.Raw("Software\\Mozilla\\SeaMonkey", "CurrentVersion", 4, dword(2));

    // Command lines no path can be read from.
    Installer user(layout, Root::user, Writer::any);
    const std::string garbage = std::string(kClients) + "Garbage";
    user.Text(garbage, std::nullopt, "Garbage");
    // Quotes, commas and percent signs with nothing that forms a path; the last quote stays open,
    // so a parser that looks for its partner must stop at the end of the text.
    user.Text(garbage + "\\shell\\open\\command", std::nullopt, "\"\"\" ,,, %%% \"\" -- \"%1");
    user.Text(garbage + "\\Capabilities\\URLAssociations", "http", "GarbageURL");
    // The entry has the look of a Capabilities path, but it starts and ends in backslashes and
    // does not match the key written above.
    user.Text(kRegistered, "Garbage", "\\\\\\Capabilities\\\\");
    // The ProgId is the one the URL association above names, so a reader that follows it arrives
    // at a command whose opening quote is never closed.
    user.ProgId("GarbageURL", "Garbage", "\"C:\\Program Files\\Unclosed Quote\\browser.exe --single-argument %1", true);
    // The variable is meant to be undefined, so expansion leaves no usable path. AppPath() also
    // stores the folder part, which is the variable alone.
    user.AppPath("garbage.exe", "%NO_SUCH_VARIABLE%\\garbage.exe");
    // Spaces only: the value is not empty, but trimming leaves nothing.
    user.Text(kAppPaths + std::string("blank.exe"), std::nullopt, "   ");
    // An icon index with no path before it, so cutting at the comma leaves an empty string.
    user.Text(kAppPaths + std::string("comma.exe"), std::nullopt, ",0");

    // Another user's per-user browser, below a name outside ASCII: not the current user's.
    vivaldi(layout, "{USERS}\\\xe5\xbc\xa0\xe4\xbc\x9f\\AppData\\Local", "6.9.3447.54");
}

} // namespace

std::string Expand(const std::string& text, const Folders& folders) {
    // The names are replaced in this order, and text put in by one is searched again for the later
    // ones. The closing brace is part of each name, so {PF} does not match the start of {PF86}.
    const std::pair<const char*, const std::string*> names[] = {
        {"{PF}", &folders.program_files},
        {"{PF86}", &folders.program_files_x86},
        {"{LAD}", &folders.local_app_data},
        {"{USERS}", &folders.users},
    };
    std::string out = text;
    for (const auto& [name, value] : names) {
        const std::string placeholder = name;
        // The search goes on behind the inserted value, so a folder that held its own placeholder
        // would not be expanded without end. With {PF} as "C:\P", "{PF}\a {PF}\b" becomes "C:\P\a
        // C:\P\b"; an unknown name in braces stays as it is.
        for (std::size_t at = out.find(placeholder); at != std::string::npos;
             at = out.find(placeholder, at + value->size())) {
            out.replace(at, placeholder.size(), *value);
        }
    }
    return out;
}

// Each function only appends to the layout, so a new browser needs a function of its own and a
// call here. The entries still hold placeholders when the layout is returned.
Layout ModernLayout() {
    Layout layout;
    chrome(layout);
    chrome_canary(layout);
    edge(layout);
    firefox(layout);
    firefox_developer(layout);
    brave(layout);
    opera(layout);
    vivaldi_user(layout);
    chromium(layout);
    user_choice(layout);
    portable(layout);
    decoys(layout);
    return layout;
}

// Kept apart from ModernLayout() so that the caller can leave it out; main adds it only when the
// prefix has no kernel32.dll in system32.
Layout WinePrefixLayout() {
    Layout layout;
    wine_prefix(layout);
    return layout;
}

} // namespace vandrel::sample
