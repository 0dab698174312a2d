/*
 * Pins down file operations as plain values: their labels, their equality and hash, and the lists
 * that FileActions builds from plugin bundles, paths and receipts. The planning tests compare
 * whole vectors of FileOp, so the order of the operations counts as much as their content. Paths
 * are only strings here, and no test creates the files it names. The language is shared by all
 * tests, so the fixture sets it around each one.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "fileops/FileOp.h"
#include "l10n/L10n.h"

namespace sorvana {
namespace {

class FileOpTest : public ::testing::Test {
protected:
    // Set on both sides because the label test ends with German selected, which would otherwise
    // carry over into whatever runs next in the process.
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
};

TEST_F(FileOpTest, LabelsInEveryLanguage) {
    const FileOp disable =
        FileOp::move("/Library/Audio/Plug-Ins/VST3/X.vst3", "/Library/Audio/Plug-Ins Disabled/VST3/X.vst3");
    const FileOp enable =
        FileOp::move("/Library/Audio/Plug-Ins Disabled/VST3/X.vst3", "/Library/Audio/Plug-Ins/VST3/X.vst3");
    // This folder marks disabled items with "Plug-Ins (Unused)" rather than "Plug-Ins Disabled";
    // the label must still read as a disable, not as a plain move.
    const FileOp unused =
        FileOp::move("/Library/Application Support/Avid/Audio/Plug-Ins/X.aaxplugin",
                     "/Library/Application Support/Avid/Audio/Plug-Ins (Unused)/X.aaxplugin");
    const struct {
        FileOp op;
        const char* it;
        const char* en;
        const char* de;
    } rows[] = {
        {disable, "Disattivato: X.vst3", "Disabled: X.vst3", "Deaktiviert: X.vst3"},
        {enable, "Riattivato: X.vst3", "Enabled: X.vst3", "Reaktiviert: X.vst3"},
        {unused, "Disattivato: X.aaxplugin", "Disabled: X.aaxplugin", "Deaktiviert: X.aaxplugin"},
        {FileOp::trash("/a/Presets"), "Nel Cestino: Presets", "Moved to Trash: Presets",
         "Im Papierkorb: Presets"},
        {FileOp::forgetReceipt("com.x.pkg"), "Ricevuta dimenticata: com.x.pkg",
         "Receipt forgotten: com.x.pkg", "Beleg vergessen: com.x.pkg"},
        {FileOp::restartAURegistrar(), "Registro Audio Unit riavviato", "Audio Unit registry restarted",
         "Audio-Unit-Registrierung neu gestartet"},
    };
    for (const auto& r : rows) {
        for (const auto& [language, text] :
             {std::pair{"it", r.it}, std::pair{"en", r.en}, std::pair{"de", r.de}}) {
            // The operations were built while English was set, so label() has to pick its words
            // when called, not when the operation is made.
            L10n::useLanguage(language);
            EXPECT_EQ(r.op.label(), text) << language;
        }
    }
}

TEST_F(FileOpTest, TouchesAudioUnits) {
    // The extension matches whatever its letter case.
    EXPECT_TRUE(FileOp::trash("/a/X.COMPONENT").touchesAU());
    EXPECT_TRUE(FileOp::move("/a/X.component", "/b/X.component").touchesAU());
    EXPECT_FALSE(FileOp::trash("/a/X.vst3").touchesAU());
    // A name without a dot has no extension, even when the whole name is "component".
    EXPECT_FALSE(FileOp::trash("/a/component").touchesAU());
    // A receipt identifier is not a path, so its ending must not count.
    EXPECT_FALSE(FileOp::forgetReceipt("x.component").touchesAU());
    EXPECT_TRUE(FileOp::restartAURegistrar().touchesAU());
}

TEST_F(FileOpTest, EqualityAndHashFollowCaseAndPayload) {
    // Same payload, different kind of operation: the two must differ although both carry "/a".
    const FileOp a = FileOp::trash("/a"), b = FileOp::forgetReceipt("/a");
    EXPECT_NE(a, b);
    EXPECT_EQ(a, FileOp::trash("/a"));
    EXPECT_NE(FileOp::move("/a", "/b"), FileOp::move("/a", "/c"));
    // Five values go in; the second trash of "/a" and the second restart are duplicates, which
    // leaves three.
    std::unordered_set<FileOp> set{a, b, FileOp::trash("/a"), FileOp::restartAURegistrar(),
                                   FileOp::restartAURegistrar()};
    EXPECT_EQ(set.size(), 3u);
}

PluginBundle bundle(std::string relative, bool disabled) {
    PluginBundle b;
    b.activeRoot = "/Library/Audio/Plug-Ins/VST3";
    b.disabledRoot = "/Library/Audio/Plug-Ins Disabled/VST3";
    b.isDisabled = disabled;
    // The url is built from the root that matches the state, so bundle("Maker/A.vst3", false) lies
    // at /Library/Audio/Plug-Ins/VST3/Maker/A.vst3.
    b.url = (disabled ? b.disabledRoot : b.activeRoot) + "/" + relative;
    return b;
}

TEST_F(FileOpTest, DisableAndEnableKeepTheSubfolderAndSkipWhatIsAlreadyThere) {
    // One bundle in each state, so each direction must pick exactly one and pass over the other.
    const std::vector<PluginBundle> mixed = {bundle("Maker/A.vst3", false), bundle("B.vst3", true)};
    EXPECT_EQ(FileActions::disableOps(mixed),
              std::vector<FileOp>{FileOp::move("/Library/Audio/Plug-Ins/VST3/Maker/A.vst3",
                                               "/Library/Audio/Plug-Ins Disabled/VST3/Maker/A.vst3")});
    EXPECT_EQ(FileActions::enableOps(mixed),
              std::vector<FileOp>{FileOp::move("/Library/Audio/Plug-Ins Disabled/VST3/B.vst3",
                                               "/Library/Audio/Plug-Ins/VST3/B.vst3")});
    EXPECT_TRUE(FileActions::disableOps({bundle("B.vst3", true)}).empty());
    EXPECT_TRUE(FileActions::enableOps({bundle("A.vst3", false)}).empty());
}

TEST_F(FileOpTest, TrashOpsKeepTopMostPathsThenReceipts) {
    // Paths are normalized, reduced to the topmost ones and sorted; receipts follow in the order
    // given. A parent covers a path only at a separator: "/A/Foo" absorbs "/A/Foo/y" but not
    // "/A/Foobar". In byte order "/A/Foo bar/x" sorts between "/A/Foo" and "/A/Foo/y", so
    // comparing a path only with the one just before it would miss that parent.
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<std::string> receipts;
        std::vector<FileOp> expected;
    } rows[] = {
        {"folder and a file inside", {"/A/F/x.txt", "/A/F"}, {}, {FileOp::trash("/A/F")}},
        {"names sharing a prefix",
         {"/A/Foobar", "/A/Foo", "/A/Foo bar/x", "/A/Foo/y"},
         {},
         {FileOp::trash("/A/Foo"), FileOp::trash("/A/Foo bar/x"), FileOp::trash("/A/Foobar")}},
        {"same path twice", {"/A/F/.", "/A/F", "/A//F/"}, {}, {FileOp::trash("/A/F")}},
        {"dot-dot resolved", {"/A/F/../G"}, {}, {FileOp::trash("/A/G")}},
        {"receipts only, in the given order",
         {},
         {"b", "a"},
         {FileOp::forgetReceipt("b"), FileOp::forgetReceipt("a")}},
        {"trash before receipts",
         {"/B", "/A"},
         {"r"},
         {FileOp::trash("/A"), FileOp::trash("/B"), FileOp::forgetReceipt("r")}},
    };
    for (const auto& r : rows) EXPECT_EQ(FileActions::trashOps(r.paths, r.receipts), r.expected) << r.name;
}

TEST_F(FileOpTest, EveryReportIsNew) {
    // Equal contents on purpose: the fresh id alone must make the two reports unequal.
    const OpReport a({"x"}, {}, {}), b({"x"}, {}, {});
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_NE(OpFailure("l", "r").id, OpFailure("l", "r").id);
    EXPECT_EQ(a.id.text().size(), 36u);
    // Having an id does not make a report count as non-empty.
    EXPECT_TRUE(OpReport().isEmpty());
}

}  // namespace
}  // namespace sorvana
