/*
 * Checks the text formatBytes() makes of a byte count in English, Italian and German. Both tests
 * set the language through L10n, run a table of sizes and put English back, because the language
 * is shared by the whole process. The second test repeats this under a process locale with a
 * decimal comma, which must have no influence.
 */
#include "inventory/Sizes.h"
#include "l10n/L10n.h"
#include "support/CommaLocale.h"

#include <gtest/gtest.h>

namespace sorvana {
namespace {

TEST(FormatBytes, DecimalUnitsPerLanguage) {
    struct Row {
        std::int64_t n;
        const char* en;
        const char* it;
        const char* de;
    };
    // Kilobytes are rounded to whole numbers, so 1499 gives 1 KB and 1500 gives 2 KB. The unit is
    // chosen with rounding in mind: 999,500 would read 1000 KB and becomes 1 MB. Megabytes show
    // one decimal and gigabytes two, without trailing zeros.
    const Row rows[] = {
        {-1, "\u2026", "\u2026", "\u2026"},
        {0, "Zero KB", "Zero KB", "Null KB"},
        {1, "1 byte", "1 byte", "1 Byte"},
        {900, "900 bytes", "900 byte", "900 Byte"},
        {999, "999 bytes", "999 byte", "999 Byte"},
        {1000, "1 KB", "1 KB", "1 KB"},
        {1499, "1 KB", "1 KB", "1 KB"},
        {1500, "2 KB", "2 KB", "2 KB"},
        {999'499, "999 KB", "999 KB", "999 KB"},
        {999'500, "1 MB", "1 MB", "1 MB"},
        {1'500'000, "1.5 MB", "1,5 MB", "1,5 MB"},
        {12'340'000, "12.3 MB", "12,3 MB", "12,3 MB"},
        {2'310'000'000, "2.31 GB", "2,31 GB", "2,31 GB"},
        {1'000'000'000'000, "1 TB", "1 TB", "1 TB"},
    };
    for (const char* lang : {"en", "it", "de"}) {
        L10n::useLanguage(lang);
        for (const Row& r : rows) {
            const char* want = std::string(lang) == "en" ? r.en : std::string(lang) == "it" ? r.it : r.de;
            EXPECT_EQ(formatBytes(r.n), want) << lang << " " << r.n;
        }
    }
    L10n::useLanguage("en");
}

// The window's language decides the separator, not the process locale: Qt sets that from the
// environment, so a German number format must not turn an English "1.5 MB" into "1,5 MB".
TEST(FormatBytes, IgnoresTheProcessLocale) {
    test::CommaLocale locale;
    // The skip leaves the test before any language is set, so nothing needs restoring on this
    // path.
    if (locale.name().empty()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    struct Row {
        std::int64_t n;
        const char* en;
        const char* de;
    };
    const Row rows[] = {
        {1'500'000, "1.5 MB", "1,5 MB"},       {1'000'000, "1 MB", "1 MB"},
        {2'310'000'000, "2.31 GB", "2,31 GB"}, {2'300'000'000, "2.3 GB", "2,3 GB"},
        {1'234'000, "1.2 MB", "1,2 MB"},
    };
    for (const char* lang : {"en", "de"}) {
        L10n::useLanguage(lang);
        // The locale's name goes into the message because the one in use depends on what the
        // machine has installed.
        for (const Row& r : rows)
            EXPECT_EQ(formatBytes(r.n), std::string(lang) == "en" ? r.en : r.de)
                << lang << " " << r.n << " in " << locale.name();
    }
    L10n::useLanguage("en");
}

}  // namespace
}  // namespace sorvana
