// Whole sentences in every language: counts agree with their nouns, lists end with "and", and no
// text glues one sentence onto another with ": ".
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "l10n/FailureText.h"
#include "l10n/L10n.h"
#include "l10n/Phrases.h"

namespace sorvana {
namespace {

class SentencesTest : public ::testing::Test {
protected:
    void TearDown() override { L10n::useLanguage("en"); }
};

// Where a second sentence starts after ": ", or npos. Italian and English never capitalise there
// unless a new sentence begins; German capitalises nouns and, by rule, a whole clause after a colon,
// so there the tell is a second colon in the same sentence ("…: Der Ordner … : Zugriff verweigert").
std::size_t gluedAt(const std::string& text, const std::string& language) {
    std::size_t sentenceStart = 0;
    bool colonSeen = false;
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] == '.' || text[i] == '?' || text[i] == '!') {
            sentenceStart = i + 1;
            colonSeen = false;
        }
        if (text[i] != ':' || text[i + 1] != ' ') continue;
        const char next = text[i + 2];
        if (language != "de" && next >= 'A' && next <= 'Z') return i;
        if (colonSeen && i > sentenceStart) return i;
        colonSeen = true;
    }
    return std::string::npos;
}

TEST_F(SentencesTest, CountsAgreeWithTheirNouns) {
    struct Row {
        const char* language;
        long long n;
        const char* count;     // trCount of "related file"
        const char* sentence;  // trPlural of "{n} items will go to the Trash"
    };
    const Row rows[] = {
        {"en", 1, "1 related file", "1 item will go to the Trash."},
        {"en", 0, "0 related files", "0 items will go to the Trash."},
        {"en", 2, "2 related files", "2 items will go to the Trash."},
        {"it", 1, "1 file collegato", "1 elemento andrà nel Cestino."},
        {"it", 0, "0 file collegati", "0 elementi andranno nel Cestino."},
        {"de", 1, "1 zugehörige Datei", "1 Objekt kommt in den Papierkorb."},
        {"de", 12, "12 zugehörige Dateien", "12 Objekte kommen in den Papierkorb."},
    };
    for (const Row& r : rows) {
        L10n::useLanguage(r.language);
        EXPECT_EQ(trCount(r.n, {"file collegato", "file collegati"}, {"related file", "related files"},
                          {"zugehörige Datei", "zugehörige Dateien"}),
                  r.count);
        EXPECT_EQ(trPlural(r.n, {"{n} elemento andrà nel Cestino.", "{n} elementi andranno nel Cestino."},
                           {"{n} item will go to the Trash.", "{n} items will go to the Trash."},
                           {"{n} Objekt kommt in den Papierkorb.", "{n} Objekte kommen in den Papierkorb."}),
                  r.sentence);
    }
}

TEST_F(SentencesTest, ListsEndWithTheLanguagesAndAndTheVerbFollowsTheirNumber) {
    struct Row {
        const char* language;
        std::vector<std::string> names;
        const char* list;
        const char* stillOpen;
    };
    const Row rows[] = {
        {"en", {}, "", ""},
        {"en", {"Live"}, "Live", "Live is still open."},
        {"en", {"Live", "Logic Pro"}, "Live and Logic Pro", "Live and Logic Pro are still open."},
        {"en", {"A", "B", "C"}, "A, B and C", "A, B and C are still open."},
        {"it", {"Live", "Logic Pro"}, "Live e Logic Pro", "Live e Logic Pro sono ancora aperti."},
        {"it", {"Live"}, "Live", "Live è ancora aperto."},
        {"de", {"A", "B", "C"}, "A, B und C", "A, B und C sind noch geöffnet."},
        {"de", {"Live"}, "Live", "Live ist noch geöffnet."},
    };
    for (const Row& r : rows) {
        L10n::useLanguage(r.language);
        EXPECT_EQ(joinList(r.names), r.list) << r.language;
        if (!r.names.empty()) {
            EXPECT_EQ(stillOpen(r.names), r.stillOpen) << r.language;
        }
    }
}

TEST_F(SentencesTest, PlaceholdersAreFilledOnceInTheirOwnOrder) {
    EXPECT_EQ(fill("{2} von {1}", {"3", "7"}), "7 von 3");
    EXPECT_EQ(fill("{1} and {1}", {"x"}), "x and x");
    // What an argument brings is never read as a placeholder: a file may be named "{2}".
    EXPECT_EQ(fill("{1}: {2}", {"{2}", "b"}), "{2}: b");
    // A placeholder without its argument, or no placeholder at all, stays as written.
    EXPECT_EQ(fill("{3} {x} {} {", {"a"}), "{3} {x} {} {");
    EXPECT_EQ(trPlural(2, {"{n}/{n}", "{n}/{n}"}, {"{n}/{n}", "{n}/{n}"}, {"", ""}), "2/2");
}

TEST_F(SentencesTest, TheCheckSeesAGluedSentence) {
    const struct {
        const char* language;
        const char* text;
        bool glued;
    } rows[] = {
        {"it", "La cronologia non è stata scritta: Impossibile creare la cartella: permesso negato.", true},
        {"en", "The history could not be written: Cannot create the folder.", true},
        {"de",
         "Der Verlauf konnte nicht geschrieben werden: Der Ordner konnte nicht erstellt werden: "
         "Zugriff verweigert.",
         true},
        {"en", "Careful: some formats stay installed.", false},
        {"de", "Achtung: Einige Formate bleiben installiert.", false},
        {"it", "Impossibile aggiornare la cronologia. Impossibile spostare “x”: permesso negato.", false},
    };
    for (const auto& r : rows) EXPECT_EQ(gluedAt(r.text, r.language) != std::string::npos, r.glued) << r.text;
}

TEST_F(SentencesTest, NoTextGluesTwoSentencesInAnyLanguage) {
    std::vector<Failure> failures;
    for (int kind = 0; kind <= static_cast<int>(FailureKind::originalRemains); ++kind)
        for (int code : {0, EACCES, ENOENT, EEXIST, ECHILD})
            failures.push_back({code, "", static_cast<FailureKind>(kind), "x.vst3"});
    for (const char* language : {"it", "en", "de"}) {
        L10n::useLanguage(language);
        std::vector<std::string> texts;
        for (const Phrase& p : phraseCatalogue()) texts.push_back(tr(p));
        for (const Failure& f : failures) {
            if (f.kind == FailureKind::other) continue;
            texts.push_back(failureText(f));
            texts.push_back(withReason(tr(phrase::historyNotWritten), failureText(f)));
            texts.push_back(withReason(tr(phrase::historyNotWrittenInFull), failureText(f)));
        }
        texts.push_back(stillOpen({"live", "logic"}));
        for (const std::string& text : texts)
            EXPECT_EQ(gluedAt(text, language), std::string::npos) << language << ": " << text;
    }
}

}  // namespace
}  // namespace sorvana
