// The demo tree's stand-in for the Mac's xattr tool, run as a program the way an administrator
// script runs it, and the builder's download marks.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo/TreeBuilder.h"
#include "platform/Process.h"
#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace xattr = platform::xattr;
namespace stdfs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one starts with its own root and a newly
// installed tool.
class XattrStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without its
        // tool.
        ASSERT_TRUE(demo::installXattrStandIn(t.root()));
        tool = t.root() + "/usr/bin/xattr";
    }
    ProcessResult xattrTool(std::vector<std::string> args) { return runProcess(tool, std::move(args)); }

    test::TempRoot t;
    std::string tool;
};

TEST_F(XattrStandIn, RemovesRecursivelyWithoutFollowingLinks) {
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    const std::string bundle = t.root() + "/Thing.vst3";
    const std::string outside = t.root() + "/outside";
    t.write(bundle + "/Contents/MacOS/Thing", "exe");
    t.write(bundle + "/Contents/Resources/deep/er/file", "f");
    t.write(outside + "/target", "t");
    // Both links lead out of the bundle, one to a file and one to a folder, so following either
    // would reach marks that must stay.
    stdfs::create_symlink(outside + "/target", bundle + "/Contents/Resources/link");
    stdfs::create_directory_symlink(outside, bundle + "/Contents/Resources/folder-link");
    ASSERT_TRUE(demo::TreeBuilder::quarantine(bundle, "0083;1;Safari;"));
    ASSERT_TRUE(demo::TreeBuilder::quarantine(outside, "outside"));
    // The marks are confirmed first. Without this, the checks after the removal would also pass if
    // nothing had ever been marked.
    for (const std::string& p :
         {bundle, bundle + "/Contents/MacOS/Thing", bundle + "/Contents/Resources/deep/er/file"})
        ASSERT_TRUE(xattr::has(p, xattr::kQuarantine)) << p;

    // Only the named attribute goes.
    ASSERT_TRUE(xattr::set(bundle + "/Contents/MacOS/Thing", "com.example.keep", "k"));
    const ProcessResult r = xattrTool({"-dr", xattr::kQuarantine, bundle});
    EXPECT_EQ(r.status, 0) << r.err;
    // The walk yields the two links as entries but does not descend through folder-link. The check
    // has to look at a link itself, because its target still carries a mark.
    for (const auto& e : stdfs::recursive_directory_iterator(bundle))
        EXPECT_FALSE(xattr::has(e.path().string(), xattr::kQuarantine)) << e.path();
    // The iterator never yields its starting folder, so the bundle needs a check of its own.
    EXPECT_FALSE(xattr::has(bundle, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(bundle + "/Contents/MacOS/Thing", "com.example.keep"), "k");
    EXPECT_EQ(xattr::get(outside + "/target", xattr::kQuarantine), "outside");
    EXPECT_EQ(xattr::get(outside, xattr::kQuarantine), "outside");
}

TEST_F(XattrStandIn, WritesPlainAndHexadecimalValues) {
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    const std::string a = t.root() + "/a", b = t.root() + "/b";
    t.write(a, "a");
    t.write(b, "b");
    ProcessResult r = xattrTool({"-w", xattr::kQuarantine, "plain value", a, b});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(xattr::get(a, xattr::kQuarantine), "plain value");
    EXPECT_EQ(xattr::get(b, xattr::kQuarantine), "plain value");
    // The flags come separately here, while other calls join them as in -dr. The digits pair up
    // into four bytes: 00, ff, 3b for the semicolon and 41 for A.
    r = xattrTool({"-w", "-s", "-x", xattr::kQuarantine, "00ff3b41", a});
    ASSERT_EQ(r.status, 0) << r.err;
    // The length is given because the value begins with a zero byte, at which a string built from
    // the literal alone would end, empty.
    EXPECT_EQ(xattr::get(a, xattr::kQuarantine), std::string("\x00\xff;A", 4));
    // Without -r a folder's contents are left alone; -d on an unmarked item is no error.
    EXPECT_EQ(xattrTool({"-d", xattr::kQuarantine, t.root()}).status, 0);
    EXPECT_EQ(xattr::get(a, xattr::kQuarantine), std::string("\x00\xff;A", 4));
}

TEST_F(XattrStandIn, RefusesWhatItCannotDo) {
    // Never created, so no row can write an attribute and the test needs no skip where attributes
    // are unsupported.
    const std::string missing = t.root() + "/missing";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        // 2 is for a command line that makes no sense, 1 for a well-formed request that cannot be
        // carried out. An unknown option gives 2 although its file is missing too, so the options
        // are judged first.
        int status;
    };
    const std::vector<Row> rows = {
        {"nothing", {}, 2},
        {"no file", {"-d", xattr::kQuarantine}, 2},
        {"both -d and -w", {"-dw", xattr::kQuarantine, "v", missing}, 2},
        {"unknown option", {"-q", xattr::kQuarantine, missing}, 2},
        {"hexadecimal that is not", {"-wx", xattr::kQuarantine, "0g", missing}, 1},
        {"missing file", {"-w", xattr::kQuarantine, "v", missing}, 1},
        {"missing folder", {"-dr", xattr::kQuarantine, missing}, 1},
    };
    for (const Row& row : rows) EXPECT_EQ(xattrTool(row.args).status, row.status) << row.name;
}

TEST(QuarantinedDemoBundles, CarryTheMarkOnEverythingButLinks) {
    test::TempRoot t;
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    demo::TreeBuilder builder(t.root(), "tester");
    demo::BundleRecipe r;
    r.name = "Fresh";
    r.extraFiles = 2;
    r.quarantine = demo::quarantineValue("Safari", 3);
    const std::string bundle = builder.addBundle(r);
    EXPECT_EQ(xattr::get(bundle, xattr::kQuarantine), r.quarantine);
    // Counts folders as well as files. It shows that the loop met at least six entries and did not
    // pass on an empty bundle.
    int files = 0;
    for (const auto& e : stdfs::recursive_directory_iterator(bundle)) {
        EXPECT_EQ(xattr::get(e.path().string(), xattr::kQuarantine), r.quarantine) << e.path();
        ++files;
    }
    EXPECT_GT(files, 5);
    // As the Mac writes it: flags, hexadecimal time, agent, identifier.
    EXPECT_EQ(r.quarantine->substr(0, 5), "0083;");
    // The semicolons on both sides show that the agent is a whole field, not part of another.
    EXPECT_NE(r.quarantine->find(";Safari;"), std::string::npos);
}

}  // namespace
}  // namespace sorvana
