/*
 * Checks the sentences shown to the user when a file operation fails, in English, Italian and
 * German. Each test picks a language through L10n, then compares the text built from a Failure, a
 * folder path or a bare errno value with the exact wording expected. The language is shared state
 * that outlives a single call, so the fixture puts it back to English after each test.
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
    // Runs even when an expectation fails, so a test that ends in Italian or German cannot change
    // what a later test in the same process sees.
    void TearDown() override { L10n::useLanguage("en"); }
};

TEST_F(FailureTextTest, ReasonsFollowTheCurrentLanguage) {
    // The second field holds a raw English message with straight quotes. None of the expected rows
    // contain it, so the sentence has to come from the kind, the path and the error code.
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
    // One Failure is reused for all rows, which shows that the language is read when the text is
    // asked for, not when the Failure is made.
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        EXPECT_EQ(failureText(move), r.text) << r.language;
    }
}

// A file or a link where the folder should be is named, and whether the item was going back there.
TEST_F(FailureTextTest, FolderThatIsAFileOrALinkIsNamedInTheCurrentLanguage) {
    const struct {
        const char* language;
        const char* back;
        const char* to;
        const char* link;
    } rows[] = {
        {"en", "The folder \u201C/x/VST3\u201D it must go back to is now a file, so nothing was moved.",
         "The folder \u201C/x/VST3\u201D it must go to is a file, so nothing was moved.",
         "\u201C/x/VST3\u201D is a link to another place, not a folder, so nothing was moved."},
        {"it",
         "La cartella \u201C/x/VST3\u201D in cui deve tornare ora è un file: non è stato spostato nulla.",
         "La cartella \u201C/x/VST3\u201D in cui deve andare è un file: non è stato spostato nulla.",
         "\u201C/x/VST3\u201D è un collegamento a un altro posto, non una cartella: non è stato spostato "
         "nulla."},
        {"de",
         "Der Ordner \u201E/x/VST3\u201C, in den es zurück muss, ist jetzt eine Datei, daher wurde nichts "
         "verschoben.",
         "Der Ordner \u201E/x/VST3\u201C, in den es soll, ist eine Datei, daher wurde nichts verschoben.",
         "\u201E/x/VST3\u201C ist ein Link an einen anderen Ort, kein Ordner, daher wurde nichts "
         "verschoben."},
    };
    for (const auto& r : rows) {
        L10n::useLanguage(r.language);
        // The flag picks the wording: true means the item was returning to this folder ("must go
        // back to is now a file"), false that it was going there ("must go to is a file").
        EXPECT_EQ(folderIsAFileText("/x/VST3", true), r.back) << r.language;
        EXPECT_EQ(folderIsAFileText("/x/VST3", false), r.to) << r.language;
        EXPECT_EQ(folderIsALinkText("/x/VST3"), r.link) << r.language;
    }
}

TEST_F(FailureTextTest, EveryKindHasItsOwnSentence) {
    L10n::useLanguage("de");
    // EEXIST appears under three kinds, alreadyExists, notAFolder and trashFull, so a text chosen
    // by error code alone would repeat and fail below.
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
        // The path must stand in German quotes, which open low (U+201E) and close with U+201C, the
        // character that opens an English quotation.
        EXPECT_NE(text.find("\u201E/a\u201C"), std::string::npos) << text;
        // insert() returns false in second when the sentence is already in the set, so two kinds
        // sharing a wording fail here.
        EXPECT_TRUE(seen.insert(text).second) << text;
    }
    // With code 0 there is no reason to give, so the sentence ends without the colon and cause
    // that EACCES adds in the first test.
    EXPECT_EQ(failureText({0, "", FailureKind::cannotTrash, "/a"}),
              "\u201E/a\u201C konnte nicht in den Papierkorb gelegt werden.");
    // A tool's own words are kept as they are.
    EXPECT_EQ(failureText({1, "mv: denied (1)", FailureKind::other, ""}), "mv: denied (1)");
}

TEST_F(FailureTextTest, UnknownErrorsKeepTheirNumberInTheLanguagesWords) {
    L10n::useLanguage("it");
    // ENOSPC has its own Italian phrase, while ECHILD falls back to a generic one plus its number.
    // That number is taken from the macro because errno values can differ between platforms.
    EXPECT_EQ(errorText(ENOSPC), "il disco è pieno");
    // The C library's English never enters an Italian sentence.
    EXPECT_EQ(errorText(ECHILD), "errore di sistema " + std::to_string(ECHILD));
}

}  // namespace
}  // namespace sorvana
