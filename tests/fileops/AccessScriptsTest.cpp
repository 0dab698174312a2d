#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fileops/AccessScripts.h"
#include "fileops/SystemAccess.h"
#include "platform/Process.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace stdfs = std::filesystem;

// The Mac's scripts run here against stand-ins for its ACL tools, which keep a folder's entries in
// a ".acl" file inside it, in the Mac's listing form, and log each call to "log" beside themselves.
class MacScriptTest : public ::testing::Test {
protected:
    // Both tools exit with 64 on a form of call they do not know, so a script that starts calling
    // them differently does not pass unnoticed.
    void SetUp() override {
        standIn("ls",
                // ls -lde FOLDER: the folder's line, with its name as given, then its entries.
                "[ \"$1\" = -lde ] || exit 64\n"
                "printf 'drwxr-xr-x+ 3 root  wheel  96 May  1 10:22 %s\\n' \"$2\"\n"
                "if [ -f \"$2/.acl\" ]; then cat \"$2/.acl\"; fi\n");
        // The call is logged before the removal is tried, so a refused one is in the log too.
        // Removing 1 from entries 0, 1 and 2 leaves 0 and turns 2 into 1. An index that is not
        // there makes awk exit with 1, and the entries are left as they were. The result goes
        // through .acl.new because awk is still reading .acl while it prints.
        standIn("chmod",
                "log=\"$(dirname \"$0\")/log\"\n"
                "case $1 in\n"
                "+a) ace=$2; shift 2; for p; do printf '+a %s %s\\0' \"$ace\" \"$p\" >> \"$log\"; done ;;\n"
                // -a# N FOLDER: removes entry N; the ones after it move up, as on the Mac.
                "-a#) printf '%s %s\\0' \"$2\" \"$3\" >> \"$log\"\n"
                "  if [ -e \"$3/.refuse\" ]; then echo \"chmod: Failed to remove ACE: $3\" >&2; exit 1; fi\n"
                "  awk -v n=\"$2\" '{ i = $1; sub(\":\", \"\", i); i += 0; if (i == n) { found = 1; next }\n"
                "    if (i > n) sub(/[0-9]+:/, (i - 1) \":\"); print } END { exit !found }' \"$3/.acl\" "
                "> \"$3/.acl.new\" || { echo \"chmod: No ACE $2\" >&2; exit 1; }\n"
                "  mv \"$3/.acl.new\" \"$3/.acl\" ;;\n"
                "*) exit 64 ;;\n"
                "esac\n");
    }

    void standIn(const std::string& name, const std::string& body) const {
        const std::string path = bin() + "/" + name;
        tree.write(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
    }

    std::string bin() const { return tree.sys("/stand-ins"); }

    ProcessResult runWithStandIns(const std::string& script) const {
        return runProcess("/bin/sh", {"-c", "PATH=" + shellQuote(bin()) + ":$PATH; export PATH; " + script});
    }

    // Records end in a zero byte because a folder's name may hold a newline; splitting at lines
    // would break such a record in two. With no log yet, the result is empty.
    std::vector<std::string> log() const {
        std::ifstream in(bin() + "/log", std::ios::binary);
        std::vector<std::string> records;
        for (std::string record; std::getline(in, record, '\0');) records.push_back(record);
        return records;
    }

    void setEntries(const std::string& folder, const std::string& entries) const {
        tree.write(folder + "/.acl", entries);
    }
    std::string entries(const std::string& folder) const {
        std::ifstream in(folder + "/.acl", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test::TempRoot tree;
};

// Spelled out instead of taken from SystemAccess, so a change to the rights granted there shows up
// as a failure. It contains spaces and must reach chmod as one argument.
const std::string annAce =
    "user:ann allow list,add_file,search,add_subdirectory,delete_child,delete,readattr,writeattr,"
    "readextattr,writeextattr,readsecurity,file_inherit,directory_inherit";

TEST(AccessScriptsTest, MacGrantMakesTheDisabledFoldersThenGivesTheRuleInOneFind) {
    std::vector<PluginRoot> roots;
    for (const PluginRoot& root : PluginRoots::make("", "/Users/ann"))
        if (root.scope == PluginScope::system && root.format == PluginFormat::vst3) roots.push_back(root);
    // This name holds each character that could end or expand a quoted word: both quotes, a dollar
    // sign and backquotes.
    roots.push_back({PluginFormat::aax, PluginScope::system, "/Volumes/Studio's \"A\" $HOME/`Avid`",
                     "/Volumes/Studio's \"A\" $HOME/`Avid` (Unused)"});
    const std::string ace = SystemAccess::ace("ann");
    ASSERT_EQ(ace, annAce);

    // A single quote inside a quoted path becomes '\'': close, escaped quote, reopen. The mkdir
    // commands come first because find reports an error for a starting folder that does not exist.
    // A folder with a bundle's ending takes the first branch, where -prune keeps find out of it;
    // any other folder falls through to the second.
    EXPECT_EQ(AccessScripts::macGrant(roots, ace),
              R"x(mkdir -p '/Library/Audio/Plug-Ins Disabled/VST3' && )x"
              R"x(mkdir -p '/Volumes/Studio'\''s "A" $HOME/`Avid` (Unused)' && )x"
              R"x(find '/Library/Audio/Plug-Ins/VST3' '/Library/Audio/Plug-Ins Disabled/VST3' )x"
              R"x('/Volumes/Studio'\''s "A" $HOME/`Avid`' '/Volumes/Studio'\''s "A" $HOME/`Avid` (Unused)' )x"
              R"x(-type d \( -name '*.vst3' -o -name '*.component' -o -name '*.clap' -o -name '*.vst' )x"
              R"x(-o -name '*.aaxplugin' \) -prune -exec chmod +a ')x" +
                  annAce + "' {} + -o -type d -exec chmod +a '" + annAce + "' {} +");
}

// Every folder gets the entry once; a bundle gets it too but nothing inside it does.
TEST_F(MacScriptTest, GrantReachesEveryFolderButTheInsideOfBundles) {
    const std::string active = tree.sys("/Library/Audio/Plug-Ins/VST3");
    const std::string disabled = tree.sys("/Library/Audio/Plug-Ins Disabled/VST3");
    const std::string odd = active + "/Odd \"q\" 'sq' $HOME `id`\nÜber";
    for (const std::string& folder :
         {active + "/Maker/Sub", active + "/Synth.vst3/Contents/MacOS",
          active + "/Maker/Fx.component/Contents", active + "/Maker/Tool.clap/Contents",
          odd + "/Old.vst/Contents", odd + "/Box.aaxplugin/Contents"})
        tree.mkdirs(folder);
    // A plain file among the folders, which must get no entry.
    tree.write(active + "/Maker/readme.txt", "");

    ProcessResult result = runWithStandIns(
        AccessScripts::macGrant({{PluginFormat::vst3, PluginScope::system, active, disabled}}, annAce));
    ASSERT_EQ(result.status, 0) << result.err;
    // The test never made this folder, so the script's own mkdir did.
    EXPECT_TRUE(stdfs::is_directory(disabled));

    // The order in which find visits folders is not fixed, so both lists are sorted. Comparing
    // them whole also catches a folder given the entry twice.
    std::vector<std::string> logged = log();
    std::sort(logged.begin(), logged.end());
    std::vector<std::string> expected;
    for (const std::string& folder :
         {active, active + "/Maker", active + "/Maker/Sub", active + "/Synth.vst3",
          active + "/Maker/Fx.component", active + "/Maker/Tool.clap", odd, odd + "/Old.vst",
          odd + "/Box.aaxplugin", disabled})
        expected.push_back("+a " + annAce + " " + folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(logged, expected);
}

// Only the user's allow entries go, plain or inherited, highest index first; inside bundles too,
// where bundles installed after the grant carry inherited ones. A folder whose name holds what
// looks like an entry line is not taken for one.
TEST_F(MacScriptTest, RevokeRemovesOnlyTheUsersAllowEntriesHighestFirst) {
    const std::string active = tree.sys("/Library/Audio/Plug-Ins/VST3");
    const std::string disabled = tree.sys("/Library/Audio/Plug-Ins Disabled/VST3");
    const std::string inside = active + "/Synth.vst3/Contents";
    const std::string odd = active + "/Odd 'q' $x\n 0: user:ann allow list";
    for (const std::string& folder : {inside, odd, disabled}) tree.mkdirs(folder);
    // Entries 0, 4 and 5 must go. The others differ in one respect each: a longer user name, a
    // group of the same name, or a deny.
    setEntries(active,
               " 0: user:ann allow list,add_file,search,file_inherit,directory_inherit\n"
               " 1: user:anna allow list,add_file\n"
               " 2: group:ann allow list\n"
               " 3: user:ann deny delete\n"
               " 4: user:ann inherited allow list,search\n"
               " 5: user:ann allow readattr\n"
               " 6: user:ann inherited deny delete_child\n");
    setEntries(inside, " 0: user:ann inherited allow list,search\n");
    setEntries(disabled, " 0: user:admin allow list\n 1: user:ann allow list\n");

    ProcessResult result = runWithStandIns(AccessScripts::macRevoke({active, disabled}, "ann"));
    ASSERT_EQ(result.status, 0) << result.err;
    // Removing 5, then 4, then 0 renumbers the survivors 1, 2, 3 and 6 as 0 to 3. Had 0 gone
    // first, index 5 would have come to mean the inherited deny.
    EXPECT_EQ(entries(active),
              " 0: user:anna allow list,add_file\n"
              " 1: group:ann allow list\n"
              " 2: user:ann deny delete\n"
              " 3: user:ann inherited deny delete_child\n");
    EXPECT_EQ(entries(inside), "");
    EXPECT_EQ(entries(disabled), " 0: user:admin allow list\n");

    std::vector<std::string> activeCalls;
    // A record is the index, a space and the folder. Matching the end picks out this folder and
    // not those below it.
    for (const std::string& record : log())
        if (record.ends_with(" " + active)) activeCalls.push_back(record.substr(0, record.find(' ')));
    EXPECT_EQ(activeCalls, (std::vector<std::string>{"5", "4", "0"}));
    // Three calls for the active folder and one each for the bundle's inside and the disabled
    // folder, so none for the oddly named one.
    EXPECT_EQ(log().size(), 5u);
}

TEST_F(MacScriptTest, RevokeFailsWhenOneRemovalFails) {
    const std::string active = tree.sys("/Library/Audio/Plug-Ins/VST3");
    for (const char* name : {"A", "B", "C"}) {
        tree.mkdirs(active + "/" + name);
        setEntries(active + "/" + name, " 0: user:ann allow list\n");
    }
    tree.write(active + "/B/.refuse", "");

    ProcessResult result = runWithStandIns(AccessScripts::macRevoke({active}, "ann"));
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("chmod: Failed to remove ACE: " + active + "/B"), std::string::npos)
        << result.err;
    EXPECT_EQ(entries(active + "/B"), " 0: user:ann allow list\n");
}

}  // namespace
}  // namespace sorvana
