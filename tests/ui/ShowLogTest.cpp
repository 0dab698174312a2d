// Help › Show Log in Finder: the file a user sends when something went wrong.
#include <QAction>
#include <QMenu>

#include "UiSupport.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "ui/window/Commands.h"

namespace sorvana {
namespace {

using ui::CommandId;

class ShowLogTest : public test::WindowTest {};

TEST_F(ShowLogTest, HelpMenuRevealsTheLogOrTheNearestFolderOnItsWay) {
    QAction* show = window->action(CommandId::showLog);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(window->helpMenu()->title(), QStringLiteral("Help"));
    EXPECT_EQ(show->text(), QStringLiteral("Show Log in Finder"));
    // After the guide, apart from it.
    const QList<QAction*> entries = window->helpMenu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], window->action(CommandId::guide));
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2], show);

    // Nothing logged yet: the file manager cannot select what is not there.
    show->trigger();
    tmp.mkdirs(tmp.user("Library/Logs"));
    show->trigger();

    test::LogCapture capture;
    platform::log::info(platform::log::Area::ui, "something to send");
    platform::log::flush();
    // Offered while the Store works too: reading the log starts nothing.
    startWork();
    EXPECT_TRUE(show->isEnabled());
    show->trigger();
    finishWork();

    EXPECT_EQ(recorder.revealed, (std::vector<std::string>{tmp.home(), tmp.user("Library/Logs"),
                                                           tmp.user("Library/Logs/Sorvana/sorvana.log")}));
}

}  // namespace
}  // namespace sorvana
