#pragma once
// Extended attributes in tests: whether the temporary folder's file system keeps them at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Xattr.h"

namespace sorvana::test {

inline bool keepsAttributes(const std::string& dir) {
    const std::string probe = dir + "/.attribute-probe";
    std::ofstream(probe) << "probe";
    const bool kept = platform::xattr::set(probe, "org.sorvana.probe", "1").ok() &&
                      platform::xattr::get(probe, "org.sorvana.probe") == "1";
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return kept;
}

}  // namespace sorvana::test

// Skips the test, saying why, where the file system refuses user extended attributes.
#define SKIP_WITHOUT_ATTRIBUTES(dir)                                                               \
    do {                                                                                           \
        if (!::sorvana::test::keepsAttributes(dir))                                                \
            GTEST_SKIP() << "the file system of " << (dir) << " refuses user extended attributes"; \
    } while (false)
