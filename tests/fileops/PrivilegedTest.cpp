/*
 * Follows an administrator script from Privileged::run through a route to the tool that runs it,
 * and the status, output and error text on their way back. A recording route shows what is handed
 * over; small shell scripts under a temporary system root play osascript and pkexec and show how
 * their answers are read. The AppleScript escaping is checked by undoing it with a decoder written
 * here, so the builder is not measured against itself alone. Prompt and messages depend on the
 * language set for the process, so the fixture sets English before and after each test. The tests
 * of the shell and pkexec route are compiled where the platform is not Apple's.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "fileops/Privileged.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "support/TempRoot.h"

#if !defined(__APPLE__)
#include "platform/linux/ShellRoute.h"
#endif

namespace sorvana {
namespace {

// Records what it is handed and answers with a fixed result.
class RecordingRoute final : public platform::PrivilegedRoute {
public:
    explicit RecordingRoute(ProcessResult answer) : answer_(std::move(answer)) {}
    // Keeps one script and one prompt for each call, in the order of the calls, so tests can
    // compare both lists as a whole. The answer is the same each time.
    ProcessResult run(const std::string& script, const std::string& prompt) override {
        scripts.push_back(script);
        prompts.push_back(prompt);
        return answer_;
    }
    std::vector<std::string> scripts;
    std::vector<std::string> prompts;

private:
    ProcessResult answer_;
};

// The error text as osascript prints it, position and marker included. What makes it a
// cancellation is the failing status together with the number -128.
const ProcessResult cancelled{1, "", "0:0: execution error: User canceled. (-128)\n"};

class PrivilegedTest : public ::testing::Test {
protected:
    void SetUp() override { L10n::useLanguage("en"); }
    void TearDown() override { L10n::useLanguage("en"); }
};

// The inverse of the AppleScript escaping: the literal after `do shell script "` up to its closing
// quote, and whatever follows it.
struct Decoded {
    std::string script;
    std::string rest;
};

// Walks the literal one character at a time: a backslash is dropped and the character after it
// taken as it is, and the first bare quote ends the string. From a\\\"b" with c it gets the script
// a\"b and the rest " with c. The closing quote is part of rest. A wrong head, a backslash at the
// very end or a missing closing quote gives nullopt.
std::optional<Decoded> decodeSource(const std::string& source) {
    const std::string head = "do shell script \"";
    if (source.rfind(head, 0) != 0) return std::nullopt;
    Decoded decoded;
    for (std::size_t i = head.size(); i < source.size(); ++i) {
        if (source[i] == '"') {
            decoded.rest = source.substr(i);
            return decoded;
        }
        // The index moves on when there is a backslash, so the quote of an escaped \" is taken
        // here and does not reach the check for the closing quote.
        if (source[i] == '\\' && ++i == source.size()) return std::nullopt;
        decoded.script += source[i];
    }
    return std::nullopt;
}

// Backslashes have to be doubled before quotes get theirs. The two characters \" at the end of the
// script become \\\", which AppleScript reads back as \". The other way round, the backslash put
// before a quote would be doubled too, and the quote would end the string.
TEST_F(PrivilegedTest, AppleScriptSourceEscapesBackslashesBeforeQuotes) {
    EXPECT_EQ(Privileged::appleScriptSource("chmod +a \"user:ann allow list\" 'a\\b' \\\""),
              "do shell script \"chmod +a \\\"user:ann allow list\\\" 'a\\\\b' \\\\\\\"\" with prompt "
              "\"Sorvana needs to change plugins installed for all users.\" with administrator privileges");
}

// The prefix goes when the marker starts the text or follows two numbers with colons: "0:231:
// execution error: User canceled. (-128)" gives "User canceled. (-128)". A marker further inside
// belongs to the message and stays. Newlines at the end are dropped.
TEST(OsascriptFailureTextTest, KeepsMessageAndNumberOnly) {
    const struct {
        const char* err;
        const char* text;
    } rows[] = {
        {"0:231: execution error: User canceled. (-128)\n", "User canceled. (-128)"},
        {"12:345: execution error: mv: /Library/x: Permission denied (1)\n",
         "mv: /Library/x: Permission denied (1)"},
        {"execution error: odd (2)", "odd (2)"},
        {"no marker at all\n\n", "no marker at all"},
        {"sh: echo execution error: inside the message (1)",
         "sh: echo execution error: inside the message (1)"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(platform::osascriptFailureText(r.err), r.text) << r.err;
}

TEST_F(PrivilegedTest, ScriptSurvivesTheAppleScriptEscapingByteForByte) {
    // Each script has something that escaping could spoil: both kinds of quotes, a dollar sign,
    // text escaped already, a backslash before the closing quote, line breaks, non-ASCII letters,
    // and nothing at all.
    const std::string scripts[] = {
        "find '/Library/Audio/Plug-Ins/VST3' -type d | while IFS= read -r d; do for i in $(ls -lde \"$d\" | "
        "awk -v u='user:ann' '$2==u {sub(\":\",\"\",$1); print $1}' | sort -rn); do chmod -a# \"$i\" \"$d\"; "
        "done; done",
        "echo \\\"already escaped\\\"",
        "printf 'trailing backslash\\\\'",
        "echo one\necho \"two\"\n",
        "mv 'Über \"Synth\".vst3' /tmp",
        "",
    };
    // Starts with the quote that closes the script, because decodeSource leaves it in rest.
    // Comparing all of it shows that no part of the script leaked out of the string.
    const std::string rest = "\" with prompt \"" + Privileged::prompt() + "\" with administrator privileges";
    for (const std::string& script : scripts) {
        std::optional<Decoded> decoded = decodeSource(Privileged::appleScriptSource(script));
        ASSERT_TRUE(decoded) << script;
        EXPECT_EQ(decoded->script, script);
        EXPECT_EQ(decoded->rest, rest) << script;
    }
}

TEST_F(PrivilegedTest, PromptSpeaksTheCurrentLanguage) {
    const std::pair<const char*, const char*> rows[] = {
        {"it", "Sorvana deve modificare dei plugin installati per tutti gli utenti."},
        {"en", "Sorvana needs to change plugins installed for all users."},
        {"de", "Sorvana muss Plug-ins ändern, die für alle Benutzer installiert sind."},
    };
    for (const auto& [language, text] : rows) {
        // The language is switched between calls, so the prompt has to be looked up anew for each
        // one.
        L10n::useLanguage(language);
        EXPECT_EQ(Privileged::prompt(), text) << language;
    }
}

TEST_F(PrivilegedTest, RouteGetsTheScriptAndThePromptUnchanged) {
    RecordingRoute route(ProcessResult{0, "done\n", "note\n"});
    L10n::useLanguage("de");
    const std::string script = "chmod +a 'user:ann allow list' \"/Library/Audio/Plug-Ins/VST3\" \\\n";

    // With false the answer comes back as the route gave it, final newline and warning text
    // included.
    EXPECT_EQ(Privileged::run(route, script, false), (ProcessResult{0, "done\n", "note\n"}));
    EXPECT_EQ(route.scripts, std::vector<std::string>{script});
    EXPECT_EQ(route.prompts, std::vector<std::string>{Privileged::prompt()});
}

// The same answer seen twice: as the route gives it, and as it looks when an in-process result is
// asked for.
struct ShapeRow {
    const char* name;
    ProcessResult answer;
    ProcessResult inProcess;
};

// In process the executor gets what the Mac's script runner gives: 0 or 1, no final newline, and
// no error text on success; a script that stopped keeps the markers it printed.
TEST_F(PrivilegedTest, InProcessRunHasTheScriptRunnersShape) {
    // On success the warning and the final newline go: "OK:0\nALT:1\n" becomes "OK:0\nALT:1".
    // After a failure status 2 becomes 1, but output and error text stay whole, so the markers of
    // finished steps can still be read.
    const ShapeRow rows[] = {
        {"success", {0, "OK:0\nALT:1\n", "chown: warning\n"}, {0, "OK:0\nALT:1", ""}},
        {"success without output", {0, "", ""}, {0, "", ""}},
        {"script stopped half-way", {2, "OK:0\n", "sh: 1: syntax error\n"}, {1, "OK:0\n", "sh: 1: syntax error\n"}},
        {"cancelled", cancelled, {1, "", cancelled.err}},
    };
    for (const ShapeRow& row : rows) {
        RecordingRoute route(row.answer);
        EXPECT_EQ(Privileged::run(route, "true", true), row.inProcess) << row.name;
        EXPECT_EQ(Privileged::run(route, "true", false), row.answer) << row.name;
    }
}

// Both conditions are needed: a run that ended with 0 is no cancellation even if -128 appears in
// its text, and a failure without that number is an ordinary one.
TEST_F(PrivilegedTest, CancelledMeansFailedWithMinusOneTwoEight) {
    EXPECT_TRUE(Privileged::wasCancelled(cancelled));
    EXPECT_TRUE(Privileged::wasCancelled({1, "", "User canceled. (-128)"}));
    EXPECT_FALSE(Privileged::wasCancelled({0, "-128", "-128"}));
    EXPECT_FALSE(
        Privileged::wasCancelled({127, "", "Error executing command as another user: Not authorized\n"}));
}

// Code handed no route asks nobody: the script never runs, and the failure is not a cancellation.
TEST_F(PrivilegedTest, UnavailableRouteRunsNothingAndSpeaksTheCurrentLanguage) {
    test::TempRoot root;
    // The script would create this file, so its absence after the loop shows that no shell ran it.
    const std::string witness = root.sys("/ran");
    const std::pair<const char*, const char*> rows[] = {
        {"it", "Qui non è possibile agire come amministratore."},
        {"en", "Administrator rights are not available here."},
        {"de", "Administratorrechte sind hier nicht verfügbar."},
    };
    for (const auto& [language, reason] : rows) {
        L10n::useLanguage(language);
        const ProcessResult result =
            Privileged::run(*Privileged::unavailableRoute(), "touch " + shellQuote(witness), true);
        EXPECT_EQ(result, (ProcessResult{1, "", reason})) << language;
        EXPECT_FALSE(Privileged::wasCancelled(result)) << language;
    }
    EXPECT_FALSE(std::filesystem::exists(witness));
}

// A stand-in for the tool a route runs: its body, and what the route answers then.
struct StandInRow {
    const char* name;
    // Shell lines that are put after #!/bin/sh, so they can answer with any text and exit status.
    std::string body;
    ProcessResult result;
    bool cancelled;
};

// The Mac's route on every OS, against a stand-in for osascript under the system root.
TEST_F(PrivilegedTest, OsascriptRouteReadsTheToolsAnswer) {
    // A successful run keeps its warning text here, final newline included; shaping it for
    // in-process use is done by Privileged::run. When the tool fails, the error text is cut down
    // to message and number, and -128 in it makes the run a cancellation.
    const StandInRow rows[] = {
        {"authorised and done", "printf 'OK:0\\n'; exit 0", {0, "OK:0\n", ""}, false},
        {"done with a warning", "echo 'chown: warning' >&2; exit 0", {0, "", "chown: warning\n"}, false},
        {"dialog dismissed",
         "echo '0:231: execution error: User canceled. (-128)' >&2; exit 1",
         {1, "", "User canceled. (-128)"},
         true},
        {"script failed",
         "echo partial; echo '12:345: execution error: mv: /Library/x: Permission denied (1)' >&2; exit 1",
         {1, "partial\n", "mv: /Library/x: Permission denied (1)"},
         false},
    };
    test::TempRoot root;
    const std::string tool = root.sys("/usr/bin/osascript");
    const std::shared_ptr<platform::PrivilegedRoute> route = platform::makeOsascriptRoute();
    for (const StandInRow& row : rows) {
        // The route stays the same while the tool at its path is rewritten for each row.
        root.write(tool, "#!/bin/sh\n" + row.body + "\n");
        chmod(tool.c_str(), 0755);
        const ProcessResult result = route->run("true", Privileged::prompt());
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(Privileged::wasCancelled(result), row.cancelled) << row.name;
    }
    std::filesystem::remove(tool);
    // With no tool at the path the run still has to come back as a failure.
    const ProcessResult missing = route->run("true", Privileged::prompt());
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(Privileged::wasCancelled(missing)) << "a tool that is not there is no dismissed dialog";
}

// Whatever the script holds, osascript is handed one AppleScript statement whose string is the
// script itself: a quote or a backslash in a path cannot end it early.
TEST_F(PrivilegedTest, OsascriptGetsTheScriptAsOneAppleScriptString) {
    test::TempRoot root;
    const std::string tool = root.sys("/usr/bin/osascript");
    const std::string kept = root.sys("/kept");
    // Writes down the number of arguments, then the first and the second. printf '%s' adds no
    // newline, so the source can be compared byte for byte, while echo puts one after the count.
    root.write(tool, "#!/bin/sh\necho \"$#\" > '" + kept + ".count'\nprintf '%s' \"$1\" > '" + kept +
                         ".flag'\nprintf '%s' \"$2\" > '" + kept + ".source'\n");
    chmod(tool.c_str(), 0755);
    const std::string scripts[] = {
        "mv '/Library/Audio/Plug-Ins/VST3/Odd \"q\" \\ x.vst3' '/Users/ann/.Trash'",
        "mv '/Library/Audio/Plug-Ins/VST3/x\" & do shell script \"touch /tmp/owned' /tmp",
        "printf 'trailing backslash\\\\'",
        "echo one\necho \"two\"\n",
    };
    const std::string prompt = Privileged::prompt();
    const std::string rest = "\" with prompt \"" + prompt + "\" with administrator privileges";
    for (const std::string& script : scripts) {
        ASSERT_EQ(platform::makeOsascriptRoute()->run(script, prompt).status, 0) << script;
        EXPECT_EQ(platform::fs::readFile(kept + ".count"), "2\n") << script;
        EXPECT_EQ(platform::fs::readFile(kept + ".flag"), "-e") << script;
        const std::optional<std::string> source = platform::fs::readFile(kept + ".source");
        ASSERT_TRUE(source) << script;
        EXPECT_EQ(*source, platform::appleScriptSource(script, prompt));
        // The comparison above uses the same builder as the route; decoding shows on its own that
        // the string holds the whole script.
        std::optional<Decoded> decoded = decodeSource(*source);
        ASSERT_TRUE(decoded) << *source;
        EXPECT_EQ(decoded->script, script);
        EXPECT_EQ(decoded->rest, rest) << *source;
    }
}

#if !defined(__APPLE__)

// printf repeats its format for each of the three arguments: a "b", then c\d, then 6 * 7 worked
// out by the shell. One more or one fewer round of quoting on the way would change the output.
constexpr const char* quotingScript = "printf '%s|' \"a \\\"b\\\"\" 'c\\d' \"$((6 * 7))\"";
constexpr const char* quotingOutput = "a \"b\"|c\\d|42|";

TEST_F(PrivilegedTest, SystemRouteRunsTheShellDirectlyWhenAlreadyRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: otherwise the route asks pkexec";
    const std::shared_ptr<platform::PrivilegedRoute> route = platform::systemPrivilegedRoute();
    EXPECT_EQ(Privileged::run(*route, quotingScript, false), (ProcessResult{0, quotingOutput, ""}));
    // Without the in-process shape, status 5 and the error text with its newline come through as
    // they are.
    EXPECT_EQ(Privileged::run(*route, "echo gone >&2; exit 5", false), (ProcessResult{5, "", "gone\n"}));
}

TEST_F(PrivilegedTest, PkexecOutcomesMapToTheCancelRule) {
    const StandInRow rows[] = {
        {"authorised: runs /bin/sh -c script",
         "[ \"$1 $2\" = '/bin/sh -c' ] && exec \"$@\"\nexit 9",
         {0, quotingOutput, ""},
         false},
        {"dialog dismissed",
         "echo 'Error executing command as another user: Request dismissed' >&2\nexit 126",
         {1, "", "User canceled. (-128)"},
         true},
        {"not authorised",
         "echo 'Error executing command as another user: Not authorized' >&2\nexit 127",
         {127, "", "Error executing command as another user: Not authorized\n"},
         false},
    };
    test::TempRoot root;
    for (const StandInRow& row : rows) {
        const std::string elevator = root.sys("/usr/bin/pkexec");
        root.write(elevator, "#!/bin/sh\n" + row.body + "\n");
        chmod(elevator.c_str(), 0755);
        platform::ShellRoute route(elevator);
        ProcessResult result = Privileged::run(route, quotingScript, false);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(Privileged::wasCancelled(result), row.cancelled) << row.name;
    }
}

// pkexec may ask for the password on the terminal, which only the foreground process group can
// read: the route's child must stay in ours, as only an untimed run does, and so is never stopped
// at a time limit while the person types.
TEST_F(PrivilegedTest, RouteRunsInOurProcessGroupWithoutATimeLimit) {
    test::TempRoot root;
    const std::string elevator = root.sys("/usr/bin/pkexec");
    root.write(elevator, "#!/bin/sh\nexec \"$@\"\n");
    chmod(elevator.c_str(), 0755);
    const std::string ours = std::to_string(getpgrp()) + "\n";
    for (const std::string& through : {std::string(), elevator}) {
        // The fifth field of /proc/<pid>/stat is the process group, and $$ is the shell that runs
        // the script. The command name is the second field; for sh it holds no blank that would
        // shift the count.
        ProcessResult result = platform::ShellRoute(through).run("cut -d' ' -f5 /proc/$$/stat", "");
        EXPECT_EQ(result, (ProcessResult{0, ours, ""})) << through;
    }
}

#endif

}  // namespace
}  // namespace sorvana
