// The project index: finding project files, the cache, and what the scan gets past.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "demo/ProjectWriter.h"
#include "projects/ProjectIndex.h"
#include "support/TempRoot.h"

namespace sorvana::projects {
namespace {

// Maker and class id are the same for each plug-in made here, so only name and file tell two of
// them apart: plugin("Big Synth") gets the file "Big Synth.vst3".
demo::ProjectPlugin plugin(const std::string& name) {
    demo::ProjectPlugin p;
    p.name = name;
    p.maker = "Acme Audio";
    p.file = name + ".vst3";
    p.classId = "0123456789ABCDEF0011223344556677";
    return p;
}

// Cuts the base folder and the slash after it from each path, so "<base>/A.als" becomes "A.als".
// Each path must lie below base. The order is kept, so comparing the result checks the order of
// the scan too.
std::vector<std::string> names(const std::vector<ProjectFile>& projects, const std::string& base) {
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.path.substr(base.size() + 1));
    return out;
}

TEST(ProjectIndex, FindsProjectsOnceAndSkipsWhatIsNotOne) {
    test::TempRoot root;
    const std::string music = root.user("Music");
    root.write(music + "/Song.als", demo::gzipped(demo::liveSetXml({plugin("Big Synth")})));
    root.write(music + "/Live Project/Song 2.als", demo::gzipped(demo::liveSetXml({plugin("Big Synth")})));
    root.write(music + "/Live Project/Ableton Project Info/x.cfg", "x");
    // A complete set like the others, so its contents give no reason to leave it out.
    root.write(music + "/Live Project/Backup/Song 2 [old].als", demo::gzipped(demo::liveSetXml({})));
    // The ending in capitals must count as well: this file is in the expected list.
    root.write(music + "/Mix.RPP", demo::reaperProject({plugin("Big Synth")}));
    root.write(music + "/.Hidden.rpp", demo::reaperProject({}));
    root.write(music + "/Notes.txt", "notes");
    root.write(music + "/Logic.app/Contents/Info.plist", "<plist/>");
    // A real project, but inside an application bundle, which the search must not enter.
    root.write(music + "/Logic.app/Contents/Template.rpp", demo::reaperProject({}));
    root.write(root.user("Documents/Old.cpr"), demo::cubaseProject({plugin("Big Synth")}));
    // Links in a circle, and a link to a folder already scanned.
    std::filesystem::create_directory_symlink(music, music + "/Loop");
    // If this link were followed, the songs would turn up a second time under "Documents/Music
    // Link".
    std::filesystem::create_directory_symlink(music, root.user("Documents/Music Link"));
    // Music is given twice, yet each of its files may come back only once.
    const auto files = findProjectFiles({music, root.user("Documents"), music});
    std::vector<std::string> rel;
    for (const auto& f : files) rel.push_back(f.substr(root.home().size() + 1));
    // Documents comes first although Music was given first: the answer is ordered by path, not by
    // the order of the folders.
    EXPECT_EQ(rel, (std::vector<std::string>{"Documents/Old.cpr", "Music/Live Project/Song 2.als",
                                             "Music/Mix.RPP", "Music/Song.als"}));
}

TEST(ProjectIndex, SecondScanReadsOnlyWhatChanged) {
    test::TempRoot root;
    const std::string music = root.user("Music");
    root.write(music + "/A.als", demo::gzipped(demo::liveSetXml({plugin("Big Synth")})));
    root.write(music + "/B.rpp", demo::reaperProject({plugin("Tape Echo")}));
    const std::string whole = demo::gzipped(demo::liveSetXml({plugin("Big Synth")}));
    // Half of a compressed set cannot be unpacked to its end, which makes C.als the unreadable
    // project.
    root.write(music + "/C.als", whole.substr(0, whole.size() / 2));
    IndexOptions options;
    options.folders = {music};
    options.cacheFile = root.user("Library/Caches/Sorvana/projects.cache");
    const IndexResult first = scanProjects(options);
    // The unreadable file counts as read too, so the three files give 3.
    EXPECT_EQ(first.read, 3u);
    EXPECT_EQ(first.fromCache, 0u);
    EXPECT_EQ(names(first.projects, music), (std::vector<std::string>{"A.als", "B.rpp", "C.als"}));
    ASSERT_TRUE(first.projects[2].unreadable);

    const IndexResult second = scanProjects(options);
    EXPECT_EQ(second.read, 0u);
    EXPECT_EQ(second.fromCache, 3u);
    // The cache gives back exactly what was read, the unreadable one with its reason.
    EXPECT_EQ(second.projects, first.projects);

    root.write(music + "/B.rpp", demo::reaperProject({plugin("Tape Echo"), plugin("Warm Comp")}));
    ::unlink((music + "/A.als").c_str());
    const IndexResult third = scanProjects(options);
    // Only the rewritten B.rpp is read and only C.als comes from the cache; the deleted A.als
    // counts in neither number, though the cache held it.
    EXPECT_EQ(third.read, 1u);
    EXPECT_EQ(third.fromCache, 1u);
    EXPECT_EQ(names(third.projects, music), (std::vector<std::string>{"B.rpp", "C.als"}));
    // Two references show that the new contents were taken, as the cached entry had one.
    EXPECT_EQ(third.projects[0].references.size(), 2u);
}

// Stopped after its first file (the window quitting), a scan answers no project and writes no
// cache: the next one reads every file. Stopped before it starts, it does not even walk the folders.
TEST(ProjectIndex, AStoppedScanAnswersNothingAndWritesNoCache) {
    test::TempRoot root;
    const std::string music = root.user("Music");
    for (int i = 0; i < 40; ++i)
        root.write(music + "/Song " + std::to_string(i) + ".rpp", demo::reaperProject({plugin("Big Synth")}));
    platform::StopSource stop;
    IndexOptions options;
    options.folders = {music};
    options.cacheFile = root.user("Library/Caches/Sorvana/projects.cache");
    options.stop = stop.token();
    // The first progress report requests the stop, in the middle of the scan. The lambda holds
    // stop by reference, so stop has to outlive the scan.
    options.progress = [&](std::size_t, std::size_t) { stop.requestStop(); };
    const IndexResult stopped = scanProjects(options);
    EXPECT_TRUE(stopped.projects.empty());
    EXPECT_FALSE(std::filesystem::exists(options.cacheFile));
    // The token stays stopped once requested, so this walk starts with the stop already set and
    // finds none of the 40 files.
    EXPECT_TRUE(findProjectFiles({music}, stop.token()).empty());

    // A fresh token is needed, or this scan would end at once like the one before.
    options.stop = {};
    options.progress = {};
    const IndexResult whole = scanProjects(options);
    EXPECT_EQ(whole.projects.size(), 40u);
    // All 40 are read, so the stopped scan left nothing behind for this one to reuse.
    EXPECT_EQ(whole.read, 40u);
}

TEST(ProjectIndex, ADamagedCacheIsReadAgainFromTheFiles) {
    test::TempRoot root;
    const std::string music = root.user("Music");
    root.write(music + "/A.rpp", demo::reaperProject({plugin("Tape Echo")}));
    IndexOptions options;
    options.folders = {music};
    options.cacheFile = root.user("cache/projects.cache");
    for (const std::string junk : {"", "sorvana-projects 1\n{\"path\": 3}\n[", "something else\n"}) {
        // Written again in each round, because a finished scan leaves a good cache in its place
        // and the next junk would go untested.
        root.write(options.cacheFile, junk);
        const IndexResult r = scanProjects(options);
        EXPECT_EQ(r.read, 1u);
        ASSERT_EQ(r.projects.size(), 1u);
        EXPECT_EQ(r.projects[0].references.size(), 1u);
    }
}

}  // namespace
}  // namespace sorvana::projects
