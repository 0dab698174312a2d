// The three download troubles on the command line: the flags in the JSON listings, the sidebar
// entries and their spellings, and release-quarantine with its dry run, its history and its undo.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <sstream>

#include "cli/Cli.h"
#include "demo/TreeBuilder.h"
#include "fileops/ExecutorSupport.h"
#include "fileops/FileSteps.h"
#include "fileops/Journal.h"
#include "l10n/L10n.h"
#include "platform/Xattr.h"
#include "support/Attributes.h"
#include "support/CliRun.h"
#include "support/FakeWorkspace.h"
#include "support/TempRoot.h"

namespace sorvana {
namespace {

namespace xattr = platform::xattr;

QJsonDocument json(const std::string& text) {
    return test::strictJson(text);
}

// One object per record, by the value of `key`.
std::map<std::string, QJsonObject> byKey(const QJsonArray& list, const char* key) {
    std::map<std::string, QJsonObject> out;
    // A record without the key, or whose value is not a string, is filed under the empty string.
    // When two records share a value the later one replaces the earlier, so callers check the
    // map's size where duplicates would matter.
    for (const QJsonValue& v : list)
        out[v.toObject().value(QLatin1String(key)).toString().toStdString()] = v.toObject();
    return out;
}

// The tree holds three products with one trouble each: Fresh is quarantined in both formats, Bare
// is an unsigned arm64 Audio Unit, and Split has its formats at different versions. Since no
// product has two troubles, a flag set on the wrong product shows up at once.
class QuarantineCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Titles and labels are compared as English text, so the language is set before each test.
        L10n::useLanguage("en");
        SKIP_WITHOUT_ATTRIBUTES(tmp.root());
        ASSERT_TRUE(demo::installXattrStandIn(tmp.root()));
        services.workspace = std::make_shared<test::FakeWorkspace>();
        // The route is shared with the fixture's own pointer, which lets a test look afterwards at
        // the scripts that were handed to it.
        services.route = shell;
        // Downloaded, quarantined, every format at one version.
        for (demo::Format f : {demo::Format::vst3, demo::Format::au}) {
            demo::BundleRecipe r = recipe("Fresh", f, "1.0");
            r.quarantine = demo::quarantineValue("Safari", 7);
            // The order of the loop matters to the tests: fresh[0] is the path of the VST3 and
            // fresh[1] that of the Audio Unit.
            fresh.push_back(builder.addBundle(r));
        }
        // An Audio Unit built without a signature.
        demo::BundleRecipe bare = recipe("Bare", demo::Format::au, "3.0");
        // Both settings are needed for this case. The recipe helper fills in a signer, so it has
        // to be cleared, and arm64 is the only architecture.
        bare.archs = {demo::Arch::arm64};
        bare.signerName.clear();
        builder.addBundle(bare);
        // The VST3 updated, the AU left behind.
        builder.addBundle(recipe("Split", demo::Format::vst3, "2.0"));
        builder.addBundle(recipe("Split", demo::Format::au, "1.0"));
    }

    // Bundles are signed unless a test clears the signer, and the ID depends on the name alone.
    // Fresh.vst3 and Fresh.component thus share com.acme.Fresh and are listed as one product.
    demo::BundleRecipe recipe(const std::string& name, demo::Format format, const std::string& version) {
        demo::BundleRecipe r;
        r.name = name;
        r.format = format;
        r.version = version;
        r.bundleID = "com.acme." + name;
        r.signerName = "Developer ID Application: Acme (AB12CD34EF)";
        if (format == demo::Format::au) r.auComponentName = "Acme: " + name;
        return r;
    }

    using Run = test::CliRun;
    // The services are passed as they stand at the moment of the call, so a test can change one,
    // such as the writable check, between two runs.
    Run run(const std::vector<std::string>& command) { return test::runCliIn(tmp, command, services); }
    // Counts the marked items inside both Fresh bundles, not the bundles themselves. A release or
    // undo that handled only the top folder would leave a number that gives it away.
    std::size_t marks() const {
        std::size_t n = 0;
        for (const std::string& b : fresh) n += markedItems(b, xattr::kQuarantine).size();
        return n;
    }

    // The builder is initialised from tmp.root(), so tmp has to be declared before it: members are
    // constructed in the order of declaration and destroyed in reverse.
    test::TempRoot tmp;
    demo::TreeBuilder builder{tmp.root(), "tester"};
    std::vector<std::string> fresh;
    std::shared_ptr<test::ShellScriptRoute> shell = std::make_shared<test::ShellScriptRoute>();
    cli::Services services;
};

TEST_F(QuarantineCommands, ListingsCarryTheFlags) {
    Run r = run({"bundles", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const QJsonValue& v : json(r.out).array()) {
        const QJsonObject b = v.toObject();
        const std::string name = b.value("name").toString().toStdString();
        EXPECT_EQ(b.value("isQuarantined").toBool(), name == "Fresh") << name;
        EXPECT_EQ(b.value("isArmUnsigned").toBool(), name == "Bare") << name;
        // toBool() gives false for an absent value, so the comparisons above would accept a
        // missing flag on most bundles. This line requires that both flags are really written as
        // booleans.
        EXPECT_TRUE(b.value("isQuarantined").isBool() && b.value("isArmUnsigned").isBool());
    }

    r = run({"products", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto products = byKey(json(r.out).array(), "name");
    // Five bundles must fold into three products. The lookups by name below throw if one of them
    // is absent.
    ASSERT_EQ(products.size(), 3u);
    const struct {
        const char* name;
        bool quarantined, armUnsigned, mixed;
    } rows[] = {{"Fresh", true, false, false}, {"Bare", false, true, false}, {"Split", false, false, true}};
    // A product takes on the quarantine or signature flag from its bundles, while mixed versions
    // can only be seen by comparing them, as with Split at 2.0 and 1.0.
    for (const auto& row : rows) {
        const QJsonObject& p = products.at(row.name);
        EXPECT_EQ(p.value("isQuarantined").toBool(), row.quarantined) << row.name;
        EXPECT_EQ(p.value("isArmUnsigned").toBool(), row.armUnsigned) << row.name;
        EXPECT_EQ(p.value("hasMixedVersions").toBool(), row.mixed) << row.name;
    }

    // The human tables say it in words.
    r = run({"products"});
    EXPECT_NE(r.out.find("quarantined"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("won't load on Apple Silicon"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("mixed versions"), std::string::npos) << r.out;
}

TEST_F(QuarantineCommands, EntriesBySpellingAndInTheSidebar) {
    const struct {
        const char* entry;
        const char* shown;
        const char* title;
    } rows[] = {{"quarantined", "Fresh", "Quarantined"},
                {"arm-unsigned", "Bare", "Won't load on Apple Silicon"},
                {"Mixed-Versions", "Split", "Mixed versions"}};
    Run sidebar = run({"sidebar", "--json"});
    ASSERT_EQ(sidebar.status, 0) << sidebar.err;
    const QJsonArray sections = json(sidebar.out).array();
    const auto collection = byKey(sections.at(0).toObject().value("entries").toArray(), "entry");
    for (const auto& row : rows) {
        Run r = run({"products", "--entry", row.entry, "--json"});
        ASSERT_EQ(r.status, 0) << row.entry << ": " << r.err;
        const QJsonArray list = json(r.out).array();
        ASSERT_EQ(list.size(), 1) << row.entry;
        EXPECT_EQ(list.at(0).toObject().value("name").toString().toStdString(), row.shown);

        // One row spells its entry with capitals to show that --entry ignores case. The sidebar
        // writes the lower-case spelling, so the name is lowered before it is looked up.
        const std::string lowered = QString::fromLatin1(row.entry).toLower().toStdString();
        ASSERT_TRUE(collection.count(lowered)) << lowered;
        EXPECT_EQ(collection.at(lowered).value("title").toString().toStdString(), row.title);
        // The count is of products, not bundles: Fresh has two quarantined bundles and still
        // counts once.
        EXPECT_EQ(collection.at(lowered).value("count").toInt(), 1);
    }
    Run text = run({"sidebar"});
    EXPECT_NE(text.out.find("arm-unsigned"), std::string::npos) << text.out;
    // Ignoring case does not extend to other separators. An underscore in place of the hyphen is
    // an unknown entry and a usage error.
    EXPECT_EQ(run({"products", "--entry", "arm_unsigned"}).status, 2);
}

TEST_F(QuarantineCommands, ReleaseDryRunChangesNothing) {
    const std::size_t before = marks();
    // Each bundle carries the mark on many items, so the comparison at the end would notice even a
    // partial release.
    ASSERT_GT(before, 10u);
    Run dry = run({"release-quarantine", "fresh", "--dry-run", "--json"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    QJsonObject plan = json(dry.out).object();
    const QJsonArray ops = plan.value("operations").toArray();
    // The plan has one operation per bundle, whatever the number of marked items inside, with the
    // VST3 first.
    ASSERT_EQ(ops.size(), 2);
    EXPECT_EQ(ops.at(0).toObject().value("op").toString(), "releaseQuarantine");
    EXPECT_EQ(ops.at(0).toObject().value("label").toString(), "Released from quarantine: Fresh.vst3");
    EXPECT_EQ(ops.at(1).toObject().value("path").toString().toStdString(), fresh[1]);
    // While the user may change both bundles, no administrator script is needed and the field is
    // null.
    EXPECT_TRUE(plan.value("script").isNull());

    // Where the user may not change the bundle, the administrator's line is foreseen.
    services.writable = [&](const std::string& path) { return path != fresh[1]; };
    dry = run({"release-quarantine", "fresh", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("Released from quarantine: Fresh.component  " + fresh[1] + "  (administrator)"),
              std::string::npos)
        << dry.out;
    // The expected text starts inside the quoted tool path, so whatever precedes /usr/bin is left
    // open. The bundle path has to appear in its shell-quoted form.
    EXPECT_NE(dry.out.find("/usr/bin/xattr' -ds com.apple.quarantine " + shellQuote(fresh[1]) + " "),
              std::string::npos)
        << dry.out;
    EXPECT_NE(dry.out.find("Dry run: nothing was changed."), std::string::npos);

    // Three traces are checked to show that neither dry run acted: the marks on disk, the scripts
    // handed to the shell route, and the journal.
    EXPECT_EQ(marks(), before);
    EXPECT_TRUE(shell->scripts.empty());
    EXPECT_TRUE(Journal::read(Journal::defaultFile()).empty());
}

TEST_F(QuarantineCommands, ReleaseIsJournaledAndUndone) {
    const std::size_t before = marks();
    Run done = run({"release-quarantine", "fresh", "bare", "--json"});
    ASSERT_EQ(done.status, 0) << done.err;
    const QJsonObject report = json(done.out).object();
    const QJsonArray succeeded = report.value("succeeded").toArray();
    ASSERT_EQ(succeeded.size(), 2);  // Bare carries no mark: nothing to do for it
    EXPECT_EQ(succeeded.at(0).toString(), "Released from quarantine: Fresh.vst3");
    EXPECT_EQ(succeeded.at(1).toString(), "Released from quarantine: Fresh.component");
    EXPECT_EQ(marks(), 0u);

    // A fresh listing reads the state from disk again, so the released product must have left the
    // entry.
    Run listed = run({"products", "--entry", "quarantined", "--json"});
    EXPECT_TRUE(json(listed.out).array().isEmpty());

    Run undone = run({"undo"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_NE(undone.out.find("Put back in quarantine: Fresh.component"), std::string::npos) << undone.out;
    // One undo reverses the whole command. The output check names only the Audio Unit, but the
    // total returns to its old value only if the VST3 has its marks back too.
    EXPECT_EQ(marks(), before);

    Run none = run({"release-quarantine", "split"});
    EXPECT_EQ(none.status, 0);
    // Having nothing to release counts as success, and the output is compared in full so that no
    // report or plan slips in. An unknown product gives 1, while no product at all or an
    // unsupported option gives 2.
    EXPECT_EQ(none.out, "Nothing to do.\n");
    EXPECT_EQ(run({"release-quarantine", "nosuch"}).status, 1);
    EXPECT_EQ(run({"release-quarantine"}).status, 2);
    EXPECT_EQ(run({"release-quarantine", "fresh", "--format", "VST3"}).status, 2);
}

}  // namespace
}  // namespace sorvana
