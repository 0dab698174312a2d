// The sentences that warn about projects using what is disabled or removed, in every language.
#include <gtest/gtest.h>

#include "l10n/L10n.h"
#include "state/ProjectWarnings.h"

namespace sorvana {
namespace {

class ProjectWarningsTest : public ::testing::Test {
protected:
    // The first test ends in Italian and the second expects English sentences before it selects
    // any language, so English has to be put back between them.
    void TearDown() override { L10n::useLanguage("en"); }
};

std::vector<std::string> names(std::size_t n) {
    const char* all[] = {"A", "B", "C", "D", "E", "F", "G"};
    // Copies the first n entries through the iterator-range constructor. n may be 0, which gives
    // an empty list, and at most 7, the length of the array.
    return {all, all + n};
}

TEST_F(ProjectWarningsTest, UsedInNamesTheProjectsInEachLanguageWithTheRightPlural) {
    // Up to six names are written out. From seven on, the first five are named and the rest
    // counted: 7 - 5 gives "2 more", so the counted rest is at least 2 and needs no singular. No
    // projects gives an empty text, not a sentence with 0.
    const struct {
        const char* language;
        std::size_t count;
        std::string expected;
    } cases[] = {
        {"en", 0, ""},
        {"en", 1, "Used in 1 project: A."},
        {"en", 3, "Used in 3 projects: A, B and C."},
        {"en", 6, "Used in 6 projects: A, B, C, D, E and F."},  // one more is named, not counted
        {"en", 7, "Used in 7 projects: A, B, C, D, E and 2 more."},
        {"de", 0, ""},
        {"de", 1, "In 1 Projekt verwendet: A."},
        {"de", 3, "In 3 Projekten verwendet: A, B und C."},
        {"de", 7, "In 7 Projekten verwendet: A, B, C, D, E und 2 weitere."},
        {"it", 0, ""},
        {"it", 1, "Usato in 1 progetto: A."},
        {"it", 3, "Usato in 3 progetti: A, B e C."},
        {"it", 7, "Usato in 7 progetti: A, B, C, D, E e altri 2."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
        L10n::useLanguage(c.language);
        EXPECT_EQ(ProjectWarnings::usedIn(names(c.count)), c.expected);
    }
}

PluginProduct product(const std::string& id, const std::string& name) {
    PluginProduct p;
    p.id = id;
    p.name = name;
    return p;
}

// Only the path is set, because the name shown is derived from it: /songs/Night Drive.als reads as
// Night Drive.
projects::MatchedProject project(const std::string& path) {
    projects::MatchedProject p;
    p.file.path = path;
    return p;
}

TEST_F(ProjectWarningsTest, ProductsUsedNamesOnlyTheProductsSomeProjectUses) {
    ProjectUsage usage;
    usage.anyRead = true;
    usage.projects = {project("/songs/Night Drive.als"), project("/songs/Demo {1}.rpp"),
                      project("/songs/b.cpr")};
    // Maps a product's id to positions in usage.projects: synth is used by the first two, tape by
    // the third. eq has no entry, which counts as used by none and yields empty texts below.
    usage.byProduct = {{"synth", {0, 1}}, {"tape", {2}}};
    const std::vector<PluginProduct> three = {product("synth", "Big Synth"), product("eq", "Clean EQ"),
                                              product("tape", "Tape")};

    EXPECT_EQ(ProjectWarnings::projectNames(usage, "synth"),
              (std::vector<std::string>{"Night Drive", "Demo {1}"}));
    // A project named like a placeholder stays as it is named.
    EXPECT_EQ(ProjectWarnings::usedIn(usage, "synth"), "Used in 2 projects: Night Drive and Demo {1}.");
    EXPECT_EQ(ProjectWarnings::usedIn(usage, "eq"), "");

    // The number counts products and not projects: two of the three given are used, although three
    // projects use them. Names follow the order of the list.
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, three),
              "2 of these plugins are used in projects: Big Synth and Tape.");
    EXPECT_EQ(ProjectWarnings::productsUsedShort(usage, three), "2 used in projects");
    const std::vector<PluginProduct> usedAndNot = {product("eq", "Clean EQ"), product("tape", "Tape")};
    // The verb follows the number of used products, here one. The "of these" form stays because
    // two products were passed in.
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, usedAndNot),
              "1 of these plugins is used in projects: Tape.");
    // One product alone is told about as the detail tells it.
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, {three[0]}),
              "Used in 2 projects: Night Drive and Demo {1}.");
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, {three[1]}), "");
    EXPECT_EQ(ProjectWarnings::productsUsedShort(usage, {three[1]}), "");

    L10n::useLanguage("de");
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, three),
              "2 dieser Plug-ins werden in Projekten verwendet: Big Synth und Tape.");
    L10n::useLanguage("it");
    EXPECT_EQ(ProjectWarnings::productsUsed(usage, usedAndNot),
              "1 di questi plugin è usato nei progetti: Tape.");
}

}  // namespace
}  // namespace sorvana
