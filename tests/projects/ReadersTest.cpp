// The readers against real files saved by the DAWs, and against written fixtures for the forms and
// the faults the real files do not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "demo/ProjectWriter.h"
#include "projects/Readers.h"

namespace sorvana::projects {
namespace {

using demo::ProjectPlugin;

std::string fixture(const std::string& name) {
    return std::string(SORVANA_PROJECT_FIXTURES) + "/" + name;
}

// A file that cannot be opened yields an empty string and no error, so callers must check for that
// themselves.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "VST3:Name[ID]", "AU:Name[type/sub/manu]", "VST2:Name#id", "CLAP:Name=id", with "*" for the DAW's own.
std::string summary(const PluginReference& r) {
    // Parts that are absent add nothing to the text, so comparing whole summaries also proves that
    // no unexpected ID or maker was read. The file name is not included and needs its own check.
    std::string s = PluginFormats::rawValue(r.format) + ":" + r.name;
    if (!r.maker.empty()) s += "(" + r.maker + ")";
    if (!r.classId.empty()) s += "[" + r.classId + "]";
    if (r.au) s += "[" + r.au->type + "/" + r.au->subtype + "/" + r.au->manufacturer + "]";
    if (r.vst2Id) s += "#" + std::to_string(*r.vst2Id);
    if (!r.clapId.empty()) s += "=" + r.clapId;
    if (r.builtIn) s += "*";
    return s;
}

// Keeps order and repeats, so a comparison with a list also tests the order of the references and
// that duplicates were dropped.
std::vector<std::string> summaries(const std::vector<PluginReference>& refs) {
    std::vector<std::string> out;
    for (const auto& r : refs) out.push_back(summary(r));
    return out;
}

// Runs one reader on bytes in memory. The caller names the DAW, so content that does not belong to
// that DAW can be fed to its reader on purpose.
ReadResult readBytes(Daw daw, const std::string& bytes, const Limits& limits = {}) {
    MemorySource source(bytes);
    return readFormat(daw, source, limits);
}

struct RealFile {
    const char* file;
    std::vector<std::string> expected;  // in the order the file holds them
};

TEST(ProjectReaders, ReadEveryRealFile) {
    // An empty list is an expectation of its own: the project must be readable and name no
    // plug-ins, which is different from being unreadable.
    const std::vector<RealFile> cases = {
        {"Broom Bap.als",
         {"VST3:kHs Transient Shaper[38E480AB00BA44E200020FFD00EDA277]",
          "VST3:Wider[56535450765772776964657200000000]", "VST3:RBass Mono[565354524E424D7262617373206D6F6E]",
          "VST3:VocalSynth 2[56535456785332566F63616C53796E74]",
          "VST3:kHs Delay[5D9100D0008A45C000C52E1200BB99BF]"}},
        {"live9-patch-2-0point.als",
         {"AU:FF Saturn(FabFilter)[aumf/FSat/FabF]", "AU:FF Pro-Q 2(FabFilter)[aumf/FQ2p/FabF]",
          "AU:iZotope Ozone 7(iZotope)[aufx/ZnO7/iZtp]", "AU:FF Pro-L(FabFilter)[aumf/FPLr/FabF]"}},
        {"example-120.als", {}},
        {"rppp_vst2.RPP", {"VST2:Podolski(u-he)#1349477487", "VST2:ReaComp(Cockos)#1919247213*"}},
        {"rppp_two-vst3s.RPP",
         {"VST3:#TStereo Delay(Tracktion)[5653545344656C237473746572656F20]",
          "VST3:#TEqualiser(Tracktion)[565354455173722374657175616C6973]"}},
        {"ultraschall_macOS_StudioLink and Soundboard.RPP",
         {"VST2:ReaFir (FFT EQ+Dynamics Processor)(Cockos)#1919247986*", "VST2:ReaComp(Cockos)#1919247213*",
          "VST2:ReaEQ(Cockos)#1919247729*", "VST2:ReaVerbate(Cockos)#1920361016*",
          "AU:StudioLink(ITSR)[aufx/Ypss/ITSR]", "AU:Soundboard(Ultraschall)[aumu/Sndb/Ultr]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ProjectFile p = readProject(fixture(c.file));
        // The reason is dereferenced only when the assertion fails, and then it is present. A
        // failure here ends the whole test, so later files are not tried.
        ASSERT_FALSE(p.unreadable) << UnreadableReasons::caseName(*p.unreadable);
        std::vector<std::string> got = summaries(p.references);
        // The Live 12 set also holds Splice Bridge and more; the list above is its start.
        if (std::string(c.file) == "Broom Bap.als") {
            // Checked before the resize, which would otherwise pad a short list with empty strings
            // and blur the real cause.
            ASSERT_GE(got.size(), c.expected.size());
            got.resize(c.expected.size());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ProjectReaders, CubaseFilesListPluginsButNotTheMixersOwnProcessors) {
    for (const char* file : {"Example Project (Cubase 13).cpr", "Example Project (Cubase 9.5).cpr"}) {
        SCOPED_TRACE(file);
        const ProjectFile p = readProject(fixture(file));
        ASSERT_FALSE(p.unreadable);
        const std::vector<std::string> got = summaries(p.references);
        // Class IDs that begin with 565354 carry a VST 2 ID in their next eight digits, and these
        // references report both: for Sylenth1 73796C31 is 1937337393. StereoEnhancer, Elephant
        // and Hive have other beginnings and so no number.
        const std::vector<std::string> want = {
            "VST3:Sylenth1[56535473796C3173796C656E74683100]#1937337393",
            "VST3:TrackComp[56535444475443747261636B636F6D70]#1145525315*",
            "VST3:StereoEnhancer[77BBA7CA90F14C9BB298BA9010D6DD78]*",
            "VST3:ArtsAcousticReverb[565354414152626172747361636F7573]#1094799970",
            "VST3:Elephant[1C3A662167D347A99F7D797EA4911CDB]",
            "VST3:Hive[D39D5B69D6AF42FA1234567868495645]",
        };
        // Searches for each entry instead of comparing the lists, so neither the order nor further
        // plug-ins in the project matter.
        for (const auto& w : want)
            EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w << "\n"
                                                                       << ::testing::PrintToString(got);
        // Renamed by the user: the plug-in is the one it was made from.
        EXPECT_NE(
            std::find(got.begin(), got.end(), "VST3:Omnisphere[565354416D62726F6D6E697370686572]#1097687666"),
            got.end());
        for (const auto& g : got) {
            EXPECT_EQ(g.find("Standard Panner"), std::string::npos);
            EXPECT_EQ(g.find("Input Filter"), std::string::npos);
            // rfind at position 0 matches only at the start of the summary. The bracket closes the
            // name, so a plug-in whose name merely begins with EQ is not refused.
            EXPECT_NE(g.rfind("VST3:EQ[", 0), 0u) << g;
            EXPECT_NE(g.rfind("VST3:StudioEQ[", 0), 0u) << g;
        }
    }
}

TEST(ProjectReaders, DawprojectExampleInAnArchive) {
    const std::string xml = slurp(fixture("README_example_Bitwig5.0_project.xml"));
    ASSERT_FALSE(xml.empty());
    // The archive around the real project.xml, as the writer makes it for its own projects.
    std::string zip = demo::dawprojectArchive({});
    // A project without plug-ins is valid: it must be readable and give an empty list.
    const ReadResult own = readBytes(Daw::dawproject, zip);
    EXPECT_FALSE(own.unreadable);
    EXPECT_TRUE(own.references.empty());

    ProjectPlugin clap;
    clap.kind = ProjectPlugin::Kind::clap;
    clap.name = "Surge XT";
    clap.clapId = "org.surge-synth-team.surge-xt";
    // No kind is set, as VST3 is what ProjectPlugin starts with; the summary expected below shows
    // it.
    ProjectPlugin vst3;
    vst3.name = "Big Synth";
    vst3.maker = "Acme Audio";
    vst3.classId = "0123456789ABCDEF0011223344556677";
    ProjectPlugin vst2;
    vst2.kind = ProjectPlugin::Kind::vst2;
    vst2.name = "Podolski";
    vst2.vst2Id = 1349477487;
    ProjectPlugin au;
    au.kind = ProjectPlugin::Kind::au;
    au.name = "FF Saturn";
    au.auType = "aumf";
    au.auSubtype = "FSat";
    au.auManufacturer = "FabF";
    const ReadResult r = readBytes(Daw::dawproject, demo::dawprojectArchive({clap, vst3, vst2, au}));
    ASSERT_FALSE(r.unreadable);
    // The references keep the order in which the plug-ins were passed to the writer. Only the VST3
    // was given a maker, so only its summary has one.
    EXPECT_EQ(summaries(r.references),
              (std::vector<std::string>{"CLAP:Surge XT=org.surge-synth-team.surge-xt",
                                        "VST3:Big Synth(Acme Audio)[0123456789ABCDEF0011223344556677]",
                                        "VST2:Podolski#1349477487", "AU:FF Saturn[aumf/FSat/FabF]"}));
}

// Takes the class ID as an argument, so that several plug-ins in one project can have identities
// of their own.
ProjectPlugin vst3Plugin(const std::string& name, const std::string& id) {
    ProjectPlugin p;
    p.name = name;
    p.maker = "Acme Audio";
    p.file = name + ".vst3";
    p.classId = id;
    return p;
}

TEST(ProjectReaders, LiveDevicesInRacksAtAnyDepthWithTheirOwnIdentity) {
    const std::vector<ProjectPlugin> plugins = {vst3Plugin("Big Synth", "0123456789ABCDEF0011223344556677"),
                                                vst3Plugin("Tape Echo", "FEDCBA98765432100011223344556677")};
    // Depth 0 is a device outside any rack; the result must be the same at each depth.
    for (int depth : {0, 1, 5}) {
        SCOPED_TRACE(depth);
        const ReadResult r =
            readBytes(Daw::ableton, demo::gzipped(demo::liveSetXml(plugins, {.rackDepth = depth})));
        // The maker set by vst3Plugin does not appear in the summaries below, because the
        // references read from a Live set leave it empty here.
        ASSERT_FALSE(r.unreadable);
        // The nested preset's empty Name and zero Uid come first in each device: they must not win.
        EXPECT_EQ(summaries(r.references),
                  (std::vector<std::string>{"VST3:Big Synth[0123456789ABCDEF0011223344556677]",
                                            "VST3:Tape Echo[FEDCBA98765432100011223344556677]"}));
    }
}

TEST(ProjectReaders, ReaperForms) {
    struct Case {
        const char* line;
        const char* expected;  // "" for a line that names no plug-in
    };
    // The raw strings use x as a delimiter because the lines themselves contain )", which would
    // end a plain one. The i of VSTi or AUi is dropped, and a suffix such as (64 out) or (mono)
    // must not be taken for the maker. AU codes are written as numbers: 1635085685 is 61756D75 in
    // hexadecimal, which spells aumu. In the VST 2 form the number stands before the angle
    // brackets, and 1415660899 is the 54614563 inside them.
    const Case cases[] = {
        {R"x(<VST "VST3: Pro-Q 3 (FabFilter)" "FabFilter Pro-Q 3.vst3" 0 "" 1234{72C4DB717A4D459AB97E51745D84B39D} "")x",
         "VST3:Pro-Q 3(FabFilter)[72C4DB717A4D459AB97E51745D84B39D]"},
        {R"x(<VST "VST3i: Big Synth (Acme Audio) (64 out)" "Big Synth.vst3" 0 "" 1{0123456789ABCDEF0011223344556677} "")x",
         "VST3:Big Synth(Acme Audio)[0123456789ABCDEF0011223344556677]"},
        {R"x(<VST "VST: Tape Echo (Acme Audio) (mono)" "Tape Echo.dll" 0 "" 1415660899<56535454614563746170652065636800> "")x",
         "VST2:Tape Echo(Acme Audio)#1415660899"},
        // Before REAPER 5 the ID came without the 16-byte form.
        {R"x(<VST "VSTi: Podolski (u-he)" Podolski.vst 0 "" 1349477487 "")x",
         "VST2:Podolski(u-he)#1349477487"},
        {R"x(<VST "VST: Serum (Xfer Records)" Serum_x64.so 0 "" 1483109208 "")x",
         "VST2:Serum(Xfer Records)#1483109208"},
        {R"x(<AU "AUi: Acme Audio: Big Synth" "Acme Audio: Big Synth" "" 1635085685 1651074931 1633906021)x",
         "AU:Big Synth(Acme Audio)[aumu/bigs/acme]"},
        {R"x(<CLAP "CLAPi: Surge XT (Surge Synth Team)" org.surge-synth-team.surge-xt "")x",
         "CLAP:Surge XT(Surge Synth Team)=org.surge-synth-team.surge-xt"},
        {R"x(<VST "VST: ReaEQ (Cockos)" reaeq.vst.dylib 0 "" 1919247729<56535472656571726561657100000000> "")x",
         "VST2:ReaEQ(Cockos)#1919247729*"},
        {R"x(<JS dynamics/LUFS_Loudness_Meter "")x", ""},
        {R"x(<FXCHAIN)x", ""},
        {R"x(<VST)x", ""},
        {R"x(<VST "")x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto ref = reaperPluginLine(c.line);
        // A summary holds at least its format and a colon, so an empty string can only mean that
        // the line gave no reference.
        EXPECT_EQ(ref ? summary(*ref) : std::string(), c.expected);
    }
    const auto file = reaperPluginLine(
        R"x(<VST "VST: Tape Echo (Acme Audio)" "C:\Program Files\VST\Tape Echo.dll" 0 "" 1 "")x");
    ASSERT_TRUE(file);
    // The path uses backslashes, and the part after the last one must be found on whatever system
    // reads the project.
    EXPECT_EQ(file->fileName, "Tape Echo.dll");
}

TEST(ProjectReaders, ReaperStateLinesAreSkippedUnread) {
    ProjectPlugin vst2;
    vst2.kind = ProjectPlugin::Kind::vst2;
    vst2.name = "Podolski";
    vst2.maker = "u-he";
    vst2.file = "Podolski.vst";
    vst2.vst2Id = 1349477487;
    for (bool oldForm : {false, true}) {
        // The same plug-in is written twice and must be listed once, in the old form of the ID as
        // well as the newer one.
        const ReadResult r = readBytes(Daw::reaper, demo::reaperProject({vst2, vst2}, 300000, oldForm));
        ASSERT_FALSE(r.unreadable);
        EXPECT_EQ(summaries(r.references), (std::vector<std::string>{"VST2:Podolski(u-he)#1349477487"}));
    }
    // A state line longer than any line limit is skipped, not held.
    std::string project = demo::reaperProject({vst2}, 0);
    // Puts a line of 2 MiB just before the first line that closes a plug-in's block. If the
    // writer's indentation changed, find would return npos and insert would throw.
    project.insert(project.find("      >"), std::string(2u << 20, 'A') + "\n");
    Limits small;
    // The inserted line is more than 2048 times this limit, so the project stays readable only if
    // an overlong line is passed over instead of being treated as a fault.
    small.maxLineBytes = 1024;
    EXPECT_FALSE(readBytes(Daw::reaper, project, small).unreadable);
}

TEST(ProjectReaders, CubaseWrittenForms) {
    ProjectPlugin renamed = vst3Plugin("Big Synth", "0123456789ABCDEF0011223344556677");
    // The name the user sees differs from the plug-in's own; the reference must carry "Big Synth",
    // not "Lead".
    renamed.shownName = "Lead";
    const ReadResult r = readBytes(Daw::cubase, demo::cubaseProject({renamed}, 3));
    ASSERT_FALSE(r.unreadable);
    EXPECT_EQ(summaries(r.references),
              (std::vector<std::string>{"VST3:Big Synth[0123456789ABCDEF0011223344556677]"}));
    // Very old projects: names only, the mixer's still left out.
    const ReadResult old = readBytes(Daw::cubase, demo::cubaseProject({renamed}, 3, true));
    ASSERT_FALSE(old.unreadable);
    // With no class ID to go by, the reference comes out as VST2 and without any ID, although the
    // plug-in was described as a VST3.
    EXPECT_EQ(summaries(old.references), (std::vector<std::string>{"VST2:Big Synth"}));
}

// Every kind of bad input ends as an unreadable project with its reason.
TEST(ProjectReaders, BadInputIsUnreadableWithItsReason) {
    const std::string als =
        demo::gzipped(demo::liveSetXml({vst3Plugin("Big Synth", "0123456789ABCDEF0011223344556677")}));
    std::string flipped = als;
    // Starts at byte 20, beyond the ten fixed bytes of a gzip header, so the data is still
    // recognised as gzip and the damage lies further in. XOR with a value other than zero changes
    // every byte it touches.
    for (std::size_t i = 20; i < 60; ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    std::string bomb = "<?xml version=\"1.0\"?><Ableton><LiveSet>";
    // 8 MiB of spaces pack into very little gzip data. The text begins as a proper Live set and is
    // never closed, so the size limit has to act before the reader can call it another format or
    // cut short.
    bomb += std::string(8u << 20, ' ');
    const std::string dawproject =
        demo::dawprojectArchive({vst3Plugin("Big Synth", "0123456789ABCDEF0011223344556677")});
    const std::string cpr =
        demo::cubaseProject({vst3Plugin("Big Synth", "0123456789ABCDEF0011223344556677")});
    Limits small;
    // 1 MiB, an eighth of what the bomb expands to, which keeps the test quick.
    small.maxExpandedBytes = 1u << 20;
    small.ratioFloorBytes = 1u << 20;
    struct Case {
        const char* what;
        Daw daw;
        std::string bytes;
        Unreadable reason;
    };
    // Similar inputs differ in reason by what is still recognisable. A zip is found through the
    // 22-byte record at its end: cutting off 30 bytes loses that record, so the result is
    // notAProject, while the second half of the archive keeps it and lacks the data, so the result
    // is truncated. The case without project.xml is just such a record, 4 bytes of signature and
    // 18 zeros, which makes a valid empty zip. For Live, half a gzip stream and complete gzip
    // around unfinished XML both count as truncated.
    const Case cases[] = {
        {"empty Live set", Daw::ableton, "", Unreadable::notAProject},
        {"text that is no Live set", Daw::ableton, "hello", Unreadable::notAProject},
        {"truncated gzip", Daw::ableton, als.substr(0, als.size() / 2), Unreadable::truncated},
        {"damaged gzip", Daw::ableton, flipped, Unreadable::corrupt},
        {"decompression bomb", Daw::ableton, demo::gzipped(bomb), Unreadable::tooLarge},
        {"deep XML", Daw::ableton, demo::gzipped(demo::deepXml(100000)), Unreadable::tooDeep},
        {"other XML", Daw::ableton, demo::gzipped("<?xml version=\"1.0\"?><Project/>"),
         Unreadable::notAProject},
        {"entities", Daw::ableton,
         demo::gzipped("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xx\">]><Ableton>&x;</Ableton>"),
         Unreadable::notAProject},
        {"XML cut short", Daw::ableton, demo::gzipped("<?xml version=\"1.0\"?><Ableton><LiveSet>"),
         Unreadable::truncated},
        {"REAPER without its header", Daw::reaper, "<VST \"VST: X (Y)\" x.vst 0 \"\" 1 \"\"\n",
         Unreadable::notAProject},
        {"REAPER header longer than a line may be", Daw::reaper,
         "<REAPER_PROJECT " + std::string(6u << 20, 'x'), Unreadable::notAProject},
        {"zip without project.xml", Daw::dawproject, "PK\x05\x06" + std::string(18, '\0'),
         Unreadable::notAProject},
        {"no zip", Daw::dawproject, "not a zip at all, not at all", Unreadable::notAProject},
        {"zip cut short", Daw::dawproject, dawproject.substr(0, dawproject.size() - 30),
         Unreadable::notAProject},
        {"zip without its data", Daw::dawproject, dawproject.substr(dawproject.size() / 2),
         Unreadable::truncated},
        {"RIFF of another kind", Daw::cubase, "RIFF\0\0\0\x04WAVE", Unreadable::notAProject},
        {"Cubase cut short", Daw::cubase, cpr.substr(0, cpr.size() / 2), Unreadable::truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases run under the small limits, so the valid parts of the other inputs have to
        // fit in them too.
        const ReadResult r = readBytes(c.daw, c.bytes, small);
        ASSERT_TRUE(r.unreadable);
        // Compares the names of the reasons, so that a failure prints words and not bare enum
        // values.
        EXPECT_EQ(UnreadableReasons::caseName(*r.unreadable), UnreadableReasons::caseName(c.reason));
    }
}

TEST(ProjectReaders, WhatCannotBeOpenedIsUnreadable) {
    const ProjectFile missing = readProject("/nonexistent/folder/Song.als");
    // Must stop the test on failure, since the next line dereferences the reason.
    ASSERT_TRUE(missing.unreadable);
    EXPECT_EQ(*missing.unreadable, Unreadable::cannotOpen);
    // A folder named like a project is not read as one.
    const ProjectFile folder = readProject(SORVANA_PROJECT_FIXTURES);
    // Only the refusal is checked here; which reason a folder gets is left open.
    EXPECT_TRUE(folder.unreadable);
}

}  // namespace
}  // namespace sorvana::projects
