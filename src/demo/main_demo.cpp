// sorvana-demo: writes a Mac-shaped tree for trying the application or for benchmarks.
#include "demo/TreeBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

// Exit status is 2 for a bad command line, 1 for a refused folder or a failed build, and 0 once
// the tree is written.
int main(int argc, char** argv) {
    std::string root;
    std::size_t bench = 0, files = 30;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A trailing --bench with no number fails the i + 1 test, falls through to the "-" branch
        // and ends in the usage text.
        if (a == "--bench" && i + 1 < argc) {
            bench = std::strtoul(argv[++i], nullptr, 10);
        } else if (a == "--files" && i + 1 < argc) {
            files = std::strtoul(argv[++i], nullptr, 10);
        } else if (a.rfind("-", 0) == 0) {
            std::cerr << "usage: sorvana-demo [--bench BUNDLES [--files N]] FOLDER\n";
            return 2;
        } else {
            // With several folders given, the last one wins.
            root = a;
        }
    }
    if (root.empty()) {
        std::cerr << "usage: sorvana-demo [--bench BUNDLES [--files N]] FOLDER\n";
        return 2;
    }
    std::error_code ec;
    // is_empty also answers false on an error, so a folder that cannot be read is refused like a
    // full one.
    if (std::filesystem::exists(root, ec) && !std::filesystem::is_empty(root, ec)) {
        std::cerr << "sorvana-demo: " << root << " is not empty; choose a new folder\n";
        return 1;
    }
    try {
        std::filesystem::create_directories(root);
        sorvana::demo::TreeBuilder builder(std::filesystem::absolute(root).string());
        // Without --bench, or with 0, the demo inventory is built and the --files count goes
        // unused.
        std::size_t n = bench ? sorvana::demo::buildBenchInventory(builder, bench, files)
                              : sorvana::demo::buildDemoInventory(builder);
        std::cout << n << " bundles written; root " << builder.root() << ", home " << builder.home() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "sorvana-demo: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
