#pragma once
// Writes DAW project files shaped like the DAWs' own, for the demo, the tests and the benchmarks:
// Live sets (gzip XML), REAPER projects (text), DAWproject archives (zip) and Cubase projects
// (RIFF with named attributes).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::demo {

struct ProjectPlugin {
    enum class Kind { vst3, au, vst2, clap };
    Kind kind = Kind::vst3;
    std::string name;
    std::string maker;
    std::string file;     // the bundle's file name as the DAW records it ("Big Synth.vst3")
    std::string classId;  // VST3: 32 hex digits
    std::uint32_t vst2Id = 0;
    std::string auType, auSubtype, auManufacturer;  // four characters each
    std::string clapId;
    std::string shownName;  // Cubase: the name the user gave the instance; empty: the plug-in's
};

struct LiveSetOptions {
    int rackDepth = 0;             // how many racks each plug-in sits in
    std::size_t stateBytes = 256;  // the plug-in state written as hex text, per plug-in
    std::size_t extraTracks = 0;   // tracks without plug-ins, with automation, to give the set weight
    std::uint32_t seed = 1;
};

// The XML of a Live set; a nested preset carries an empty Name and a zero Uid before the plug-in's
// own, as Live writes them.
std::string liveSetXml(const std::vector<ProjectPlugin>& plugins, const LiveSetOptions& options = {});
std::string gzipped(std::string_view bytes);

// oldForm: VST 2 lines without the <16-byte ID>, as REAPER wrote before version 5.
std::string reaperProject(const std::vector<ProjectPlugin>& plugins, std::size_t stateBytes = 256,
                          bool oldForm = false);
std::string dawprojectArchive(const std::vector<ProjectPlugin>& plugins);
// channelStrips: how many channels, each with the mixer's own processors. namesOnly: no identities,
// as very old versions wrote.
std::string cubaseProject(const std::vector<ProjectPlugin>& plugins, std::size_t channelStrips = 4,
                          bool namesOnly = false);

// A Live set nested this deep, for the depth limit.
std::string deepXml(int depth);

// Big-endian value of four characters.
std::uint32_t codeValue(std::string_view fourChars);
// The VST3 class ID of a plug-in built from a VST 2 one: "VST", its ID, nine characters of its name.
std::string vst2DerivedClassId(std::uint32_t vst2Id, std::string_view name);

}  // namespace sorvana::demo
