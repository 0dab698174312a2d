// Extended attributes on real files of the temporary folder: Mac names, values of any bytes, links
// themselves and never their targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifndef __APPLE__
#include <sys/xattr.h>
#endif

#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace xattr = platform::xattr;

class XattrTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = t.root() + "/file";
        std::ofstream(file) << "x";
    }
    test::TempRoot t;
    std::string file;
};

TEST_F(XattrTest, SetGetListRemoveRoundTrip) {
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    const std::string value("0083;65a1b2c3;Safari;\0\xFF\n end", 28);
    EXPECT_FALSE(xattr::has(file, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(file, xattr::kQuarantine), std::nullopt);
    ASSERT_TRUE(xattr::set(file, xattr::kQuarantine, value));
    EXPECT_TRUE(xattr::has(file, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(file, xattr::kQuarantine), value);
    ASSERT_TRUE(xattr::set(file, "com.example.empty", ""));
    EXPECT_EQ(xattr::get(file, "com.example.empty"), "");

    Outcome<std::vector<std::string>> names = xattr::list(file);
    ASSERT_TRUE(names);
    std::vector<std::string> sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{xattr::kQuarantine, "com.example.empty"}));

    ASSERT_TRUE(xattr::set(file, xattr::kQuarantine, "second"));
    EXPECT_EQ(xattr::get(file, xattr::kQuarantine), "second");
    EXPECT_TRUE(xattr::remove(file, xattr::kQuarantine));
    EXPECT_FALSE(xattr::has(file, xattr::kQuarantine));
    // Gone already: still a success, as the caller wanted it gone.
    EXPECT_TRUE(xattr::remove(file, xattr::kQuarantine));
}

TEST_F(XattrTest, MissingItemsFailAndSaySo) {
    const std::string missing = t.root() + "/missing";
    EXPECT_FALSE(xattr::has(missing, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(missing, xattr::kQuarantine), std::nullopt);
    const Outcome<void> set = xattr::set(missing, xattr::kQuarantine, "x");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.failure().subject, missing);
    EXPECT_FALSE(xattr::remove(missing, xattr::kQuarantine));
    EXPECT_FALSE(xattr::list(missing));
}

TEST_F(XattrTest, LinksAreNeverFollowed) {
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    const std::string link = t.root() + "/link";
    std::filesystem::create_symlink(file, link);
    ASSERT_TRUE(xattr::set(file, xattr::kQuarantine, "target"));
    EXPECT_FALSE(xattr::has(link, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(link, xattr::kQuarantine), std::nullopt);
    EXPECT_TRUE(xattr::remove(link, xattr::kQuarantine));
    EXPECT_EQ(xattr::get(file, xattr::kQuarantine), "target");
    // Writing through the link never reaches the target either.
    (void)xattr::set(link, xattr::kQuarantine, "through");
    EXPECT_EQ(xattr::get(file, xattr::kQuarantine), "target");
}

#ifndef __APPLE__
// What the Mac calls com.apple.quarantine lives in the user namespace here, where tools of the
// system (and the stand-ins of a demo tree) find it under that name.
TEST_F(XattrTest, MacNamesLiveInTheUserNamespace) {
    SKIP_WITHOUT_ATTRIBUTES(t.root());
    EXPECT_EQ(xattr::systemName(xattr::kQuarantine), "user.com.apple.quarantine");
    ASSERT_TRUE(xattr::set(file, xattr::kQuarantine, "mac"));
    char buffer[16] = {};
    EXPECT_EQ(::lgetxattr(file.c_str(), "user.com.apple.quarantine", buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer), "mac");
    ASSERT_EQ(::lsetxattr(file.c_str(), "user.org.example.plain", "p", 1, 0), 0);
    const auto names = xattr::list(file);
    ASSERT_TRUE(names);
    EXPECT_NE(std::find(names->begin(), names->end(), "org.example.plain"), names->end());
}
#endif

}  // namespace
}  // namespace sorvana
