#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace sorvana::ui {
namespace {

#if !defined(__APPLE__)
// The window's icon is built into the program from resources/icon; runApp names it by this path.
TEST(WindowIconTest, TheProgramCarriesItsIcon) {
    const QImage icon(QStringLiteral(":/icon/sorvana.png"));
    ASSERT_FALSE(icon.isNull()) << "the icon is not among the program's resources";
    EXPECT_EQ(icon.size(), QSize(256, 256));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
}
#endif

}  // namespace
}  // namespace sorvana::ui
