// projects, usage and missing over a tree with a few projects, and the project count of products.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "demo/ProjectWriter.h"
#include "demo/TreeBuilder.h"
#include "support/CliRun.h"

namespace sorvana {
namespace {

using test::runCli;
using test::strictJson;

// The fixture tree holds one product in two formats, Big Synth as VST3 and as AU, and Tape Echo as
// a VST3 that no project refers to. Four project files go with it: Mix under Documents, Song and
// Broken under Music, and Other under Elsewhere. A run without --folder finds the first three, so
// the counts in the tests depend on where each file lies.
class ProjectsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo::TreeBuilder b(tmp.root(), "tester");
        b.createPluginFolders();
        // The recipe is kept in a variable because the class ID for the project reference is
        // derived from it further down. Passing the same recipe to both is what lets the reference
        // in Song.als meet the installed bundle.
        demo::BundleRecipe synth = test::bigSynth(demo::Format::vst3);
        synth.vst3SubCategories = {"Instrument"};
        b.addBundle(synth);
        b.addBundle(test::bigSynth(demo::Format::au));
        demo::BundleRecipe echo = test::bigSynth(demo::Format::vst3);
        // Name and bundle ID both change, so this becomes a product of its own, listed as
        // tapeecho. It is the case of an installed product with a project count of zero.
        echo.name = "Tape Echo";
        echo.bundleID = "com.acme.tapeecho";
        b.addBundle(echo);

        demo::ProjectPlugin vst3;
        vst3.name = "Big Synth";
        vst3.maker = "Acme";
        vst3.classId = demo::vst3ClassIdOf(synth);
        demo::ProjectPlugin au;
        au.kind = demo::ProjectPlugin::Kind::au;
        au.name = "Big Synth";
        au.maker = "Acme";
        au.auType = "aumu";
        // Both codes come from a recipe built the same way as the AU bundle added above, so the
        // reference carries the codes of the installed component. The first test relies on this
        // when it expects the match "identity" and not a weaker one.
        au.auSubtype = demo::auSubtypeOf(test::bigSynth(demo::Format::au));
        au.auManufacturer = demo::auManufacturerOf(test::bigSynth(demo::Format::au));
        // This plug-in has a name, maker and class ID that fit no bundle in the tree. It goes into
        // both Song and Mix, so a correct listing has to merge two references into one missing
        // plug-in with two projects.
        demo::ProjectPlugin missing;
        missing.name = "Vapor Tape";
        missing.maker = "Ghostline";
        missing.classId = "56A9F0E2C31B4D7A9E0F112233445566";
        tmp.write(tmp.user("Music/Song.als"), demo::gzipped(demo::liveSetXml({vst3, missing})));
        tmp.write(tmp.user("Documents/Mix.rpp"), demo::reaperProject({au, missing}));
        // Elsewhere is not among the folders read by default. This project therefore adds nothing
        // to the plain counts and appears only when --folder names its parent.
        tmp.write(tmp.user("Elsewhere/Other.rpp"), demo::reaperProject({au}));
        // The extension promises a compressed live set but the content is plain text. The file
        // must still be listed, with a reason, and must not make the whole command fail.
        tmp.write(tmp.user("Music/Broken.als"), "not gzip");
    }
    // Root and home are put before the command's own words so that each run reads the temporary
    // tree. Further global options such as --lang may follow them, as long as they precede the
    // command name in the list passed here.
    std::vector<std::string> args(std::vector<std::string> command) const {
        std::vector<std::string> a = {"--root", tmp.root(), "--home", tmp.home()};
        a.insert(a.end(), command.begin(), command.end());
        return a;
    }
    test::TempRoot tmp;
};

TEST_F(ProjectsCommandsTest, ProjectsWithTheirReferencesAndMatches) {
    const auto r = runCli(args({"projects", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray list = strictJson(r.out).array();
    // Broken counts as a project here and Other does not: Mix, Broken and Song make three. The
    // size is asserted, not just expected, because the lines below index into the array.
    ASSERT_EQ(list.size(), 3);
    // Sorted by path: Documents before Music.
    const QJsonObject mix = list[0].toObject();
    EXPECT_EQ(mix["daw"].toString(), "reaper");
    EXPECT_TRUE(mix["unreadable"].isNull());
    // References keep the order in which the project was written, so the AU comes first and the
    // plug-in that is not installed second.
    const QJsonArray refs = mix["references"].toArray();
    ASSERT_EQ(refs.size(), 2);
    EXPECT_EQ(refs[0].toObject()["product"].toString(), "bigsynth");
    EXPECT_EQ(refs[0].toObject()["match"].toString(), "identity");
    EXPECT_EQ(refs[0].toObject()["au"].toObject()["type"].toString(), "aumu");
    // An unmatched reference has a JSON null as its product, together with the match "none".
    // Readers of the output can test for null without comparing strings.
    EXPECT_TRUE(refs[1].toObject()["product"].isNull());
    EXPECT_EQ(refs[1].toObject()["match"].toString(), "none");
    // Within Music, Broken.als sorts before Song.als, which puts the unreadable file at index 1.
    const QJsonObject broken = list[1].toObject();
    EXPECT_EQ(broken["unreadable"].toObject()["reason"].toString(), "not-a-project");
    EXPECT_FALSE(broken["unreadable"].toObject()["text"].toString().isEmpty());

    const auto text = runCli(args({"--lang", "de", "projects"}));
    ASSERT_EQ(text.status, 0);
    // The total in the text also includes the unreadable project, in agreement with the three
    // records of the JSON list.
    EXPECT_NE(text.out.find("3 Projekte"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("nicht installiert"), std::string::npos);
}

TEST_F(ProjectsCommandsTest, FolderReplacesTheDefaultFolders) {
    const auto r = runCli(
        args({"projects", "--json", "--folder", tmp.user("Elsewhere"), "--folder", tmp.user("Music")}));
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray list = strictJson(r.out).array();
    // Other from Elsewhere plus Broken and Song from Music give three, the same number as the
    // default folders give. The size alone would not show that Documents was dropped, so the first
    // name is checked too: were Documents still read, Mix would sort ahead of Other.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toObject()["name"].toString(), "Other");

    struct Bad {
        std::vector<std::string> command;
        const char* message;
    };
    // Each row is a usage error that must end with status 2 and a message on stderr: a folder that
    // was not created, an option without its value, an option given to a command that does not
    // accept it, and a command without its argument.
    const Bad bad[] = {
        {{"projects", "--folder", tmp.user("Nowhere")}, "no such folder"},
        {{"projects", "--folder"}, "--folder needs a value"},
        {{"bundles", "--folder", tmp.user("Music")}, "does not take --folder"},
        {{"usage"}, "takes one argument"},
    };
    for (const auto& b : bad) {
        const auto e = runCli(args(b.command));
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(b.message), std::string::npos) << e.err;
    }
}

// The product is used through a different format in each project. Mix refers to the AU and Song to
// the VST3, and both must be credited to the one product while the format stays visible per
// project.
TEST_F(ProjectsCommandsTest, UsageOfOneProduct) {
    const auto r = runCli(args({"usage", "bigsynth", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject doc = strictJson(r.out).object();
    const QJsonArray list = doc["projects"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["formats"].toArray()[0].toString(), "AU");
    EXPECT_EQ(list[1].toObject()["formats"].toArray()[0].toString(), "VST3");

    // An installed product without projects is a valid answer with status 0, whereas an ID that
    // matches no product ends with status 1. The language is fixed because the sentence is
    // compared literally.
    const auto unused = runCli(args({"--lang", "en", "usage", "tapeecho"}));
    EXPECT_EQ(unused.status, 0);
    EXPECT_NE(unused.out.find("Not used by any project."), std::string::npos) << unused.out;
    const auto unknown = runCli(args({"usage", "nothing"}));
    EXPECT_EQ(unknown.status, 1);
}

TEST_F(ProjectsCommandsTest, MissingPluginsWithTheirProjects) {
    const auto r = runCli(args({"missing", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonArray list = strictJson(r.out).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toObject()["name"].toString(), "Vapor Tape");
    // Song and Mix both refer to the plug-in, so the single entry carries two projects. Listing it
    // once per reference would give two entries with one project each.
    EXPECT_EQ(list[0].toObject()["projects"].toArray().size(), 2);
    const auto text = runCli(args({"--lang", "it", "missing"}));
    EXPECT_NE(text.out.find("Manca 1 plug-in."), std::string::npos) << text.out;
}

TEST_F(ProjectsCommandsTest, ProductsCountTheirProjects) {
    const auto r = runCli(args({"products", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<QString, int> counts;
    // The default of -1 keeps an absent or non-numeric projectCount apart from a real zero, which
    // the check on tapeecho needs.
    for (const auto& p : strictJson(r.out).array())
        counts[p.toObject()["id"].toString()] = p.toObject()["projectCount"].toInt(-1);
    EXPECT_EQ(counts["bigsynth"], 2);
    EXPECT_EQ(counts["tapeecho"], 0);
    // With only Elsewhere read, Other is the sole project, so the count falls from two to one.
    // This shows that --folder also governs the counts of products, not just the projects listing.
    const auto only = runCli(args({"products", "--json", "--folder", tmp.user("Elsewhere")}));
    for (const auto& p : strictJson(only.out).array())
        if (p.toObject()["id"].toString() == "bigsynth") {
            EXPECT_EQ(p.toObject()["projectCount"].toInt(), 1);
        }
}

// The demo's projects leave many demo products unused; the entry lists exactly those, and nothing
// where no project could be read.
TEST(ProjectsCommandsDemoTest, UnusedEntryListsTheProductsNoProjectUses) {
    test::TempRoot tmp;
    demo::TreeBuilder builder(tmp.root(), "tester");
    demo::buildDemoInventory(builder);
    const std::vector<std::string> base = {"--root", tmp.root(), "--home", tmp.home()};
    // The test has no fixture, so this lambda puts the root and home in front of each command.
    auto run = [&](std::vector<std::string> command) {
        std::vector<std::string> a = base;
        a.insert(a.end(), command.begin(), command.end());
        return runCli(a);
    };
    const auto all = run({"products", "--json"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<QString> unusedIds;
    int used = 0;
    for (const auto& p : strictJson(all.out).array()) {
        if (p.toObject()["projectCount"].toInt() == 0)
            unusedIds.push_back(p.toObject()["id"].toString());
        else
            ++used;
    }
    // Both groups must have members. With no unused product, or with nothing but unused ones, an
    // entry that filtered nothing or everything could still pass the comparison below.
    ASSERT_FALSE(unusedIds.empty());
    ASSERT_GT(used, 0);

    const auto unused = run({"products", "--entry", "unused", "--json", "--sort", "name"});
    ASSERT_EQ(unused.status, 0) << unused.err;
    std::vector<QString> listed;
    for (const auto& p : strictJson(unused.out).array()) {
        // Here -1 as the default makes a null or absent count fail, so each listed product must
        // state a real zero.
        EXPECT_EQ(p.toObject()["projectCount"].toInt(-1), 0);
        listed.push_back(p.toObject()["id"].toString());
    }
    // The two listings were requested in different orders, so both are sorted before the
    // comparison. Comparing vectors also catches an ID that is listed twice.
    std::sort(listed.begin(), listed.end());
    std::sort(unusedIds.begin(), unusedIds.end());
    EXPECT_EQ(listed, unusedIds);
    const auto table = run({"--lang", "en", "products", "--entry", "unused"});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string n = std::to_string(unusedIds.size());
    EXPECT_NE(table.out.find(unusedIds.size() == 1 ? n + " product\n" : n + " products\n"), std::string::npos)
        << table.out;

    // Sorted by use, the table reads the projects too: the most used product comes first.
    int most = 0;
    std::vector<std::string> mostUsed;
    // Several products can share the highest count, and their order among themselves is not fixed
    // by this test. The names of all that reach it are collected, and the first row may start with
    // any of them.
    for (const auto& p : strictJson(all.out).array())
        most = std::max(most, p.toObject()["projectCount"].toInt());
    for (const auto& p : strictJson(all.out).array())
        if (p.toObject()["projectCount"].toInt() == most)
            mostUsed.push_back(p.toObject()["name"].toString().toStdString());
    const auto byUse = run({"--lang", "en", "products", "--sort", "projects-desc"});
    ASSERT_EQ(byUse.status, 0) << byUse.err;
    // After the header and its rule.
    const std::string firstRow = byUse.out.substr(byUse.out.find('\n', byUse.out.find('\n') + 1) + 1);
    // Calling rfind with position 0 tests only the start of the row. The space after the name
    // keeps a shorter name from matching a longer one that begins with it, as "Tape" would match
    // "Tapestry".
    EXPECT_TRUE(std::any_of(mostUsed.begin(), mostUsed.end(), [&](const std::string& name) {
        return firstRow.rfind(name + " ", 0) == 0;
    })) << byUse.out;

    // A folder without projects: no count means anything, so no product is listed as unused.
    const auto none = run({"products", "--entry", "unused", "--json", "--folder", tmp.user("Library")});
    // Having no projects is not an error: the status stays 0 and the list is empty. Treating the
    // absent counts as zeros would list every product here.
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(strictJson(none.out).array().isEmpty());

    // The sidebar lists the project entries with their counts: one plug-in is missing.
    const auto sidebar = run({"sidebar", "--json"});
    ASSERT_EQ(sidebar.status, 0) << sidebar.err;
    const QJsonArray sections = strictJson(sidebar.out).array();
    ASSERT_GE(sections.size(), 2);
    const QJsonObject projectsSection = sections[1].toObject();
    EXPECT_EQ(projectsSection["section"].toString(), "projects");
    const QJsonArray entries = projectsSection["entries"].toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].toObject()["entry"].toString(), "unused");
    // The sidebar's number must agree with the count worked out from the plain products listing,
    // so the two commands cannot drift apart.
    EXPECT_EQ(entries[0].toObject()["count"].toInt(), int(unusedIds.size()));
    EXPECT_EQ(entries[1].toObject()["entry"].toString(), "missing");
    EXPECT_EQ(entries[1].toObject()["count"].toInt(), 1);
}

}  // namespace
}  // namespace sorvana
