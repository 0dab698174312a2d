#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Identity.h"
#include "support/TempRoot.h"

namespace sorvana::platform::fs {
namespace {

// A birth known on one side only proves nothing: an identity kept before births were, or from a
// file system without them, still matches its item.
TEST(IdentityTest, BirthTellsItemsApartOnlyWhereBothSidesKnowIt) {
    const ItemIdentity seen{3, 42, ItemIdentity::Type::folder, 0, 0, 1000};
    struct Row {
        const char* name;
        ItemIdentity now;
        bool same;
    };
    const Row rows[] = {
        {"same birth", {3, 42, ItemIdentity::Type::folder, 0, 0, 1000}, true},
        {"other birth", {3, 42, ItemIdentity::Type::folder, 0, 0, 2000}, false},
        {"birth unknown now", {3, 42, ItemIdentity::Type::folder, 0, 0, 0}, true},
        {"other inode", {3, 43, ItemIdentity::Type::folder, 0, 0, 1000}, false},
        {"other type", {3, 42, ItemIdentity::Type::file, 0, 0, 1000}, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(seen.sameItem(r.now), r.same) << r.name;
        EXPECT_EQ(r.now.sameItem(seen), r.same) << r.name;
    }
    ItemIdentity unknown = seen;
    unknown.bornNs = 0;
    EXPECT_TRUE(unknown.sameItem(rows[1].now)) << "neither side's birth is compared when one is missing";
}

// A folder made where another was just removed often gets the freed inode; it is still another
// folder. The folder is made again until the inode repeats (bounded): by then the clock has moved on.
TEST(IdentityTest, FolderMadeOnAFreedInodeIsAnotherItem) {
    test::TempRoot t;
    const std::string path = t.user("Reused");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    const std::optional<ItemIdentity> first = identify(path);
    ASSERT_TRUE(first);
    if (first->bornNs == 0) GTEST_SKIP() << "this file system keeps no birth time";
    EXPECT_TRUE(identify(path)->sameItem(*first));

    std::optional<ItemIdentity> again;
    for (int tries = 0; tries < 200000; ++tries) {
        ASSERT_EQ(rmdir(path.c_str()), 0);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        again = identify(path);
        ASSERT_TRUE(again);
        // Made within the same tick of the file system's clock, the two are alike in every way.
        if (again->inode == first->inode && again->bornNs != first->bornNs) break;
        again.reset();
    }
    if (!again) GTEST_SKIP() << "the file system never gave the inode out again";
    EXPECT_EQ(again->device, first->device);
    EXPECT_EQ(again->type, ItemIdentity::Type::folder);
    EXPECT_FALSE(again->sameItem(*first));
}

// A file keeps its birth when renamed, so a moved item is still itself.
TEST(IdentityTest, RenamedItemKeepsItsBirth) {
    test::TempRoot t;
    t.write(t.user("a.txt"), "a");
    const std::optional<ItemIdentity> before = identify(t.user("a.txt"));
    ASSERT_TRUE(before);
    ASSERT_EQ(rename(t.user("a.txt").c_str(), t.user("b.txt").c_str()), 0);
    const std::optional<ItemIdentity> after = identify(t.user("b.txt"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->bornNs, before->bornNs);
    EXPECT_TRUE(after->sameItem(*before));
}

}  // namespace
}  // namespace sorvana::platform::fs
