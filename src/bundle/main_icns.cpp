// Writes the application's icon files at build time:
//   sorvana-icns SOURCE.png OUT.icns          the Mac's icon file, every representation
//   sorvana-icns --png PIXELS SOURCE.png OUT.png   one square PNG of that size
// The output is written beside itself and renamed into place, so an interrupted build leaves no
// half-written icon that looks finished.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/Icns.h"

namespace {

constexpr const char* kUsage =
    "usage: sorvana-icns SOURCE.png OUT.icns\n"
    "       sorvana-icns --png PIXELS SOURCE.png OUT.png\n";

bool readFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const std::string& path, const std::string& bytes) {
    const std::string aside = path + ".part";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::remove(aside.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(aside, path, ec);
    if (ec) std::remove(aside.c_str());
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int pixels = 0;
    std::size_t first = 0;
    if (args.size() == 4 && args[0] == "--png") {
        std::istringstream number(args[1]);
        if (!(number >> pixels) || !number.eof()) {
            std::cerr << "sorvana-icns: not a number of pixels: " << args[1] << "\n" << kUsage;
            return 2;
        }
        first = 2;
    } else if (args.size() != 2 || args[0].rfind("--", 0) == 0) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& source = args[first];
    const std::string& output = args[first + 1];
    std::string png;
    if (!readFile(source, png)) {
        std::cerr << "sorvana-icns: cannot read " << source << "\n";
        return 1;
    }
    sorvana::Outcome<std::string> made =
        first == 2 ? sorvana::bundle::scaledPng(png, pixels) : sorvana::bundle::makeIcns(png);
    if (!made) {
        std::cerr << "sorvana-icns: " << source << ": " << made.error() << "\n";
        return 1;
    }
    if (!writeFile(output, *made)) {
        std::cerr << "sorvana-icns: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
