// Installing packages: every message, reload and enable after install, confinement of members.
#include "plugin_test_support.h"
#include "plugins/plugin_manifest.h"
#include "plugins/plugin_package.h"
#include "support/temp_settings.h"
#include "support/test_utils.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace vellumark;
using namespace vellumark::test;

namespace {

// Runs packages through install and uninstall and checks the returned message, the files on disk,
// the loaded plug-ins and the settings. A test builds a zip in a temporary workspace, sometimes
// alters its bytes afterwards, and hands it to a PluginManager that shares the fixture's settings
// and log. The manager scans the plug-in folder when it is constructed, which the fixture puts off
// until manager() is first called, so folders and settings meant for that scan have to be in place
// before then. Two tests go below the manager, to the unpacking bound and to the cleaning of
// member paths.
class PluginInstall : public testing::Test {
protected:
    QString plugins() const { return ws.path(QStringLiteral("plugins")); }
    // Tests that need two packages side by side pass different names, since the default gives both
    // the same path.
    QString package(const std::vector<ZipMember>& members, const QString& name = "p.vmp") {
        const QString path = ws.path(name);
        write_zip(path, members);
        return path;
    }
    PluginManager& manager() {
        // Built on first use and then kept, so later calls in a test see the same loaded plug-ins.
        // It is declared after the workspace, settings and log and is therefore destroyed before
        // them.
        if (!_manager)
            _manager = std::make_unique<PluginManager>(plugins(), settings, log.sink());
        return *_manager;
    }
    // Every file below the workspace, relative to it (packages and settings aside).
    QStringList files_below_workspace() const {
        QStringList found;
        // The Hidden and System filters make dot files and dangling links show up too, so a stray
        // file of that sort would also fail the comparison.
        QDirIterator it(ws.dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(ws.dir.path()).relativeFilePath(it.next());
        found.removeIf([](const QString& f) { return f.endsWith(".vmp"); });
        // QDirIterator promises no order, while the tests compare with a fixed list.
        found.sort();
        return found;
    }

    TempWorkspace ws;
    Settings settings = config::DEFAULTS();
    DiagnosticLog log;

private:
    std::unique_ptr<PluginManager> _manager;
};

struct RefusedCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    std::vector<ZipMember> members;
    const char* message;
};

// Without this, GoogleTest would describe a failing parameter by its raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

// Uses WithParamInterface because PluginInstall already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class InstallRefused : public PluginInstall, public testing::WithParamInterface<RefusedCase> {};

TEST_P(InstallRefused, GivesItsMessageAndWritesNothing) {
    const QString path = package(GetParam().members);
    const PluginActionResult result = manager().install_plugin(path);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, QString::fromUtf8(GetParam().message));
    // isEmpty counts files and folders alike, so a leftover unpacking folder would fail here as
    // well.
    EXPECT_TRUE(QDir(plugins()).isEmpty()) << "nothing was extracted";
    EXPECT_TRUE(manager().list_plugins().isEmpty());
}

// Takes the bytes as they are, for manifests that are malformed on purpose. The Json overload
// below is for well-formed ones with unusual members. A bare string literal could convert to
// either type, which is why the 1e999 case spells out QByteArray.
ZipMember manifest_member(const QByteArray& bytes) {
    return {"manifest.json", bytes};
}
ZipMember manifest_member(const Json& members) {
    return {"manifest.json", manifest(members)};
}

// The messages show how far a package got. Text that does not parse, including a byte-order mark
// or a number too large for a double, is an invalid manifest.json; bad UTF-8, a non-object, a
// repeated path and a symbolic link give their reason after "Installation failed"; and an id that
// is absent, no string or unfit as a folder name counts as missing. "./manifest.json" reduces to
// "manifest.json", so that package holds one path twice.
INSTANTIATE_TEST_SUITE_P(
    Plugin, InstallRefused,
    testing::Values(
        RefusedCase{"no_manifest",
                    {{"sub/manifest.json", "{}"}, {"plugin.so", "x"}},
                    "Missing manifest.json"},
        RefusedCase{
            "manifest_upper_case", {{"Manifest.json", R"({"id":"x"})"}}, "Missing manifest.json"},
        RefusedCase{"syntax_error",
                    {manifest_member(fixture("syntax_error.json"))},
                    "Invalid manifest.json"},
        RefusedCase{
            "byte_order_mark", {manifest_member(fixture("bom.json"))}, "Invalid manifest.json"},
        RefusedCase{"number_beyond_a_double",
                    {manifest_member(QByteArray(R"({"id":"x","version":1e999})"))},
                    "Invalid manifest.json"},
        RefusedCase{"not_utf8",
                    {manifest_member(fixture("not_utf8.json"))},
                    "Installation failed: manifest.json is not valid UTF-8"},
        RefusedCase{"not_object",
                    {manifest_member(fixture("not_object.json"))},
                    "Installation failed: manifest.json does not hold a JSON object"},
        RefusedCase{
            "id_absent", {manifest_member(Json{{"name", "n"}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_null", {manifest_member(Json{{"id", nullptr}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_empty", {manifest_member(Json{{"id", ""}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_number", {manifest_member(Json{{"id", 5}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_dot", {manifest_member(Json{{"id", "."}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_dotdot", {manifest_member(Json{{"id", ".."}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{"id_parent_path",
                    {manifest_member(Json{{"id", "../evil"}})},
                    "Invalid manifest: missing 'id'"},
        RefusedCase{
            "id_slash", {manifest_member(Json{{"id", "a/b"}})}, "Invalid manifest: missing 'id'"},
        RefusedCase{"id_backslash",
                    {manifest_member(Json{{"id", "a\\b"}})},
                    "Invalid manifest: missing 'id'"},
        RefusedCase{"id_drive",
                    {manifest_member(Json{{"id", "C:evil"}})},
                    "Invalid manifest: missing 'id'"},
        RefusedCase{"same_path_twice",
                    {manifest_member(Json{{"id", "first"}}),
                     {"./manifest.json", manifest(Json{{"id", "second"}})}},
                    "Installation failed: package holds 'manifest.json' more than once"},
        RefusedCase{"symlink_member",
                    {manifest_member(Json{{"id", "linked"}}), {"link", "/etc", true}},
                    "Installation failed: package member 'link' is a symbolic link"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PluginInstall, MissingAndNonZipFiles) {
    EXPECT_EQ(manager().install_plugin(ws.path("absent.vmp")).message,
              QStringLiteral("Plugin file not found"));
    write_file(ws.path("text.vmp"), "just some text, not an archive");
    EXPECT_EQ(manager().install_plugin(ws.path("text.vmp")).message,
              QStringLiteral("Invalid plugin file format"));
    // A directory exists, so it gets past the "not found" answer and is refused for its format
    // instead.
    EXPECT_EQ(manager().install_plugin(ws.dir.path()).message,
              QStringLiteral("Invalid plugin file format"));
}

TEST_F(PluginInstall, DamagedMemberDataIsAnInvalidFormat) {
    std::vector<ZipMember> members = package_of({{"id", "damaged"}}, {});
    // The marker is looked up in the archive's raw bytes, so this member's data has to be stored
    // there unchanged.
    members.push_back({"data.bin", QByteArray("MARKER-") + QByteArray(4000, 'x')});
    QString path = package(members);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("MARKER-");
    ASSERT_GE(at, 0);
    // The data is 7 marker bytes and 4000 fillers, so offset 2000 falls well inside it. The length
    // stays the same and only the content disagrees with the checksum.
    bytes[at + 2000] = 'y'; // the checksum no longer matches
    // Reading left the position at the end of the file; without the seek the changed bytes would
    // be appended as a second copy.
    file.seek(0);
    file.write(bytes);
    file.close();

    EXPECT_EQ(manager().install_plugin(path).message, QStringLiteral("Invalid plugin file format"));
    EXPECT_TRUE(QDir(plugins()).isEmpty()) << "the members before the damaged one are gone too";
    // Uses the same id again: a folder left by the failed attempt would make this answer "already
    // installed".
    write_zip(path, package_of({{"id", "damaged"}}, {}));
    EXPECT_TRUE(manager().install_plugin(path).success) << "no half-installed folder in the way";
}

// An install killed part-way leaves its unpacking folder, which the next start clears away.
TEST_F(PluginInstall, AnUnfinishedUnpackingIsRemovedAtStart) {
    write_file(QDir(plugins()).filePath("_installing-a1b2c3/manifest.json"),
               manifest({{"id", "half"}}));
    write_file(QDir(plugins()).filePath("kept/manifest.json"), manifest({{"id", "kept"}}));
    // This first call constructs the manager, and with it runs the clean-up. "kept" has a manifest
    // but no module, so it is not loaded, yet it must stay on disk: only the unfinished folder
    // goes.
    EXPECT_TRUE(manager().list_plugins().isEmpty());
    EXPECT_EQ(QDir(plugins()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"kept"});
}

TEST_F(PluginInstall, APackageAnnouncingAnEnormousMemberWritesNothing) {
    std::vector<ZipMember> members = package_of({{"id", "bomb"}}, {});
    members.push_back({"bomb.bin", QByteArray(1 << 20, '\0'), false, true});
    const QString path = package(members);
    // The member really holds 1 MiB, but its declared size becomes 4294967280 bytes, 16 short of 4
    // GiB. The refusal therefore rests on the declared size, before anything is unpacked.
    forge_declared_size(path, "bomb.bin", 0xFFFFFFF0u);

    EXPECT_EQ(manager().install_plugin(path).message,
              QStringLiteral("Installation failed: package unpacks to more than %1 bytes")
                  .arg(MAX_UNPACKED_BYTES));
    EXPECT_TRUE(QDir(plugins()).isEmpty());
}

// The bound holds for what the members really unpack to, whatever sizes they declare.
TEST_F(PluginInstall, UnpackingStopsAtTheBound) {
    const QByteArray zeros(4000, '\0');
    // Three members of 4000 bytes make 12000 in all, against limits of 3000 for reading one member
    // and 6000 for unpacking the whole package.
    const QString path = package({{"manifest.json", zeros, false, true},
                                  {"a.bin", zeros, false, true},
                                  {"b.bin", zeros, false, true}});
    const QString too_large = QStringLiteral("package unpacks to more than 6000 bytes");
    // Returns the text of the exception, or an empty string if nothing was thrown, so a call that
    // wrongly succeeds fails the comparison.
    auto message_of = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };

    EXPECT_EQ(message_of([&] { PluginPackage(path, 3000).read_member("manifest.json"); }),
              QStringLiteral("package unpacks to more than 3000 bytes"));
    // The honest sizes already add up to 12000, so the package is refused before the target folder
    // is created.
    EXPECT_EQ(message_of([&] { PluginPackage(path, 6000).extract_to(ws.path("honest")); }),
              too_large);
    EXPECT_FALSE(QFileInfo::exists(ws.path("honest"))) << "refused before writing";

    // Now the declared sizes add up to 4000 + 1 + 1 = 4002, which fits into 6000. Only counting
    // the bytes as they are unpacked can stop it: manifest.json and a.bin together reach 8000, so
    // b.bin must not appear.
    forge_declared_size(path, "a.bin", 1);
    forge_declared_size(path, "b.bin", 1);
    EXPECT_EQ(message_of([&] { PluginPackage(path, 6000).extract_to(ws.path("lying")); }),
              too_large);
    EXPECT_FALSE(QFileInfo::exists(ws.path("lying/b.bin")));
}

TEST_F(PluginInstall, SuccessNamesTheManifestNameOrTheId) {
    PluginActionResult named = manager().install_plugin(
        package(package_of({{"id", "alpha"}, {"name", "Alpha Pack"}}, "alpha"), "a.vmp"));
    EXPECT_TRUE(named.success);
    EXPECT_EQ(named.message, QStringLiteral("Plugin 'Alpha Pack' installed successfully"));
    // Without a "name" in the manifest the message falls back to the id.
    PluginActionResult unnamed =
        manager().install_plugin(package(package_of({{"id", "beta"}}, "beta"), "b.vmp"));
    EXPECT_TRUE(unnamed.success);
    EXPECT_EQ(unnamed.message, QStringLiteral("Plugin 'beta' installed successfully"));

    EXPECT_EQ(ids_of(manager().list_plugins()), (QStringList{"alpha", "beta"}));
    EXPECT_TRUE(manager().get_plugin("beta")->enabled());
    // "scihub" comes from the default settings; each install appends its id behind what is there.
    EXPECT_EQ(settings["enabled_plugins"], Json::array({"scihub", "alpha", "beta"}));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(PluginInstall, AlreadyInstalledChangesNothing) {
    const QString path = package(package_of({{"id", "alpha"}}, "alpha"));
    ASSERT_TRUE(manager().install_plugin(path).success);
    // Kept for a pointer comparison: a reload would replace the instance even though the list
    // looked the same.
    const auto before = manager().get_plugin("alpha");
    // Whatever already bears the id's name blocks the install, even a plain file that was never a
    // plug-in.
    write_file(QDir(plugins()).filePath("taken"), "a plain file with the id's name");

    EXPECT_EQ(manager().install_plugin(path).message,
              QStringLiteral("Plugin 'alpha' already installed"));
    EXPECT_EQ(manager().get_plugin("alpha"), before) << "no reload";
    EXPECT_EQ(
        manager().install_plugin(package(package_of({{"id", "taken"}}, "beta"), "t.vmp")).message,
        QStringLiteral("Plugin 'taken' already installed"));
}

TEST_F(PluginInstall, PackageWithoutCodeInstallsButNeverLoads) {
    const QString path = package(package_of({{"id", "empty"}}, {}));
    const PluginActionResult result = manager().install_plugin(path);
    // Success means that the package was unpacked, not that a plug-in was loaded from it. The
    // folder still occupies the id, so a second attempt is refused although the list is empty.
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.message, QStringLiteral("Plugin 'empty' installed successfully"));
    EXPECT_TRUE(QFileInfo(QDir(plugins()).filePath("empty/manifest.json")).isFile());
    EXPECT_TRUE(manager().list_plugins().isEmpty());
    EXPECT_EQ(manager().install_plugin(path).message,
              QStringLiteral("Plugin 'empty' already installed"));
}

TEST_F(PluginInstall, ReloadGivesFreshInstancesAndKeepsEarlierPlaces) {
    // Has to happen before the first manager() call, whose scan loads it.
    place_plugin(plugins(), "zz_beta", manifest({{"id", "beta"}}), "beta");
    const auto old_beta = manager().get_plugin("beta");
    ASSERT_TRUE(old_beta);
    ASSERT_TRUE(manager().install_plugin(package(package_of({{"id", "alpha"}}, "alpha"))).success);
    // A fresh scan by folder name would put "alpha" before "zz_beta"; the reload after an install
    // keeps beta in its earlier place and adds the newcomer at the end.
    EXPECT_EQ(ids_of(manager().list_plugins()), (QStringList{"beta", "alpha"}));
    EXPECT_NE(manager().get_plugin("beta"), old_beta);
}

TEST_F(PluginInstall, AnIdListedBeforeInstallIsEnabledByLoadAndAgainByInstall) {
    settings["enabled_plugins"] = Json::array({"alpha"});
    ASSERT_TRUE(manager().install_plugin(package(package_of({{"id", "alpha"}}, "alpha"))).success);
    // The first call comes from the reload, which finds the id in the settings, and the second
    // from the install's own enabling. The id must still be listed just once.
    EXPECT_EQ(hook_calls(manager().get_plugin("alpha"), "on_enable"), 2);
    EXPECT_EQ(settings["enabled_plugins"], Json::array({"alpha"}));
}

TEST_F(PluginInstall, UninstallKeepsTheConfigurationAndReinstallBringsItBack) {
    const QString path = package(package_of({{"id", "alpha"}}, "alpha"));
    ASSERT_TRUE(manager().install_plugin(path).success);
    manager().set_plugin_config("alpha", {{"a", 7}});

    const PluginActionResult removed = manager().uninstall_plugin("alpha");
    EXPECT_TRUE(removed.success);
    EXPECT_EQ(removed.message, QStringLiteral("Plugin 'alpha' uninstalled successfully"));
    EXPECT_FALSE(QFileInfo::exists(QDir(plugins()).filePath("alpha")));
    EXPECT_EQ(settings["enabled_plugins"], Json::array({"scihub"}));
    // Uninstalling takes the id out of the enabled list but leaves its entry under plugin_configs,
    // which the reinstalled plug-in then picks up in place of its default.
    EXPECT_EQ(settings["plugin_configs"]["alpha"], (Json{{"a", 7}}));

    ASSERT_TRUE(manager().install_plugin(path).success);
    EXPECT_EQ(manager().get_plugin_config("alpha"), (Json{{"a", 7}}));
}

// The code of the uninstalled version may still be in memory; the new version's code runs.
TEST_F(PluginInstall, ReinstallingAnotherVersionLoadsItsCode) {
    // Both versions unpack to the same folder, so the path of the module cannot tell them apart.
    // The name reported by the running code, Alpha or Beta, shows which one was loaded.
    ASSERT_TRUE(
        manager().install_plugin(package(package_of({{"id", "same"}}, "alpha"), "v1.vmp")).success);
    EXPECT_EQ(manager().get_plugin("same")->name(), QStringLiteral("Alpha"));
    ASSERT_TRUE(manager().uninstall_plugin("same").success);
    ASSERT_TRUE(
        manager().install_plugin(package(package_of({{"id", "same"}}, "beta"), "v2.vmp")).success);
    EXPECT_EQ(manager().get_plugin("same")->name(), QStringLiteral("Beta"));
}

TEST_F(PluginInstall, InstallingAPluginThatFailsToLoadReportsSuccessAndADiagnostic) {
    const PluginActionResult result =
        manager().install_plugin(package(package_of({{"id", "ctor"}}, "throw_construct")));
    EXPECT_TRUE(result.success);
    // The constructor's exception goes to the log rather than into the result, and the id is not
    // added to the enabled list.
    EXPECT_EQ(log.lines, QStringList{"Failed to load plugin ctor: constructor refused"});
    EXPECT_TRUE(manager().list_plugins().isEmpty());
    EXPECT_EQ(settings["enabled_plugins"], Json::array({"scihub"}));
}

// Hostile member paths land inside the plug-in's own folder; nothing appears anywhere else.
TEST_F(PluginInstall, MemberPathsAreConfinedToThePluginFolder) {
    std::vector<ZipMember> members = package_of({{"id", "slip"}}, {});
    for (const char* name : {"../outside.txt", "/abs/evil.txt", "C:\\drive.txt", "sub/../../up.txt",
                             "..\\..\\win.txt", "./ok/x.txt", "dir/"})
        members.push_back({name, QByteArray(name)});
    const PluginActionResult result = manager().install_plugin(package(members));
    ASSERT_TRUE(result.success) << result.message.toStdString();
    // A ".." is dropped rather than resolved: "sub/../../up.txt" becomes "sub/up.txt", not
    // "up.txt". Drive letters and leading slashes go too, and backslashes separate folders like
    // slashes.
    EXPECT_EQ(files_below_workspace(),
              (QStringList{"plugins/slip/abs/evil.txt", "plugins/slip/drive.txt",
                           "plugins/slip/manifest.json", "plugins/slip/ok/x.txt",
                           "plugins/slip/outside.txt", "plugins/slip/sub/up.txt",
                           "plugins/slip/win.txt"}));
    // The list above holds files only, so the empty folder made from the member "dir/" needs a
    // check of its own.
    EXPECT_TRUE(QFileInfo(QDir(plugins()).filePath("slip/dir")).isDir());
    QFile outside(QDir(plugins()).filePath("slip/outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
    EXPECT_EQ(outside.readAll(), QByteArray("../outside.txt"));
}

TEST(ConfinedMemberPath, DropsEverythingThatLeadsOutside) {
    // Paths are cleaned part by part: "a/../../b" loses both ".." and keeps "a/b". Three dots are
    // an ordinary name and stay, while a path made only of dots and slashes, such as "./././",
    // ends up empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"plugin.so", "plugin.so"},
        {"a/b/c.txt", "a/b/c.txt"},
        {"/etc/passwd", "etc/passwd"},
        {"../../x", "x"},
        {"a/../../b", "a/b"},
        {"C:/Windows/x", "Windows/x"},
        {"d:\\temp\\y", "temp/y"},
        {"\\\\server\\share\\z", "server/share/z"},
        {"./././", ""},
        {"..", ""},
        {"a//b", "a/b"},
        {"...", "..."},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(confined_member_path(name), expected) << name.toStdString();
}

} // namespace

// The check read the first of two "manifest.json" members and the unpacking wrote the last: a
// package could take another plug-in's id, its settings, and its folder at uninstall.
TEST_F(PluginInstall, PackageWithAMemberNameTwiceIsRefusedAndTheGenuinePluginKept) {
    ASSERT_TRUE(
        manager().install_plugin(package(package_of({{"id", "alpha"}}, "alpha"), "a.vmp")).success);
    std::vector<ZipMember> members = package_of({{"id", "innocent"}}, "beta");
    members.push_back({"manifest.jsoN", manifest(Json{{"id", "alpha"}})});
    const QString hostile = package(members, "hostile.vmp");
    // The second manifest is written under a name differing in one letter and then renamed in
    // place. Both names have 13 characters, so the sizes and offsets recorded in the archive still
    // hold.
    forge_member_name(hostile, "manifest.jsoN", "manifest.json");

    const PluginActionResult result = manager().install_plugin(hostile);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "Installation failed: package holds 'manifest.json' more than once");
    EXPECT_EQ(QDir(plugins()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"alpha"});
    EXPECT_EQ(ids_of(manager().list_plugins()), QStringList{"alpha"});
    // The folder list alone would not notice an overwritten manifest, so the id is read back from
    // disk.
    EXPECT_EQ(
        json_text(parse_manifest(read_all(QDir(plugins()).filePath("alpha/manifest.json"))), "id"),
        "alpha");
}
