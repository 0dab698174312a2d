/*
 * Checks how paths translate between a Mac's own form, such as /Library/Audio, and the physical
 * place where that tree sits under a configured root. Each fixture test sets the root and home
 * with configureRoot and then queries the path functions, which read that shared process-wide
 * setting. TearDown resets the setting so that no test depends on the one before it. The last test
 * stands outside the fixture, because it needs a process in which the root has not been resolved
 * yet.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/SystemRoot.h"

namespace sorvana::platform {
namespace {

// Restores an environment variable when the test ends.
class EnvGuard {
public:
    // Keeps the pointer, not a copy of the name, so the name must outlive the guard; the string
    // literals used here do.
    explicit EnvGuard(const char* name) : name_(name) {
        // The value is copied because getenv points into the environment, which a later setenv may
        // overwrite. A null result leaves old_ empty, so "was not set" stays distinct from "was
        // set to an empty text".
        if (const char* value = std::getenv(name)) old_ = value;
    }
    ~EnvGuard() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            // A variable that did not exist before must vanish again; setting it to an empty text
            // would leave it defined.
            unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at a moment nobody chose.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class SystemRootTest : public ::testing::Test {
protected:
    // GoogleTest calls this after the test body has returned, so EnvGuard locals have already put
    // the environment back when the root and home return to their unset state.
    void TearDown() override { configureRoot(std::nullopt, std::nullopt); }
};

TEST_F(SystemRootTest, DocumentedPathUnderARoot) {
    configureRoot("/srv/mac", "/srv/mac/Users/tester");
    struct Row {
        const char* name;
        const char* physical;
        std::optional<std::string> documented;
    };
    // The path is resolved before it is compared with the root: /srv/mac/Library/../../etc/passwd
    // becomes /srv/etc/passwd, which is outside. The match must also end at a slash or at the end
    // of the path, or /srv/macintosh would pass as a child of /srv/mac.
    const Row rows[] = {
        {"the root itself", "/srv/mac", "/"},
        {"the root with a slash", "/srv/mac/", "/"},
        {"a path inside", "/srv/mac/Library/Audio/Plug-Ins/VST3/A.vst3",
         "/Library/Audio/Plug-Ins/VST3/A.vst3"},
        {"trailing slash", "/srv/mac/Library/", "/Library"},
        {"doubled slash", "/srv/mac//Library", "/Library"},
        {"dot-dot staying inside", "/srv/mac/Library/../Applications", "/Applications"},
        {"dot-dot escaping the root", "/srv/mac/Library/../../etc/passwd", std::nullopt},
        {"dot-dot onto a sibling with the root's prefix", "/srv/mac/../macintosh/Library", std::nullopt},
        {"a sibling sharing the prefix", "/srv/macintosh/Library", std::nullopt},
        {"outside", "/Library/Audio", std::nullopt},
        {"relative", "srv/mac/Library", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(documentedPath(row.physical), row.documented) << row.name;
}

TEST_F(SystemRootTest, DocumentedPathWithoutARootIsThePathItself) {
    // An empty text is a given value meaning "no root", unlike std::nullopt, which asks for the
    // fallback.
    configureRoot("", "/Users/tester");
    EXPECT_EQ(systemRoot(), "");
    EXPECT_EQ(documentedPath("/Library/Audio/Plug-Ins"), "/Library/Audio/Plug-Ins");
    // Dot-dot is resolved even when there is no prefix to remove.
    EXPECT_EQ(documentedPath("/Library/Audio/../Preferences"), "/Library/Preferences");
    EXPECT_EQ(systemPath("/Library/Audio/Plug-Ins"), "/Library/Audio/Plug-Ins");
}

// What the window and the command line print: the Mac's own form under a root, the physical path
// without one, and never a shortening that cuts a name in two.
TEST_F(SystemRootTest, ShownPathIsTheMacsForm) {
    struct Row {
        const char* name;
        const char* root;
        const char* home;
        const char* physical;
        const char* shown;
    };
    // The home is shortened to ~ when a root is set, even if the home lies outside that root, and
    // just at a whole name: /Users/testerB keeps its full form beside the home /Users/tester. A
    // path outside the root is still tidied, so /srv/mac/../etc/hosts is shown as /srv/etc/hosts.
    const Row rows[] = {
        {"system folder", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac/Library/Audio/Plug-Ins/VST3/A.vst3",
         "/Library/Audio/Plug-Ins/VST3/A.vst3"},
        {"in the home", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac/Users/tester/Library/Audio/Plug-Ins",
         "~/Library/Audio/Plug-Ins"},
        {"the home itself", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac/Users/tester/", "~"},
        {"another user's home", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac/Users/testerB/Music",
         "/Users/testerB/Music"},
        {"the root itself", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac", "/"},
        {"a sibling of the root", "/srv/mac", "/srv/mac/Users/tester", "/srv/macintosh/Library",
         "/srv/macintosh/Library"},
        {"dot-dot out of the root", "/srv/mac", "/srv/mac/Users/tester", "/srv/mac/../etc/hosts",
         "/srv/etc/hosts"},
        {"home outside the root", "/srv/mac", "/home/tester", "/home/tester/Library/Caches",
         "~/Library/Caches"},
        {"no root keeps the home whole", "", "/Users/tester", "/Users/tester/Library/Audio",
         "/Users/tester/Library/Audio"},
        {"no root, system path", "", "/Users/tester", "/Library/Audio/Plug-Ins", "/Library/Audio/Plug-Ins"},
    };
    for (const Row& row : rows) {
        configureRoot(row.root, row.home);
        EXPECT_EQ(shownPath(row.physical), row.shown) << row.name;
    }
}

TEST_F(SystemRootTest, SystemPathJoinsTheRoot) {
    configureRoot("/srv/mac", "/srv/mac/Users/tester");
    EXPECT_EQ(systemPath("/Library/Audio/Plug-Ins/VST3"), "/srv/mac/Library/Audio/Plug-Ins/VST3");
    // Joining "/" must not leave a trailing slash behind the root.
    EXPECT_EQ(systemPath("/"), "/srv/mac");
    // documentedPath undoes systemPath, so a path can go to the physical side and back unchanged.
    EXPECT_EQ(documentedPath(systemPath("/usr/sbin/pkgutil")), "/usr/sbin/pkgutil");
}

TEST_F(SystemRootTest, ConfiguredPathsAreAbsoluteWithoutTrailingSlash) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // With / as the working directory, here becomes empty, so that here + "/tree" gives /tree and
    // not //tree.
    const std::string here = std::string(cwd) == "/" ? "" : cwd;

    configureRoot("/srv/mac///", "/srv/mac/Users/tester/");
    EXPECT_EQ(systemRoot(), "/srv/mac");
    EXPECT_EQ(homeDirectory(), "/srv/mac/Users/tester");

    // Relative values are completed from the working directory. Nothing named tree is created, so
    // the folder need not exist.
    configureRoot("tree", "tree/Users/tester");
    EXPECT_EQ(systemRoot(), here + "/tree");
    EXPECT_EQ(homeDirectory(), here + "/tree/Users/tester");

    configureRoot("/", "/home/someone");
    EXPECT_EQ(systemRoot(), "") << "a root of / is no root";
}

TEST_F(SystemRootTest, UnsetValuesFallBackToTheEnvironment) {
    // The guards must come before the first setenv, or they would save the test's values instead
    // of the real ones.
    EnvGuard root("SORVANA_ROOT"), home("HOME");
    setenv("SORVANA_ROOT", "/opt/fake-mac/", 1);
    setenv("HOME", "/opt/fake-mac/Users/me", 1);
    configureRoot(std::nullopt, std::nullopt);
    EXPECT_EQ(systemRoot(), "/opt/fake-mac");
    EXPECT_EQ(homeDirectory(), "/opt/fake-mac/Users/me");

    // The two values fall back separately: here the root is given while the home is still left to
    // the environment.
    configureRoot("/elsewhere", std::nullopt);
    EXPECT_EQ(systemRoot(), "/elsewhere") << "an argument wins over the environment";

    unsetenv("SORVANA_ROOT");
    unsetenv("HOME");
    configureRoot(std::nullopt, std::nullopt);
    EXPECT_EQ(systemRoot(), "");
    EXPECT_FALSE(homeDirectory().empty()) << "the password database answers";
    EXPECT_EQ(homeDirectory().front(), '/');
}

// The death-test child is a fresh process running only this test, so its threads race on the very
// first resolution of the root.
TEST(SystemRootFirstUse, ConcurrentFirstUseSeesOneResolvedValue) {
    // In this style the child runs the binary again and passes through the lines below before it
    // reaches race(), so the setenv calls must stay ahead of EXPECT_EXIT.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EnvGuard root("SORVANA_ROOT"), home("HOME");
    setenv("SORVANA_ROOT", "/first/use/root/", 1);
    setenv("HOME", "/first/use/home", 1);
    auto race = [] {
        std::vector<std::thread> threads;
        // One int per thread, since neighbouring elements of std::vector<bool> may share a byte
        // and could not be written at the same time.
        std::vector<int> good(8, 0);
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&good, i] {
                bool ok = true;
                for (int n = 0; n < 200; ++n) {
                    ok = ok && systemRoot() == "/first/use/root" && homeDirectory() == "/first/use/home" &&
                         documentedPath("/first/use/root/Library") == "/Library";
                }
                good[i] = ok;
            });
        }
        // The results may be read once the writers have been joined, not earlier.
        for (auto& t : threads) t.join();
        for (int ok : good) {
            if (!ok) std::_Exit(1);
        }
        // The exit code carries the verdict to the parent; _Exit leaves at once, without running
        // exit handlers or static destructors.
        std::_Exit(0);
    };
    EXPECT_EXIT(race(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sorvana::platform
