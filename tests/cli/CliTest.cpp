/*
 * Tests the command line from its arguments to the bytes it writes. Most tests run it inside the
 * test process through runCli, or through cli::run when they supply their own output stream; the
 * last two start the built binary, where signals, descriptors and the environment are real. The
 * fixture plants two bundles under a temporary root, and tests add their own bundles or files
 * before the run that should see them. Several tests rely on the number and order of those two
 * bundles, so a change in SetUp moves their indexes and counts. The expected status is 0 for
 * success, 2 for a bad invocation, and 1 for an unknown product id or failed output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "cli/Cli.h"
#include "demo/TreeBuilder.h"
#include "inventory/Scanner.h"
#include "l10n/L10n.h"
#include "platform/Json5.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/TempRoot.h"

// macOS's unistd.h does not declare it.
extern char** environ;

namespace sorvana {
namespace {

using test::CliRun;
using test::runCli;
using test::strictJson;

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value clears the variable, which is not the same as setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string at once, because the setenv or unsetenv below may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the exact earlier state: a variable that did not exist is removed again, not left
    // behind empty.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty when the variable was not set at all.
    std::optional<std::string> old_;
};

// A stream whose every write fails, as a full disk does.
class FailingBuffer : public std::streambuf {
protected:
    // No put area is ever set up, so single characters arrive here; returning eof makes the stream
    // set badbit.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Zero characters taken is fewer than asked for, which an ostream also treats as a failed
    // write.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// The defaults stay in place when the pipe or the spawn fails. Status -1 matches no expected exit
// status, so a binary that never started cannot pass for one that exited.
struct Exit {
    bool signalled = false;
    int status = -1;  // exit status, or the signal number
    std::string err;
};

// Runs the real binary with standard output on `outFd` and SIGPIPE at its default action, whatever
// this process does with it, so a binary that does not protect itself dies of it.
Exit runBinaryWritingTo(int outFd, const std::vector<std::string>& args) {
    Exit result;
    int errPipe[2];
    if (pipe(errPipe) != 0) return result;
    // These actions run in the child, in the order they are added, before the program is loaded.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate at descriptor 1 does not inherit close-on-exec, so it reaches the binary even
    // when outFd itself carries that flag.
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this reset the child could inherit a
    // harmless SIGPIPE from the test process and the signal check would prove nothing.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal set above has no effect unless this flag is set.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> words = {SORVANA_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer into the strings of words, which must not change from here until the
    // spawn. The list has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Returns an error number directly, with 0 for success; pid is meaningful only in that case.
    const int spawned = posix_spawn(&pid, SORVANA_CLI_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy of the write end must be closed before reading. While it is open the read
    // loop below would never see the end of the stream and would hang.
    close(errPipe[1]);
    if (spawned == 0) {
        char buf[4096];
        // Standard error is drained before waiting. In the other order, a child that fills the
        // pipe would block on its write while this process blocks in waitpid.
        for (ssize_t n; (n = read(errPipe[0], buf, sizeof buf)) > 0;) result.err.append(buf, std::size_t(n));
        int status = 0;
        waitpid(pid, &status, 0);
        result.signalled = WIFSIGNALED(status);
        // The two macros apply to different cases: a child killed by SIGPIPE gives that signal's
        // number here, while one that exits normally gives its exit code.
        result.status = result.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    }
    close(errPipe[0]);
    return result;
}

// Looks at code points, not bytes. The range 0x80 to 0x9F also occurs as continuation bytes of
// ordinary characters, such as the second byte of the ellipsis, e2 80 a6, which a byte-wise test
// would report. A line feed is allowed; a tab counts as a control.
bool hasTerminalControls(const std::string& text) {
    for (char32_t c : QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4())
        if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) return true;
    return false;
}

// Decoding replaces an invalid byte with U+FFFD, which encodes back as ef bf bd. A text with a
// stray ff therefore no longer equals itself after the round trip.
bool isValidUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUtf8().toStdString() == text;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before each test and again after it, so neither an earlier --lang run nor the
        // machine's own language decides the English texts compared here.
        L10n::useLanguage("en");
        demo::BundleRecipe synth = test::bigSynth(demo::Format::au);
        synth.version = "1.2";
        synth.archs = {demo::Arch::x86_64};
        builder.addBundle(synth);
        // The second bundle gathers the awkward cases: user scope, disabled, in a subfolder, with
        // quotes in its name that JSON must escape, and without an Info.plist to supply details.
        demo::BundleRecipe fx;
        fx.format = demo::Format::vst3;
        fx.scope = demo::Scope::user;
        fx.disabled = true;
        fx.subfolder = "Acme";
        fx.name = "Echo \"Quoted\"";
        fx.damage = demo::Damage::noInfoPlist;
        builder.addBundle(fx);
    }
    void TearDown() override { L10n::useLanguage("en"); }

    // Must stay declared before builder, whose initialiser reads tmp.root(). Members are destroyed
    // in reverse order, so the folder also outlives the builder.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
};

TEST_F(CliTest, BundlesAsJsonCarryRecordFields) {
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    // Stops the test before the dereferences below, which need a parsed array.
    ASSERT_TRUE(json && json->array()) << r.out;
    const auto& list = *json->array();
    ASSERT_EQ(list.size(), 2u);

    const auto& au = list[0];
    EXPECT_EQ(*au.find("url")->string(), tmp.sys("/Library/Audio/Plug-Ins/Components/Big Synth.component"));
    EXPECT_EQ(*au.find("format")->string(), "au");
    EXPECT_EQ(*au.find("scope")->string(), "system");
    EXPECT_EQ(*au.find("kind")->string(), "instrument");
    EXPECT_EQ(*au.find("vendorAU")->string(), "Acme");
    EXPECT_EQ(*au.find("archLabel")->string(), "Intel only");
    EXPECT_EQ(*au.find("isIntelOnly")->boolean(), true);
    ASSERT_TRUE(au.find("archs")->array());
    EXPECT_EQ(*au.find("archs")->array()->at(0).string(), "x86_64");
    const std::string modified = *au.find("modified")->string();
    // Twenty characters is an ISO 8601 time in whole seconds with a closing Z; the T follows the
    // ten characters of the date. The value itself depends on when the test ran.
    EXPECT_EQ(modified.size(), 20u) << modified;  // 2026-12-16T06:26:50Z
    EXPECT_EQ(modified[10], 'T');

    const auto& fx = list[1];
    EXPECT_EQ(*fx.find("name")->string(), "Echo \"Quoted\"");
    EXPECT_EQ(*fx.find("relativePath")->string(), "Acme/Echo \"Quoted\".vst3");
    EXPECT_TRUE(*fx.find("isDisabled")->boolean());
    EXPECT_TRUE(*fx.find("isDamaged")->boolean());
    // An unknown value is written as an explicit null, so the key is still there for readers.
    EXPECT_TRUE(fx.find("bundleID")->isNull());
}

TEST_F(CliTest, HumanTableFollowsLanguageForOneRun) {
    auto de = runCli({"--root", tmp.root(), "--home", tmp.home(), "--lang", "de", "bundles"});
    ASSERT_EQ(de.status, 0) << de.err;
    EXPECT_NE(de.out.find("Hersteller"), std::string::npos);
    EXPECT_NE(de.out.find("Nur Intel"), std::string::npos);
    EXPECT_NE(de.out.find("2 Bundles"), std::string::npos);
    // Columns line up: the header and every row start the second column at the same place.
    std::istringstream lines(de.out);
    std::string header, rule;
    std::getline(lines, header);
    std::getline(lines, rule);
    // Two spaces part the columns. If the first column is 14 wide, the rule has its first gap at
    // 14 and Format starts at 16, so both sides give 14.
    EXPECT_EQ(rule.find("  "), header.find("Format") - 2);
}

TEST_F(CliTest, ProductsSortedWithDerivedValues) {
    // Each name is built as VST2 and as CLAP, which must merge into one product with two bundles.
    // Three such products and the fixture's two make five.
    for (const char* name : {"alpha 10", "Alpha 2", "beta"}) {
        demo::BundleRecipe s;
        s.format = demo::Format::vst2;
        s.name = name;
        s.archs = {demo::Arch::arm64};
        builder.addBundle(s);
        s.format = demo::Format::clap;
        builder.addBundle(s);
    }
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "products", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->array());
    std::vector<std::string> names;
    for (const auto& p : *json->array()) names.push_back(*p.find("name")->string());
    // The order ignores case and compares digits as numbers: 2 comes before 10, and beta before
    // Big Synth. A plain byte comparison would put both lower-case names last.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha 2", "alpha 10", "beta", "Big Synth", "Echo \"Quoted\""}));

    const auto& alpha = json->array()->at(0);
    // The id is the name in lower case without its space; the links command takes this form.
    EXPECT_EQ(*alpha.find("id")->string(), "alpha2");
    // CLAP leads here and in the bundle list below, although the VST2 bundle was built first.
    EXPECT_EQ(*alpha.find("formatsLabel")->string(), "CLAP \u00B7 VST2");
    EXPECT_EQ(*alpha.find("hasRedundantVST2")->boolean(), true);
    EXPECT_EQ(*alpha.find("archLabel")->string(), "Apple Silicon");
    EXPECT_EQ(alpha.find("bundles")->array()->size(), 2u);
    EXPECT_EQ(*alpha.find("bundles")->array()->at(0).string(),
              tmp.sys("/Library/Audio/Plug-Ins/CLAP/Alpha 2.clap"));
    // Index 4 is Echo and index 3, used further down, is Big Synth, following the sorted names
    // checked above.
    const auto& echo = json->array()->at(4);
    // Its single bundle is disabled, so the product as a whole is.
    EXPECT_TRUE(*echo.find("allDisabled")->boolean());
    EXPECT_TRUE(*echo.find("isDamaged")->boolean());
    EXPECT_EQ(*echo.find("vendor")->string(), "Unknown");
    EXPECT_EQ(*json->array()->at(3).find("kind")->string(), "instrument");
}

TEST_F(CliTest, LinksOfOneProduct) {
    // Creates the parent folder Acme as well, which turns up below as a link of its own, matched
    // by vendor.
    tmp.mkdirs(tmp.user("Library/Application Support/Acme/Big Synth"));
    tmp.write(tmp.user("Library/Preferences/com.acme.bigsynth.plist"), std::string(5000, 'p'));
    auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), "links", "bigsynth", "--json", "--sizes"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->object()) << r.out;
    const auto& items = *json->find("items")->array();
    ASSERT_EQ(items.size(), 3u) << r.out;
    EXPECT_EQ(*items[0].find("path")->string(), tmp.user("Library/Preferences/com.acme.bigsynth.plist"));
    EXPECT_EQ(*items[0].find("match")->string(), "product");
    EXPECT_EQ(*items[0].find("category")->string(), "preferences");
    // Sizes count the space taken on disk in blocks of 4096 bytes, not the file length: 5000 bytes
    // need two blocks, 8192.
    EXPECT_EQ(*items[0].find("size")->number(), 8192.0);
    EXPECT_FALSE(*items[0].find("requiresAdmin")->boolean());
    EXPECT_EQ(*items[2].find("path")->string(), tmp.user("Library/Application Support/Acme"));
    EXPECT_EQ(*items[2].find("match")->string(), "vendor");
    EXPECT_TRUE(json->find("receipts")->array()->empty());

    // The invocation is well formed and only the id is unknown, so the status is 1 and not the 2
    // of a usage error.
    auto missing = runCli({"--root", tmp.root(), "--home", tmp.home(), "links", "nothing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no product with the id 'nothing'"), std::string::npos);
}

// The result depends on what runs on the machine, so only the shape of the JSON is fixed. The
// wording is compared just when the JSON run found no application.
TEST_F(CliTest, DawsAreListedFromTheRunningApplications) {
    auto json = runCli({"daws", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    auto list = platform::parseJson5(json.out);
    ASSERT_TRUE(list && list->array()) << json.out;
    auto text = runCli({"--lang", "it", "daws"});
    ASSERT_EQ(text.status, 0);
    if (list->array()->empty()) {
        EXPECT_EQ(text.out, "Nessun DAW in esecuzione.\n");
    }
}

TEST_F(CliTest, BadInvocationsFailClearly) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        // Null makes ScopedEnv clear the variable for that row, so a value set in the developer's
        // own shell cannot change the result.
        const char* sorvanaRoot = nullptr;
    };
    const std::string& root = tmp.root();
    const std::string& home = tmp.home();
    // A repeated option is refused even when both values agree, and whether it is written with a
    // space or with an equals sign; the two rows for a repeated root cover both.
    const Row rows[] = {
        {"unknown option", {"--frobnicate", "bundles"}, "unknown option '--frobnicate'"},
        {"missing root folder", {"--root", "/no/such/folder", "bundles"}, "no such folder: /no/such/folder"},
        {"root without value", {"bundles", "--root"}, "--root needs a value"},
        {"bad language", {"--lang", "fr", "bundles"}, "--lang takes it, en or de"},
        {"unknown command", {"frobnicate"}, "unknown command 'frobnicate'"},
        {"no command", {}, "no command given"},
        {"demo with root", {"--demo", "--root", "/", "bundles"}, "exclude each other"},
        {"argument too many", {"products", "extra"}, "products takes no arguments"},
        {"argument missing", {"links"}, "links takes one argument: PRODUCT-ID"},
        {"missing root folder from the environment",
         {"bundles"},
         "SORVANA_ROOT: no such folder: /no/such/folder",
         "/no/such/folder"},
        {"root twice", {"--root", root, "--root", root, "bundles"}, "--root given more than once"},
        {"root twice, once with =",
         {"--root=" + root, "bundles", "--root", root},
         "--root given more than once"},
        {"home twice",
         {"--root", root, "--home", home, "--home=" + home, "bundles"},
         "--home given more than once"},
        {"language twice",
         {"--root", root, "--lang", "en", "--lang", "de", "bundles"},
         "--lang given more than once"},
        {"json twice", {"--root", root, "bundles", "--json", "--json"}, "--json given more than once"},
        {"demo twice", {"--demo", "--demo", "bundles"}, "--demo given more than once"},
        {"sizes twice",
         {"--root", root, "links", "bigsynth", "--sizes", "--sizes"},
         "--sizes given more than once"},
        {"sizes on bundles", {"--root", root, "bundles", "--sizes"}, "bundles does not take --sizes"},
        {"sizes on products",
         {"--root", root, "products", "--sizes", "--json"},
         "products does not take --sizes"},
        {"sizes on daws", {"daws", "--sizes"}, "daws does not take --sizes"},
    };
    for (const Row& r : rows) {
        // Lives for one pass of the loop, so the environment is restored before the next row.
        ScopedEnv env("SORVANA_ROOT", r.sorvanaRoot);
        auto result = runCli(r.args);
        EXPECT_EQ(result.status, 2) << r.name;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << r.name << ": " << result.err;
        // Nothing may reach standard output, or a script reading it could take a part for a
        // result.
        EXPECT_TRUE(result.out.empty()) << r.name;
    }
}

TEST_F(CliTest, RootFromTheEnvironmentIsUsed) {
    ScopedEnv env("SORVANA_ROOT", tmp.root().c_str());
    auto r = runCli({"--home", tmp.home(), "bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Both fixture bundles turn up without --root, so the folder can only have come from the
    // variable.
    EXPECT_EQ(strictJson(r.out).array().size(), 2);
}

// Folder names are bytes, not text: JSON made from them must still be UTF-8 that a strict reader takes.
TEST_F(CliTest, JsonStaysValidWhateverTheFolderNamesHold) {
    // The bytes ff and fe can never occur in UTF-8, so each must come out as one U+FFFD. The
    // control characters are valid text and have to survive unchanged through JSON escapes.
    const std::string onDisk = "Odd\xff\xfe Name\x1b[31m\x07\x01\x7f";
    const QString shown = QString::fromUtf8("Odd\uFFFD\uFFFD Name\x1b[31m\x07\x01\x7f");
    demo::BundleRecipe odd;
    odd.format = demo::Format::vst3;
    odd.name = onDisk;
    // Without an Info.plist there is no name inside the bundle, so the name shown has to come from
    // the folder.
    odd.damage = demo::Damage::noInfoPlist;
    builder.addBundle(odd);
    const QString url = QString::fromStdString(tmp.sys("/Library/Audio/Plug-Ins/VST3/")) + shown + ".vst3";

    struct Row {
        const char* command;
        const char* pathKey;  // where the bundle's path shows
    };
    for (const Row& row : {Row{"bundles", "url"}, Row{"products", "bundles"}}) {
        auto r = runCli({"--root", tmp.root(), "--home", tmp.home(), row.command, "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        QJsonDocument doc = strictJson(r.out);
        ASSERT_TRUE(doc.isArray()) << row.command;
        std::optional<QJsonObject> found;
        // Searches by the readable start of the name, so the test does not depend on where the
        // entry is sorted.
        for (const auto& v : doc.array())
            if (v.toObject().value("name").toString().startsWith("Odd")) found = v.toObject();
        ASSERT_TRUE(found) << row.command << ": " << r.out;
        EXPECT_EQ(found->value("name").toString(), shown) << row.command;
        const QJsonValue path = found->value(row.pathKey);
        // The bundles command gives the path as a string, products as a list of paths, here with
        // one entry.
        EXPECT_EQ(path.isArray() ? path.toArray().at(0).toString() : path.toString(), url) << row.command;
    }
}

// Names and property-list values reach the table as they are on disk: none of their characters may
// drive the terminal, and none may widen the table without bound.
TEST_F(CliTest, TextTablesKeepTerminalControlsOutAndCellsNarrow) {
    demo::BundleRecipe odd;
    odd.format = demo::Format::au;
    // Mixes an invalid byte, an escape sequence that sets the window title, DEL, the one-character
    // form of the escape introducer (c2 9b), a tab and a line break. The literal is split after
    // the 9b because the digit 2 would otherwise be read as part of the hex escape.
    odd.name =
        "Odd\xff Name\x1b]0;title\x07\x7f\xc2\x9b"
        "2J\tend\nline";
    // Two million characters, so a table that printed the cell in full would be far over the size
    // limit checked below.
    odd.version = std::string(2'000'000, '9');
    odd.auComponentName = "Ev\x1b[5mil\xc2\x85: Odd";
    odd.auType = "aufx";
    builder.addBundle(odd);
    std::string id;
    // Finds the id by scanning, with the vendor as the key: it is the part of the component name
    // before the colon and starts with Ev.
    for (const auto& p : Scanner::group(Scanner::scanAll()))
        if (p.vendor.rfind("Ev", 0) == 0) id = p.id;
    ASSERT_FALSE(id.empty());

    struct Row {
        std::vector<std::string> args;
        std::size_t lines;  // a name with a line break still takes one row
    };
    // For bundles and products the first 2 are the header and its rule, and the 3 are the
    // fixture's two entries and the odd one.
    const Row rows[] = {
        {{"bundles"}, 2 + 3 + 1},
        {{"products"}, 2 + 3 + 1},
        {{"links", id}, 2 + 4},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--root", tmp.root(), "--home", tmp.home()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << row.args[0] << ": " << r.err;
        EXPECT_TRUE(isValidUtf8(r.out)) << row.args[0];
        EXPECT_FALSE(hasTerminalControls(r.out)) << row.args[0];
        EXPECT_LT(r.out.size(), 8000u) << row.args[0];
        EXPECT_EQ(std::size_t(std::count(r.out.begin(), r.out.end(), '\n')), row.lines) << row.args[0];
        if (row.args[0] != "links") {
            // A long cell is cut to 80 characters, 79 of the text and an ellipsis. Finding 79
            // nines with the ellipsis and nowhere 80 in a row pins the limit from both sides.
            EXPECT_NE(r.out.find(std::string(79, '9') + "\u2026"), std::string::npos) << row.args[0];
            EXPECT_EQ(r.out.find(std::string(80, '9')), std::string::npos) << row.args[0];
        }
    }
}

TEST_F(CliTest, FailedWritesAreErrors) {
    // Includes commands with very little output, such as --help and daws, where a failure might
    // otherwise go unnoticed until the stream is flushed.
    const std::vector<std::vector<std::string>> commands = {
        {"bundles"}, {"bundles", "--json"}, {"products"}, {"links", "bigsynth", "--json"}, {"daws"},
        {"--help"},
    };
    for (const auto& command : commands) {
        std::vector<std::string> args = {"--root", tmp.root(), "--home", tmp.home()};
        args.insert(args.end(), command.begin(), command.end());
        FailingBuffer full;
        std::ostream out(&full);
        std::ostringstream err;
        // Calls cli::run directly so that the failing stream can be passed in as the output.
        EXPECT_EQ(cli::run(args, out, err), 1) << command[0];
        EXPECT_NE(err.str().find("could not write the output"), std::string::npos)
            << command[0] << ": " << err.str();
    }
}

// A destination that takes the first bytes, then fails as a full disk does.
class FillingBuffer : public std::streambuf {
public:
    explicit FillingBuffer(std::size_t room) : room_(room) {}
    // What got through before the space ran out, public so that the test can compare it.
    std::string taken;

protected:
    int_type overflow(int_type ch) override {
        // Called with eof there is no character to store, and any value other than eof reports
        // success.
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const char c = traits_type::to_char_type(ch);
        return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // Takes as much as fits, as a nearly full disk would. The subtraction cannot wrap round,
        // because taken never grows beyond room_.
        const std::size_t fits = std::min(room_ - taken.size(), static_cast<std::size_t>(n));
        taken.append(s, fits);
        // Set after the append, as a failing system call would leave it; the expected message gets
        // its reason from here.
        if (fits < static_cast<std::size_t>(n)) errno = ENOSPC;
        return static_cast<std::streamsize>(fits);
    }

private:
    std::size_t room_;
};

// The output goes out as it is made: a write that fails part-way keeps what went before, names its
// reason even when more output follows, and the status says the listing is cut off.
TEST_F(CliTest, OutputThatStopsPartWayIsAnError) {
    // An undisturbed run gives the full text that the cut-off runs are measured against.
    const auto whole = runCli({"--root", tmp.root(), "--home", tmp.home(), "bundles", "--json"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Makes sure that a room of 100 bytes really ends inside the output.
    ASSERT_GT(whole.out.size(), 200u);
    // Fails at the first byte, in the middle, and at the very last byte, where everything else has
    // already gone out.
    for (std::size_t room : {std::size_t(0), std::size_t(100), whole.out.size() - 1}) {
        SCOPED_TRACE(room);
        FillingBuffer filling(room);
        std::ostream out(&filling);
        std::ostringstream err;
        // Clears any older error, so the reason in the message can only stem from this run.
        errno = 0;
        EXPECT_EQ(cli::run({"--root", tmp.root(), "--home", tmp.home(), "bundles", "--json"}, out, err), 1);
        EXPECT_EQ(filling.taken, whole.out.substr(0, room));
        EXPECT_NE(err.str().find("could not write the output: No space left on device"), std::string::npos)
            << err.str();
    }
}

TEST_F(CliTest, RealBinaryReportsAFullDiskAndAClosedPipe) {
    struct Row {
        const char* name;
        // Opened when the row's turn comes; -1 means the descriptor could not be made and ends the
        // test.
        int (*open)();  // the write end the binary gets as its standard output
        const char* reason;
    };
    // The read end is closed before the binary starts, so its first write to the pipe fails.
    // Close-on-exec keeps the original descriptor out of the child, which is left with the
    // duplicate at descriptor 1.
    std::vector<Row> rows = {
        {"closed pipe",
         [] {
             int ends[2] = {-1, -1};
             if (pipe(ends) != 0) return -1;
             close(ends[0]);
             fcntl(ends[1], F_SETFD, FD_CLOEXEC);
             return ends[1];
         },
         "Broken pipe"},
    };
#if defined(__linux__)
    // Only Linux has a device that is always full; a Mac would need a disk image of its own.
    rows.push_back(
        {"full disk", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, "No space left on device"});
#endif
    for (const Row& row : rows) {
        const int fd = row.open();
        ASSERT_GE(fd, 0) << row.name;
        Exit e = runBinaryWritingTo(fd, {"--root", tmp.root(), "--home", tmp.home(), "bundles"});
        close(fd);
        // A binary that leaves SIGPIPE at its default action would die here without a message,
        // instead of exiting with 1 and giving the reason.
        EXPECT_FALSE(e.signalled) << row.name << ": killed by signal " << e.status;
        EXPECT_EQ(e.status, 1) << row.name;
        EXPECT_NE(e.err.find(std::string("could not write the output: ") + row.reason), std::string::npos)
            << row.name << ": " << e.err;
    }
}

TEST_F(CliTest, RealBinaryBuildsDemoTreeInCacheFolder) {
    // The demo tree goes to the cache folder of the home the binary is given: the Mac's in the
    // home's Library, elsewhere $XDG_CACHE_HOME's.
    std::string cache = tmp.root() + "/cache";
#if defined(__APPLE__)
    const std::string place = tmp.home() + "/Library/Caches/Sorvana/";
#else
    const std::string place = cache + "/sorvana/";
#endif
    // Going through env changes the variables for the child alone. Both are passed on every
    // platform, and the expected place above shows which one counts.
    auto r = runProcess("/usr/bin/env", {"HOME=" + tmp.home(), "XDG_CACHE_HOME=" + cache, SORVANA_CLI_PATH,
                                         "--demo", "bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto json = platform::parseJson5(r.out);
    ASSERT_TRUE(json && json->array());
    EXPECT_GT(json->array()->size(), 150u);
    // rfind with position 0 tests only the start of the string, so each bundle must lie below the
    // expected cache folder.
    for (const auto& b : *json->array())
        EXPECT_EQ(b.find("url")->string()->rfind(place, 0), 0u) << *b.find("url")->string();
}

}  // namespace
}  // namespace sorvana
