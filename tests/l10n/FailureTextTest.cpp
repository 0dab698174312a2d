/*
 * Checks how a Failure becomes a sentence for the user. failureText() is given hand-made failures
 * with an error number, an English message, a kind and a subject, and the current L10n language
 * decides the wording. errorText() is checked separately for the reason that follows the colon.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "l10n/FailureText.h"
#include "l10n/L10n.h"

namespace sorvana {
namespace {

class FailureTextTest : public ::testing::Test {
protected:
    // The language outlives the test object, so it is put back even when an assertion ends a test
    // early.
    void TearDown() override { L10n::useLanguage("en"); }
};

TEST_F(FailureTextTest, ReasonsFollowTheCurrentLanguage) {
    const Failure move{EACCES, "Cannot move '/x/A.vst3': Permission denied", FailureKind::cannotMove,
                       "/x/A.vst3"};
    const struct {
        const char* language;
        const char* text;
    } rows[] = {
        {"en", "Cannot move \u201C/x/A.vst3\u201D: permission denied."},
        {"it", "Impossibile spostare \u201C/x/A.vst3\u201D: permesso negato."},
        {"de", "\u201E/x/A.vst3\u201C konnte nicht verschoben werden: Zugriff verweigert."},
    };
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        EXPECT_EQ(failureText(move), r.text) << r.language;
    }
}

TEST_F(FailureTextTest, EveryKindHasItsOwnSentence) {
    L10n::useLanguage("de");
    // Three rows share EEXIST and the same subject, so only the kind can make their sentences
    // differ.
    const Failure failures[] = {
        {ENOENT, "", FailureKind::notFound, "/a"},
        {EEXIST, "", FailureKind::alreadyExists, "/a"},
        {EEXIST, "", FailureKind::notAFolder, "/a"},
        {ENOSPC, "", FailureKind::cannotCreateFolder, "/a"},
        {EROFS, "", FailureKind::cannotWrite, "/a"},
        {ENOTSUP, "", FailureKind::specialFile, "/a"},
        {0, "", FailureKind::cannotTrash, "/a"},
        {EEXIST, "", FailureKind::trashFull, "/a"},
        {EIO, "", FailureKind::stayedInPlace, "/a"},
        {EPERM, "", FailureKind::cannotRemoveOriginal, "/a"},
        {EACCES, "", FailureKind::originalRemains, "/a"},
    };
    std::set<std::string> seen;
    for (const Failure& f : failures) {
        const std::string text = failureText(f);
        EXPECT_NE(text.find("\u201E/a\u201C"), std::string::npos) << text;
        // insert() reports false in second when the text is already in the set, which reveals two
        // failures with the same sentence.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    // With error number 0 there is no reason to give, so the sentence ends without a colon.
    EXPECT_EQ(failureText({0, "", FailureKind::cannotTrash, "/a"}),
              "\u201E/a\u201C konnte nicht in den Papierkorb gelegt werden.");
    // A tool's own words are kept as they are.
    EXPECT_EQ(failureText({1, "mv: denied (1)", FailureKind::other, ""}), "mv: denied (1)");
}

TEST_F(FailureTextTest, UnknownErrorsKeepTheirNumberInTheLanguagesWords) {
    L10n::useLanguage("it");
    // The reason has no capital and no full stop, as it is placed inside a longer sentence.
    EXPECT_EQ(errorText(ENOSPC), "il disco è pieno");
    // The C library's English never enters an Italian sentence.
    EXPECT_EQ(errorText(ECHILD), "errore di sistema " + std::to_string(ECHILD));
}

}  // namespace
}  // namespace sorvana
