/*
 * Checks the path helpers against tables of made-up paths, comparing text with text. One table
 * covers the clean-up of dots and slashes, another the four pieces a path splits into, and the
 * last test covers containment.
 */
#include <gtest/gtest.h>

#include "platform/PathText.h"

namespace sorvana::platform::path {
namespace {

TEST(PathTextTest, Standardized) {
    // A ".." at the root is dropped, but a relative path keeps what it cannot cancel: in
    // "a/../../b" the first ".." removes a and the second stays.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"/Library/Audio/../../etc/x", "/etc/x"},
        {"/a/./b//c/", "/a/b/c"},
        {"/../../x", "/x"},
        {"/a/..", "/"},
        {"/", "/"},
        {"", "."},
        {"a/../../b", "../b"},
        {"/a/b/../c/./../d", "/a/d"},
        {"/a/..b/c..", "/a/..b/c.."},
    };
    for (const auto& r : rows) EXPECT_EQ(standardized(r.in), r.out) << r.in;
}

TEST(PathTextTest, PiecesOfAPath) {
    // The last dot splits off the extension, except for a dot in front.
    const struct {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
        const char* stem;
    } rows[] = {
        {"/a/X.vst3", "X.vst3", "/a", "vst3", "X"},
        {"/a/X.y.component", "X.y.component", "/a", "component", "X.y"},
        {"/a", "a", "/", "", "a"},
        {"/a/.hidden", ".hidden", "/a", "", ".hidden"},
        {"name", "name", "", "", "name"},
        {"/a/b/", "", "/a/b", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(lastComponent(r.path), r.last) << r.path;
        EXPECT_EQ(parent(r.path), r.parent) << r.path;
        EXPECT_EQ(extension(r.path), r.extension) << r.path;
        EXPECT_EQ(stem(r.path), r.stem) << r.path;
    }
}

TEST(PathTextTest, SameOrInside) {
    EXPECT_TRUE(isSameOrInside("/a/b", "/a"));
    EXPECT_TRUE(isSameOrInside("/a", "/a"));
    EXPECT_TRUE(isSameOrInside("/a", "/"));
    // As text "/ab" begins with "/a", so a plain prefix comparison would get this wrong.
    EXPECT_FALSE(isSameOrInside("/ab", "/a"));
    EXPECT_FALSE(isSameOrInside("/a", "/a/b"));
}

}  // namespace
}  // namespace sorvana::platform::path
