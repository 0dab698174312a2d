#pragma once
// Inside the scan memory: what the scan takes from each file it reads, by the file's stamp. For the
// scanner and the memory's own file only.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "inventory/Model.h"
#include "inventory/Scanner.h"
#include "platform/FileSystem.h"

namespace sorvana::Scanner {

struct AudioUnitInfo {
    std::optional<std::string> vendor;
    std::optional<std::string> name;
    PluginKind kind = PluginKind::unknown;
    bool operator==(const AudioUnitInfo&) const = default;
};

// What an Info.plist tells a scan.
struct InfoFacts {
    std::optional<std::string> bundleID;
    std::optional<std::string> version;
    std::optional<std::string> executable;
    AudioUnitInfo au;
    bool hasMembers = false;  // an Info.plist without any marks its bundle damaged
    bool operator==(const InfoFacts&) const = default;
};

// What an executable tells a scan.
struct ExecutableFacts {
    std::vector<std::string> archs;
    bool armUnsigned = false;
    bool quarantined = false;
    bool signedInside = false;          // the signature is the executable's own
    std::optional<std::string> signer;  // of that signature
    bool operator==(const ExecutableFacts&) const = default;
};

struct StampHash {
    std::size_t operator()(const platform::fs::FileStamp& s) const {
        std::uint64_t h = s.inode * 0x9E3779B97F4A7C15u;
        for (std::uint64_t v :
             {s.device, std::uint64_t(s.size), std::uint64_t(s.modifiedNs), std::uint64_t(s.changedNs)})
            h = (h ^ v) * 0x100000001B3u + (h >> 29);
        return std::size_t(h);
    }
};

template <class T>
using ByStamp = std::unordered_map<platform::fs::FileStamp, T, StampHash>;

// What reading a bundle learnt for the next scan: a file's stamp with what it told (`fresh`), or
// only its stamp when the memory already held it.
template <class T>
struct Learnt {
    platform::fs::FileStamp stamp;
    std::optional<T> fresh;
};

struct BundleLearnt {
    std::optional<Learnt<InfoFacts>> info;
    std::optional<Learnt<PluginKind>> module;
    std::optional<Learnt<ExecutableFacts>> executable;
};

struct ScanMemory::Impl {
    std::string file;  // empty: kept for this run only
    std::chrono::nanoseconds settle{};
    Clock now;
    mutable std::mutex use;  // held by the scan using the memory
    ByStamp<InfoFacts> infos;
    ByStamp<PluginKind> modules;
    ByStamp<ExecutableFacts> executables;
    bool fileRead = false;
    std::int64_t settledBefore = 0;  // of the scan under way
    std::size_t reused = 0;          // by the last scan

    // Changed before the scan began, by more than the settling time: a later change leaves a
    // different stamp.
    bool settled(const platform::fs::FileStamp& s) const {
        return std::max(s.modifiedNs, s.changedNs) < settledBefore;
    }

    template <class T>
    static const T* find(const ByStamp<T>& map, const platform::fs::FileStamp& stamp) {
        auto it = map.find(stamp);
        return it == map.end() ? nullptr : &it->second;
    }

    // Called by the scan holding `use`: the file, once; at the end, what the scan met becomes the
    // memory (what it did not is forgotten) and the file is written again when that changed it.
    void readFileOnce();
    void keep(std::vector<BundleLearnt>& learnt);
};

// One remembered file as one line of the memory's file.
std::string memoryLine(const platform::fs::FileStamp& stamp, const InfoFacts& facts);
std::string memoryLine(const platform::fs::FileStamp& stamp, PluginKind kind);
std::string memoryLine(const platform::fs::FileStamp& stamp, const ExecutableFacts& facts);
// Reads a line into the memory; false when it is not one (the file is the user's to damage).
bool readMemoryLine(std::string_view line, ScanMemory::Impl& into);

}  // namespace sorvana::Scanner
