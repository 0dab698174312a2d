#include "ui/window/App.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QImageWriter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>

#include "demo/TreeBuilder.h"
#include "l10n/L10n.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SystemRoot.h"
#include "state/Store.h"
#include "ui/bulk/BulkTrashDialog.h"
#include "ui/bulk/MarkBarView.h"
#include "ui/bulk/MultiDetailView.h"
#include "ui/common/MacStyle.h"
#include "ui/common/Palette.h"
#include "ui/common/Symbols.h"
#include "ui/common/Text.h"
#include "ui/common/WindowState.h"
#include "ui/detail/ProductDetail.h"
#include "ui/detail/ProductDetailModel.h"
#include "ui/leftovers/LeftoversView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/window/AppOptions.h"
#include "ui/window/ContentColumn.h"
#include "ui/window/DetailColumn.h"
#include "ui/window/MainWindow.h"
#include "ui/window/QtTranslations.h"

namespace sorvana::ui {

namespace {

bool isFolder(const std::optional<std::string>& dir) {
    return !dir || (!dir->empty() && platform::fs::isDirectory(*dir).value_or(false));
}

// The Mac's system font is 13 points; elsewhere the closest font at hand, at the same size.
void useSystemFont(QApplication& app) {
#ifndef Q_OS_MACOS
    QFont font = app.font();
    for (const QString& family :
         {QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("Noto Sans")})
        if (QFontDatabase::families().contains(family)) {
            font.setFamily(family);
            break;
        }
    font.setPixelSize(kBodySize);
    app.setFont(font);
#else
    (void)app;
#endif
}

// The confirmation of trashing what the detail shows, else the ticked products; none when nothing
// could be trashed.
QDialog* openBulkSheet(MainWindow& window) {
    QPushButton* trash = window.detail()->productDetail() ? window.detail()->productDetail()->trashButton()
                         : window.detail()->multiDetail() ? window.detail()->multiDetail()->trashButton()
                                                          : window.content()->markBar()->trashButton();
    if (trash->isEnabled() && trash->isVisibleTo(&window)) trash->click();
    if (auto* sheet = window.findChild<BulkTrashDialog*>()) return sheet;
    return window.detail()->productDetail() ? window.detail()->productDetail()->confirmation() : nullptr;
}

// The window, with an open sheet hanging from the bottom of its toolbar, centred, as on a Mac.
QImage picture(MainWindow& window) {
    QImage image = window.grab().toImage();
    for (QDialog* sheet : window.findChildren<QDialog*>()) {
        if (!sheet->isVisible()) continue;
        sheet->adjustSize();
        const QPixmap drawn = sheet->grab();
        const int top = window.centralWidget() ? window.centralWidget()->y() : 0;
        const QRect at(QPoint((window.width() - sheet->width()) / 2, top), sheet->size());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int spread = 12; spread > 0; spread -= 3)
            p.fillRect(at.adjusted(-spread, 0, spread, spread), QColor(0, 0, 0, 10));
        p.drawPixmap(at.topLeft(), drawn);
        p.setPen(QColor(0, 0, 0, 60));
        p.drawRect(at.adjusted(0, -1, -1, -1));
    }
    return image;
}

void writePicture(QPointer<MainWindow> guard, const std::string& file) {
    if (!guard) return;
    // With the Settings window open, it alone is pictured.
    const QImage image = guard->settings() ? guard->settings()->grab().toImage() : picture(*guard);
    QImageWriter writer(qs(file), "png");
    const bool written = writer.write(image);
    if (!written) std::cerr << "sorvana: cannot write " << file << ": " << utf8(writer.errorString()) << "\n";
    QCoreApplication::exit(written ? 0 : 1);
}

// Runs `then` once `busy` no longer holds, looking every 50 ms, at most `triesLeft` times (no limit
// when negative); nothing once the window is gone.
void whenReady(QPointer<MainWindow> guard, std::function<bool()> busy, std::function<void()> then,
               int triesLeft) {
    if (!guard) return;
    if (!busy() || triesLeft == 0) return then();
    QTimer::singleShot(50, guard, [guard, busy = std::move(busy), then = std::move(then), triesLeft] {
        whenReady(guard, busy, then, triesLeft - 1);
    });
}

constexpr int kTenSeconds = 200;  // looks

// The sheet is shown once it knows what goes with the products.
bool sheetSearching(const QPointer<QDialog>& sheet) {
    auto* bulk = qobject_cast<BulkTrashDialog*>(sheet.data());
    return bulk && bulk->isSearching();
}

// A product's detail is shown once its related files are found and measured.
bool detailBusy(const MainWindow& window) {
    const ProductDetail* detail = window.detail()->productDetail();
    return detail && (detail->model().loading() ||
                      std::any_of(detail->model().linked().begin(), detail->model().linked().end(),
                                  [](const LinkedItem& item) { return item.size < 0; }));
}

// After the first scan and the project scan that ends it: the asked entry, selection and ticks
// (for the leftovers, their scan), the sheet or the Settings window when asked, then the window as a
// PNG, then quit.
void screenshotWhenScanned(Store& store, MainWindow& window, const AppOptions& options) {
    QPointer<MainWindow> guard(&window);
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto scanned = store.readsProjects() ? &Store::projectScanFinished : &Store::scanFinished;
    *connection = QObject::connect(&store, scanned, &window, [guard, options, connection] {
        QObject::disconnect(*connection);
        if (!guard) return;
        if (options.entry) guard->state().setEntry(*options.entry);
        if (!options.select.empty()) guard->state().setSelection(options.select);
        if (!options.mark.empty()) guard->state().store().setMarked(options.mark);
        if (options.search) guard->searchField()->setText(QString::fromStdString(*options.search));
        if (options.settings) guard->showSettings();
        auto shoot = [guard, file = *options.screenshot, sheet = options.sheet] {
            // Let the layout settle and the views paint once before the picture is taken.
            QTimer::singleShot(150, guard, [guard, file, sheet] {
                if (!guard) return;
                if (!sheet) return writePicture(guard, file);
                QPointer<QDialog> open = openBulkSheet(*guard);
                whenReady(
                    guard, [open] { return sheetSearching(open); },
                    [guard, file] {
                        QTimer::singleShot(150, guard, [guard, file] { writePicture(guard, file); });
                    },
                    kTenSeconds);
            });
        };
        if (guard->state().content() == WindowState::Content::leftovers) {
            // As a user sees them after pressing the button and waiting for the sizes.
            QPointer<LeftoversView> view = guard->content()->leftovers();
            view->model().scan();
            whenReady(
                guard, [view] { return view && (view->model().scanning() || view->model().measuring()); },
                shoot, -1);
        } else {
            whenReady(
                guard, [guard] { return guard && detailBusy(*guard); }, shoot, kTenSeconds);
        }
    });
}

}  // namespace

int runApp(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvana"));
#if !defined(__APPLE__)
    // A Mac shows the bundle's icon; elsewhere the window carries the one built into the program.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon/sorvana.png")));
#endif
    std::vector<std::string> args;
    const QStringList given = QApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i) args.push_back(utf8(given[i]));

    // A valid --lang speaks already in the errors about the other arguments.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string value = args[i] == "--lang" && i + 1 < args.size() ? args[i + 1]
                                  : args[i].rfind("--lang=", 0) == 0         ? args[i].substr(7)
                                                                             : std::string();
        if (value == "it" || value == "en" || value == "de") L10n::useLanguage(value);
    }
    std::string error;
    std::optional<AppOptions> options = parseAppOptions(args, error);
    if (!options) {
        std::cerr << "sorvana: " << error << "\n" << kAppUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kAppUsage;
        return 0;
    }
    for (const auto& [dir, name] : {std::pair{options->root, "--root"}, std::pair{options->home, "--home"}})
        if (!isFolder(dir)) {
            std::cerr << "sorvana: "
                      << fill(tr("{1}: la cartella {2} non esiste", "{1}: no such folder: {2}",
                                 "{1}: Der Ordner {2} existiert nicht"),
                              {name, *dir})
                      << "\n";
            return 2;
        }
    if (options->lang) L10n::useLanguage(*options->lang);
    useQtTranslations(L10n::current());
    if (options->demo) {
        demo::DemoTree tree = demo::ensureDemoTree();
        if (!tree.error.empty()) {
            std::cerr << "sorvana: " << tree.error << "\n";
            return 1;
        }
        options->root = tree.root;
        if (!options->home) options->home = tree.home;
    }
    platform::configureRoot(options->root, options->home);
    // From here on the log knows its place; a report that starts with the launch reads better.
    platform::log::setSinks({.toFile = true});
    platform::log::info(platform::log::Area::ui,
                        std::string("the window starts, texts in ") + L10n::current() +
                            (platform::systemRoot().empty() ? "" : ", under a system root"));

    setUpSymbols();
    useMacLikeStyle(app);
    useSystemFont(app);
    WindowServices services;
    // A screenshot shows the window as it first opens, and leaves the user's window as it was.
    services.preferences =
        options->screenshot ? platform::memoryPreferences() : platform::applicationPreferences();
    StoreServices storeServices = StoreServices::system();
    storeServices.projectFolders = storedProjectFolders(*services.preferences);
    Store store(std::move(storeServices));
    MainWindow window(store, std::move(services));
    if (options->screenshot) screenshotWhenScanned(store, window, *options);
    window.show();
    // After show: a size remembered from an earlier run must not win over the one asked for.
    if (options->size) window.resize(options->size->first, options->size->second);
    store.start();
    return QApplication::exec();
}

}  // namespace sorvana::ui
