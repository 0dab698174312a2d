// The rules of one product's detail without its widgets: the preselection of each sidebar entry,
// the related files preselected only when the linker answers with every format ticked, the action
// bar, the status line, the sentences of the trash confirmation and what each action hands the Store.
#include <condition_variable>
#include <mutex>

#include "UiSupport.h"
#include "support/FakeWorkspace.h"
#include "ui/detail/ProductDetailModel.h"

namespace sorvana {
namespace {

using test::Bundle;
using ui::ProductDetailModel;

// Holds a worker until the test opens it.
class Gate {
public:
    // An open gate stays open: there is no way to close it again, and a wait that comes later
    // passes at once.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The flag is checked under the mutex, so opening the gate before a worker arrives is not
        // lost and a spurious wake-up does not let it through.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Runs the model against a real Store whose services are recorded, with a linker and a size
// measure that a test can hold at a gate. The model's answers arrive from workers, so tests spin
// until loading() falls; the operations an action produces are then read back as batches from the
// recorder.
class ProductDetailModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::startWidgetsInEnglish();
        auto services = recorder.services(tmp);
        // Replaces the recorder's workspace so that a test can choose which applications are
        // running. It must be set before the Store is built from these services.
        services.workspace = workspace;
        store = std::make_unique<Store>(services);
    }
    void TearDown() override {
        // The gates open before anything is waited for: a worker stopped at one has no time limit,
        // and waitForDone at the end would hang. A test that failed halfway may have left any of
        // them closed.
        linkerGate.open();
        sizeGate.open();
        recorder.linkGate.release();
        // Each model refers to the Store, so the models go first.
        models.clear();
        store.reset();
        // The linker and measure lambdas use the gates and flags through `this`, so no worker may
        // outlive the fixture.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Three formats by one maker; the VST2 copy is damaged and Intel only.
    static PluginProduct product() {
        // The sizes are chosen so that totals tell the formats apart: all three make 6000 bytes,
        // or 6 KB, without the AU it is 4 KB and without the VST2 5 KB. Tests also rely on the
        // order: index 0 is the VST3, 1 the AU and 2 the VST2.
        PluginProduct p;
        p.id = "acme.skyverb";
        p.name = "Sky Verb";
        p.vendor = "Acme";
        p.bundles = {Bundle("Sky Verb", "Acme", PluginFormat::vst3).size(3000),
                     Bundle("Sky Verb", "Acme", PluginFormat::au).size(2000),
                     Bundle("Sky Verb", "Acme", PluginFormat::vst2).size(1000).damaged().intel()};
        return p;
    }
    // Returns a reference into `p`, so `p` has to outlive its use. When the format is missing the
    // test is marked as failed and the first bundle's url is returned, as the function must return
    // something; the list may not be empty.
    const std::string& url(const PluginProduct& p, PluginFormat f) {
        for (const PluginBundle& b : p.bundles)
            if (b.format == f) return b.url;
        ADD_FAILURE() << "no bundle of that format";
        return p.bundles.front().url;
    }
    // A size of -1 stands for an item not measured yet, and such an item adds nothing to a total.
    LinkedItem item(const std::string& path, LinkMatch match, std::int64_t size = -1) {
        return LinkedItem{path, match, {}, size, true, LinkCategory::support};
    }
    // Two items of each kind of match, in the order the linker sorts them.
    LinkResult related() {
        LinkResult r;
        // Tests address these by index: 0 and 1 match the product, 2 comes from a receipt and 3 is
        // the maker's folder. Items 0 and 3 are in the home folder, 1 and 2 are system-wide, which
        // decides whether the confirmation mentions a password.
        r.items = {item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product),
                   item(tmp.sys("/Library/Application Support/Acme/Sky Verb"), LinkMatch::product),
                   item(tmp.sys("/Library/Application Support/Acme/Shared"), LinkMatch::receipt),
                   item(tmp.user("Library/Application Support/Acme"), LinkMatch::vendor)};
        r.receipts = {"com.acme.skyverb.pkg"};
        return r;
    }

    // A detail whose linker answers `result` once the gate opens (at once when `wait` is false) and
    // whose measurements answer `measured`, after their own gate while `holdSizes` is set (a held
    // measurement keeps a worker: one detail at a time).
    ProductDetailModel& make(PluginProduct p, const SidebarItem& entry = SidebarItem::all(),
                             LinkResult result = {}, bool wait = false) {
        // The result is captured by value because the lambda runs on a worker after make() has
        // returned.
        auto links = [this, result, wait](const PluginProduct&) {
            if (wait) linkerGate.wait();
            return result;
        };
        // `holdSizes` and `measured` are read at each call, so a test sets them before the linker
        // answers and the measuring begins.
        auto measure = [this](const std::string&) -> std::int64_t {
            if (holdSizes) sizeGate.wait();
            return measured;
        };
        // The vector owns the details until TearDown. It may grow while a test holds references to
        // earlier ones, because only the pointers move.
        models.push_back(
            std::make_unique<ProductDetailModel>(*store, std::move(p), entry.bundleFilter(), links, measure));
        models.back()->load();
        return *models.back();
    }
    ProductDetailModel& loaded(PluginProduct p, const SidebarItem& entry = SidebarItem::all()) {
        ProductDetailModel& m = make(std::move(p), entry, related());
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. Only the
        // linker's answer is awaited here; sizes may still be on their way.
        EXPECT_TRUE(test::spinUntil([&] { return !m.loading(); }));
        return m;
    }
    // Answers a copy made under the lock, so that callers can compare it without holding the
    // recorder's mutex.
    std::vector<std::vector<FileOp>> batches() {
        std::lock_guard lock(recorder.mutex);
        return recorder.batches;
    }
    // Waits for the action to end and its rescan to finish.
    void settle() {
        ASSERT_TRUE(test::spinUntil([&] { return !store->isWorking() && !store->isScanning(); }));
    }

    test::TempRoot tmp;
    test::Recorder recorder;
    // Shared with the Store's services, so a change made here through setApplications reaches the
    // code under test.
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    std::unique_ptr<Store> store;
    Gate linkerGate, sizeGate;
    // Atomic because the test thread writes these while a worker may be reading them.
    std::atomic<bool> holdSizes{false};
    std::atomic<std::int64_t> measured{-1};  // still unknown
    std::vector<std::unique_ptr<ProductDetailModel>> models;
};

TEST_F(ProductDetailModelTest, EachEntryTicksItsBundlesAndOnlyAWholeProductItsSpecificFiles) {
    const PluginProduct p = product();
    const std::string vst3 = url(p, PluginFormat::vst3), au = url(p, PluginFormat::au),
                      vst2 = url(p, PluginFormat::vst2);
    const LinkResult r = related();
    const std::set<std::string> specific = {r.items[0].path, r.items[1].path};
    // `related` is true in exactly the rows that tick all three bundles. The product has no CLAP,
    // so the last entry's filter keeps nothing, and the preselection falls back to the whole
    // product instead of an empty one.
    const struct {
        const char* name;
        SidebarItem entry;
        std::set<std::string> bundles;
        bool related;
    } rows[] = {
        {"all", SidebarItem::all(), {vst3, au, vst2}, true},
        {"a maker", SidebarItem::vendor("Acme"), {vst3, au, vst2}, true},
        {"a format", SidebarItem::format(PluginFormat::vst3), {vst3}, false},
        {"redundant VST2", SidebarItem::vst2Redundant(), {vst2}, false},
        {"damaged", SidebarItem::damaged(), {vst2}, false},
        {"Intel only", SidebarItem::intelOnly(), {vst2}, false},
        {"a filter that keeps nothing", SidebarItem::format(PluginFormat::clap), {vst3, au, vst2}, true},
    };
    // The linker is held for every row, so the bundle ticks are seen on their own, before there
    // are related files.
    for (const auto& row : rows) {
        ProductDetailModel& m = make(p, row.entry, r, /*wait=*/true);
        EXPECT_TRUE(m.loading()) << row.name;
        EXPECT_EQ(m.checkedBundles(), row.bundles) << row.name;
        EXPECT_TRUE(m.checkedLinked().empty()) << row.name;
        // Whether receipts may be forgotten depends on the ticked formats alone, so it is settled
        // before the linker has named a receipt.
        EXPECT_EQ(m.canForgetReceipts(), row.related) << row.name;
    }
    linkerGate.open();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // make() added one detail per row and nothing came before them, so both lists share their
        // index.
        ProductDetailModel& m = *models[i];
        ASSERT_TRUE(test::spinUntil([&] { return !m.loading(); })) << rows[i].name;
        EXPECT_EQ(m.linked(), r.items) << rows[i].name;
        EXPECT_EQ(m.receipts(), r.receipts) << rows[i].name;
        // Receipt and maker matches are never ticked for the user.
        EXPECT_EQ(m.checkedLinked(), rows[i].related ? specific : std::set<std::string>{}) << rows[i].name;
    }
}

TEST_F(ProductDetailModelTest, TheTicksAtTheLinkersAnswerDecideTheRelatedOnes) {
    PluginProduct p = product();
    const LinkResult r = related();

    // Ticking the other formats while the linker works makes the product whole when it answers.
    ProductDetailModel& format = make(p, SidebarItem::format(PluginFormat::au), r, /*wait=*/true);
    // The entry starts with the AU ticked alone; this line and the next bring it to three of three
    // while the linker is still held.
    format.setBundleChecked(url(p, PluginFormat::vst3), true);
    format.setBundleChecked(url(p, PluginFormat::vst2), true);
    EXPECT_TRUE(format.everyFormatTicked());
    // Unticking one in the entry of all leaves it partial.
    ProductDetailModel& all = make(p, SidebarItem::all(), r, /*wait=*/true);
    // Starts from three ticked and drops to two, so the same linker answer must preselect nothing
    // here.
    all.setBundleChecked(url(p, PluginFormat::au), false);

    linkerGate.open();
    ASSERT_TRUE(test::spinUntil([&] { return !format.loading() && !all.loading(); }));
    EXPECT_EQ(format.checkedLinked(), (std::set<std::string>{r.items[0].path, r.items[1].path}));
    EXPECT_TRUE(all.checkedLinked().empty());
    // Ticks made after the answer change nothing related.
    all.setBundleChecked(url(p, PluginFormat::au), true);
    EXPECT_TRUE(all.checkedLinked().empty());

    // A product with a single VST3, in the VST3 entry, is whole.
    p.bundles.resize(1);
    // Cutting the list to one leaves the VST3. The earlier details hold their own copies of the
    // product and are not affected. The format filter then keeps every bundle there is, which
    // makes the product whole.
    ProductDetailModel& single = loaded(p, SidebarItem::format(PluginFormat::vst3));
    EXPECT_EQ(single.checkedLinked(), (std::set<std::string>{r.items[0].path, r.items[1].path}));
}

TEST_F(ProductDetailModelTest, ALinkerThatFailsFindsNothing) {
    // The exception is thrown on a worker and has to be caught there, ending the loading with an
    // empty answer. The detail is a local and not in `models`, so it is gone before the Store is
    // reset; with an empty filter its three bundles are ticked.
    ProductDetailModel m(
        *store, product(), {}, [](const PluginProduct&) -> LinkResult { throw std::runtime_error("gone"); },
        [](const std::string&) -> std::int64_t { return 0; });
    m.load();
    ASSERT_TRUE(test::spinUntil([&] { return !m.loading(); }));
    EXPECT_TRUE(m.linked().empty());
    EXPECT_TRUE(m.receipts().empty());
    EXPECT_EQ(m.checkedBundles().size(), 3u);
}

TEST_F(ProductDetailModelTest, SizesFillInOneByOneByIdentity) {
    // Set before the detail is loaded, since the measuring starts once the linker has answered.
    holdSizes = true;
    measured = 500;
    ProductDetailModel& m = loaded(product());
    std::vector<int> rows;
    // Connecting after the load misses no signal, because the first measurement is still held at
    // the gate.
    QObject::connect(&m, &ProductDetailModel::linkedSizeChanged, [&](int row) { rows.push_back(row); });
    // Nothing measured yet: the ticked related items add nothing to the total.
    EXPECT_EQ(m.selectedSize(), 6000);
    // Five items are the three bundles and the two preselected related files. The -1 of an
    // unmeasured file must be left out of the sum, or the total would come to 5998.
    EXPECT_EQ(m.statusText(), "5 items · 6 KB");
    for (const LinkedItem& i : m.linked()) EXPECT_EQ(i.size, -1);

    sizeGate.open();
    // All four related files are measured, including the two that are not ticked, and each
    // announces its own row.
    ASSERT_TRUE(test::spinUntil([&] { return rows.size() == 4; }));
    // The rows arrive in list order, so the measurements run one after the other.
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3}));
    for (const LinkedItem& i : m.linked()) EXPECT_EQ(i.size, 500);
    // Only the two ticked «Specific» items count.
    EXPECT_EQ(m.selectedSize(), 7000);
    // The bundles' 6000 bytes plus 500 for each of the two ticked files make 7000. Counting the
    // unticked ones as well would give 8000.
    EXPECT_EQ(m.statusText(), "5 items · 7 KB");
}

TEST_F(ProductDetailModelTest, StatusCountsTicksAndSkipsWhatIsStillBeingMeasured) {
    ProductDetailModel& m = loaded(product(), SidebarItem::format(PluginFormat::au));
    EXPECT_EQ(m.statusText(), "1 item · 2 KB");
    m.setLinkedChecked(m.linked()[2].path, true);
    // The receipt match is counted as a second item, but the measure answers -1 here, so the size
    // stays at the AU's 2000 bytes.
    EXPECT_EQ(m.statusText(), "2 items · 2 KB");
    m.setBundleChecked(url(m.product(), PluginFormat::au), false);
    m.setLinkedChecked(m.linked()[2].path, false);
    EXPECT_EQ(m.statusText(), "0 items · Zero KB");
}

TEST_F(ProductDetailModelTest, TheActionBarFollowsTheTicks) {
    PluginProduct p = product();
    // Marked before the detail is made, because the detail works on its own copy of the product.
    p.bundles[1].isDisabled = true;  // the AU
    ProductDetailModel& m = loaded(p, SidebarItem::format(PluginFormat::clap));
    const std::string vst3 = url(p, PluginFormat::vst3), au = url(p, PluginFormat::au),
                      vst2 = url(p, PluginFormat::vst2);
    // Sets every bundle and related file on or off, so each row starts from exactly its own ticks
    // whatever the row before left.
    const auto tick = [&](std::set<std::string> bundles, std::set<std::string> linked) {
        for (const PluginBundle& b : p.bundles) m.setBundleChecked(b.url, bundles.count(b.url) != 0);
        for (const LinkedItem& i : m.linked()) m.setLinkedChecked(i.path, linked.count(i.path) != 0);
    };
    const std::string relatedOne = m.linked()[3].path;
    // Disabling needs an active bundle among the ticks and enabling a disabled one, so a mixed
    // choice offers both. A related file can be neither, but it is enough for the trash.
    const struct {
        const char* name;
        std::set<std::string> bundles, linked;
        bool disable, enable, trash;
    } rows[] = {
        {"nothing", {}, {}, false, false, false},
        {"only a disabled bundle", {au}, {}, false, true, true},
        {"only active bundles", {vst3, vst2}, {}, true, false, true},
        {"both", {vst3, au}, {}, true, true, true},
        {"only a related file", {}, {relatedOne}, false, false, true},
    };
    for (const auto& row : rows) {
        tick(row.bundles, row.linked);
        EXPECT_EQ(m.canDisable(), row.disable) << row.name;
        EXPECT_EQ(m.canEnable(), row.enable) << row.name;
        EXPECT_EQ(m.canTrash(), row.trash) << row.name;
    }
    tick({}, {});
    // With nothing ticked the request is ignored, and no confirmation opens.
    m.askTrash();
    EXPECT_FALSE(m.confirmTrash());
}

TEST_F(ProductDetailModelTest, TheConfirmationSaysWhatWillHappen) {
    const PluginProduct user = product();
    PluginProduct system = product();
    // Same size as the bundle it replaces, so only the password sentence can differ from the
    // user's product.
    system.bundles[0] = Bundle("Sky Verb", "Acme", PluginFormat::vst3).size(3000).system();
    const LinkResult r = related();
    const std::string home = r.items[0].path, outside = r.items[1].path, receipt = r.items[2].path,
                      maker = r.items[3].path;
    // Here 3000, 2000 and 1000 bytes add up to 6 KB. The related files in these rows stay
    // unmeasured, so ticking them raises their count and not the size.
    const std::string all = "3 plugin files and 0 related files (6 KB) will go to the Trash.";
    const std::string password = "Some are installed system-wide: macOS will ask for your password.";
    const std::string careful =
        "Careful: some formats stay installed, but you are removing related files they may need too.";
    const std::string makers = "You have included maker folders, which its other plugins may need.";
    const std::string receipts =
        "The installation receipts will be forgotten as well. Forgotten receipts are kept so that undo can "
        "bring them back.";
    // The paragraphs come in a fixed order: the counts, the password, the warning about formats
    // that stay, the maker folders, then receipts or open DAWs. In the last row the system bundle
    // brings the password, as the maker's folder is in the home folder, and the receipts go
    // unmentioned despite `forget` because the VST2 stays.
    const struct {
        const char* name;
        const PluginProduct* product;
        std::vector<PluginFormat> unticked;
        std::vector<std::string> linked;
        bool forget;
        std::vector<std::string> daws;
        std::vector<std::string> paragraphs;
    } rows[] = {
        {"all formats, forgetting the receipts", &user, {}, {}, true, {}, {all, receipts}},
        {"all formats, keeping the receipts", &user, {}, {}, false, {}, {all}},
        {"one format stays: the receipts stay too",
         &user,
         {PluginFormat::au},
         {},
         true,
         {},
         {"2 plugin files and 0 related files (4 KB) will go to the Trash."}},
        {"a related file while a format stays",
         &user,
         {PluginFormat::au},
         {home},
         true,
         {},
         {"2 plugin files and 1 related file (4 KB) will go to the Trash.", careful}},
        {"a system bundle", &system, {}, {}, false, {}, {all, password}},
        {"a related file outside the home folder",
         &user,
         {},
         {outside},
         false,
         {},
         {"3 plugin files and 1 related file (6 KB) will go to the Trash.", password}},
        {"a maker folder and a receipt's file",
         &user,
         {},
         {receipt, maker},
         false,
         {},
         {"3 plugin files and 2 related files (6 KB) will go to the Trash.", password, makers}},
        {"everything at once",
         &system,
         {PluginFormat::vst2},
         {maker},
         true,
         {"Ableton Live", "Logic Pro"},
         {"2 plugin files and 1 related file (5 KB) will go to the Trash.", password, careful, makers,
          "Ableton Live and Logic Pro are still open."}},
    };
    // The first application reports itself as Live, yet the sentence says Ableton Live: the name
    // shown is not simply the one the running process gives.
    const std::vector<platform::RunningApplication> daws = {{"com.ableton.live", "Live", 11},
                                                            {"com.apple.logic10", "Logic Pro", 12}};
    for (const auto& row : rows) {
        // Each row gets a fresh detail, and the loops below set every tick explicitly, so the
        // preselection has no effect on the text.
        ProductDetailModel& m = loaded(*row.product);
        for (const PluginBundle& b : row.product->bundles)
            m.setBundleChecked(
                b.url, std::find(row.unticked.begin(), row.unticked.end(), b.format) == row.unticked.end());
        for (const LinkedItem& i : m.linked())
            m.setLinkedChecked(i.path, std::count(row.linked.begin(), row.linked.end(), i.path) != 0);
        m.setForgetReceipts(row.forget);
        workspace->setApplications(row.daws.empty() ? std::vector<platform::RunningApplication>{} : daws);
        // The DAWs are those running when the trash button is pressed.
        m.askTrash();
        ASSERT_TRUE(m.confirmTrash()) << row.name;
        std::string expected;
        // Paragraphs are joined by one blank line, with none before the first.
        for (const std::string& p : row.paragraphs) expected += (expected.empty() ? "" : "\n\n") + p;
        EXPECT_EQ(m.trashSummary(), expected) << row.name;
        m.cancelTrash();
    }
}

// Folders named after the plugin that hold the user's own work: a project folder in the home
// folder, songs in Music, the maker's app. None is ticked for the user, the default trash leaves them
// where they are, and a tick the user makes is named in the confirmation, not counted.
TEST_F(ProductDetailModelTest, TheUsersOwnWorkIsNeverTickedAndIsNamedWhenTheUserTicksIt) {
    // These match by product name, just like the plugin's own support folder. Only the category
    // sets them apart, so the match alone must not decide the preselection.
    const auto mine = [&](const std::string& path, LinkCategory category) {
        return LinkedItem{path, LinkMatch::product, {}, -1, true, category};
    };
    LinkResult r;
    r.items = {item(tmp.user("Library/Application Support/Acme/Sky Verb"), LinkMatch::product),
               mine(tmp.user("Sky Verb Projects"), LinkCategory::content),
               mine(tmp.user("Music/Sky Verb Songs"), LinkCategory::documents),
               mine(tmp.sys("/Applications/Sky Verb Manager.app"), LinkCategory::application),
               LinkedItem{tmp.sys("/Library/Caches/com.acme.skyverb"),
                          LinkMatch::product,
                          {},
                          -1,
                          true,
                          LinkCategory::cache}};
    r.receipts = {"com.acme.skyverb.pkg"};
    const std::string support = r.items[0].path, projects = r.items[1].path, songs = r.items[2].path,
                      app = r.items[3].path, cache = r.items[4].path;
    const PluginProduct p = product();
    ProductDetailModel& m = make(p, SidebarItem::all(), r);
    ASSERT_TRUE(test::spinUntil([&] { return !m.loading(); }));
    // The cache is ticked although it lies outside the home folder: what matters is the kind of
    // folder and not its place.
    EXPECT_EQ(m.checkedLinked(), (std::set<std::string>{support, cache}));

    // Pressing the trash button and confirming at once takes the bundles and the plugin's own files.
    m.askTrash();
    m.trash();
    settle();
    ASSERT_EQ(batches().size(), 1u);
    // The plan lists the bundles in the product's order, then the related files in the linker's
    // order, then the receipts.
    EXPECT_EQ(batches()[0],
              FileActions::trashOps({p.bundles[0].url, p.bundles[1].url, p.bundles[2].url, support, cache},
                                    r.receipts));

    // These paragraphs close the text in every row below. The password sentence comes from the
    // system-wide cache in the first two rows and from the app in /Applications in the third.
    const std::string rest =
        "\n\nSome are installed system-wide: macOS will ask for your password.\n\nThe installation receipts "
        "will be forgotten as well. Forgotten receipts are kept so that undo can bring them back.";
    // The related files counted are the plugin's own. In the third row three are ticked and the
    // count is still 0, because each of them is named in the sentence about the user's work
    // instead.
    const struct {
        const char* name;
        std::set<std::string> ticked;
        std::string summary;
    } rows[] = {
        {"as preselected",
         {support, cache},
         "3 plugin files and 2 related files (6 KB) will go to the Trash." + rest},
        {"one project folder",
         {support, cache, projects},
         "3 plugin files and 2 related files (6 KB) will go to the Trash.\n\nYour file: «Sky Verb Projects». "
         "It holds your own work and will go to the Trash too." +
             rest},
        {"all three, without the plugin's own",
         {projects, songs, app},
         "3 plugin files and 0 related files (6 KB) will go to the Trash.\n\nYour files: «Sky Verb "
         "Projects», «Sky Verb Songs» and «Sky Verb Manager.app». They hold your own work and will go to the "
         "Trash too." +
             rest},
    };
    for (const auto& row : rows) {
        for (const LinkedItem& i : m.linked()) m.setLinkedChecked(i.path, row.ticked.count(i.path) != 0);
        EXPECT_EQ(m.trashSummary(), row.summary) << row.name;
    }
    // The last ticks are the user's: they go.
    std::vector<std::string> trashed;
    // The plan also holds the operation that forgets the receipt, which has no place in a list of
    // trashed paths.
    for (const FileOp& op : m.trashPlan())
        if (op.kind == FileOp::Kind::trash) trashed.push_back(op.path);
    // Three bundles and the three folders of the user's; the support folder and the cache were
    // unticked by the last row.
    EXPECT_EQ(trashed.size(), 6u);
    for (const std::string& path : {projects, songs, app})
        EXPECT_NE(std::find(trashed.begin(), trashed.end(), path), trashed.end()) << path;

    // With the app and the songs unticked only the projects folder is left, which calls for the
    // singular sentence.
    m.setLinkedChecked(app, false);
    m.setLinkedChecked(songs, false);
    const struct {
        const char* lang;
        const char* paragraph;
    } languages[] = {
        {"it", "Il tuo file: «Sky Verb Projects». Contiene il tuo lavoro e andrà anch'esso nel Cestino."},
        {"de",
         "Deine Datei: «Sky Verb Projects». Sie enthält deine eigene Arbeit und kommt ebenfalls in den "
         "Papierkorb."},
    };
    for (const auto& l : languages) {
        L10n::useLanguage(l.lang);
        // The summary is built anew in the current language at each call. The blank lines on both
        // sides check that the sentence is a paragraph of its own.
        EXPECT_NE(m.trashSummary().find(std::string("\n\n") + l.paragraph + "\n\n"), std::string::npos)
            << l.lang << ": " << m.trashSummary();
    }
    // A second folder switches to the plural, and with two names the list is joined by the word
    // for "and" without a comma.
    m.setLinkedChecked(songs, true);
    L10n::useLanguage("de");
    EXPECT_NE(m.trashSummary().find("Deine Dateien: «Sky Verb Projects» und «Sky Verb Songs». Sie enthalten "
                                    "deine eigene Arbeit und kommen ebenfalls in den Papierkorb."),
              std::string::npos);
    L10n::useLanguage("it");
    EXPECT_NE(m.trashSummary().find("I tuoi file: «Sky Verb Projects» e «Sky Verb Songs». Contengono il tuo "
                                    "lavoro e andranno anch'essi nel Cestino."),
              std::string::npos);
    // The language is set for the whole program and not for this model, so it is put back for code
    // that compares English text.
    L10n::useLanguage("en");
}

TEST_F(ProductDetailModelTest, CancellingTrashesNothingAndKeepsEveryTick) {
    ProductDetailModel& m = loaded(product(), SidebarItem::format(PluginFormat::vst3));
    // The ticks are moved away from the preselection, so a cancel that restored the defaults would
    // be noticed below.
    m.setLinkedChecked(m.linked()[3].path, true);
    m.setForgetReceipts(false);
    const auto bundles = m.checkedBundles();
    const auto linked = m.checkedLinked();
    int shown = 0;
    // Adds 1 when the signal finds the confirmation open and 0 when it finds it closed. Asking and
    // then cancelling therefore gives 1, and a second opening would give 2.
    QObject::connect(&m, &ProductDetailModel::confirmTrashChanged, [&] { shown += m.confirmTrash(); });
    m.askTrash();
    EXPECT_TRUE(m.confirmTrash());
    m.cancelTrash();
    EXPECT_FALSE(m.confirmTrash());
    EXPECT_EQ(shown, 1);
    // Gives an action that was merely queued the chance to start before the test checks that none
    // did.
    QApplication::processEvents();
    EXPECT_FALSE(store->isWorking());
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(m.checkedBundles(), bundles);
    EXPECT_EQ(m.checkedLinked(), linked);
    EXPECT_FALSE(m.forgetReceipts());
}

TEST_F(ProductDetailModelTest, TheReceiptsAreForgottenOnlyWithEveryFormat) {
    ProductDetailModel& m = loaded(product());
    // Forgetting the receipts is the default; the user has to opt out.
    EXPECT_TRUE(m.forgetReceipts());
    EXPECT_TRUE(m.canForgetReceipts());
    EXPECT_EQ(m.receiptsToForget(), std::vector<std::string>{"com.acme.skyverb.pkg"});
    const std::vector<FileOp> whole = m.trashPlan();
    ASSERT_FALSE(whole.empty());
    // The receipts come after the files in the plan.
    EXPECT_EQ(whole.back(), FileOp::forgetReceipt("com.acme.skyverb.pkg"));

    m.setBundleChecked(url(m.product(), PluginFormat::au), false);
    EXPECT_FALSE(m.canForgetReceipts());
    // The choice stays as it was; it just does not apply to a partial product.
    EXPECT_TRUE(m.forgetReceipts());
    EXPECT_TRUE(m.receiptsToForget().empty());
    // Checks the plan itself, not only the list of receipts: a partial product yields trash
    // operations and nothing else.
    for (const FileOp& op : m.trashPlan()) EXPECT_EQ(op.kind, FileOp::Kind::trash);

    m.setBundleChecked(url(m.product(), PluginFormat::au), true);
    // All formats are ticked again, so this time it is the user's choice alone that keeps the
    // receipts.
    m.setForgetReceipts(false);
    EXPECT_TRUE(m.receiptsToForget().empty());
}

TEST_F(ProductDetailModelTest, ActionsHandTheStoreTheirOperationsAndKeepTheMarks) {
    std::vector<PluginBundle> scanned = product().bundles;
    scanned[1].isDisabled = true;  // the AU
    // A second product, so that there are two marks to keep and one of them belongs to a product
    // no action touches.
    scanned.push_back(Bundle("Other", "Bolt"));
    {
        // The Store's scan takes its bundles from the recorder on a worker, so they are changed
        // under the lock and before the rescan.
        std::lock_guard lock(recorder.mutex);
        recorder.bundles = scanned;
    }
    store->rescan();
    settle();
    ASSERT_EQ(store->products().size(), 2u);
    store->setMarked({store->products()[0].id, store->products()[1].id});
    // Found by name, since the order of the products is not taken for granted. It is a copy
    // because each action ends in a rescan that renews the Store's list.
    const PluginProduct p =
        store->products()[0].name == "Sky Verb" ? store->products()[0] : store->products()[1];
    ASSERT_EQ(p.bundles.size(), 3u);
    ProductDetailModel& m = loaded(p);
    const LinkResult r = related();
    std::vector<PluginBundle> active, disabled;
    // Splits the bundles in their own order, as the expected operations below are compared in
    // order too.
    for (const PluginBundle& b : p.bundles) (b.isDisabled ? disabled : active).push_back(b);
    ASSERT_EQ(disabled.size(), 1u);

    m.disable();
    // Each action is left to finish along with its rescan before the next, so that the batches
    // arrive one by one in a known order.
    settle();
    m.enable();
    settle();
    // Adds the maker's folder to the two preselected files, so the trash must take three related
    // files.
    m.setLinkedChecked(r.items[3].path, true);
    m.askTrash();
    m.trash();
    EXPECT_FALSE(m.confirmTrash());
    settle();

    const std::vector<FileOp> trashed =
        FileActions::trashOps({p.bundles[0].url, p.bundles[1].url, p.bundles[2].url, r.items[0].path,
                               r.items[1].path, r.items[3].path},
                              r.receipts);
    // The enabling covers just the bundle that was disabled from the start: the detail goes by the
    // product it was made with, not by what the first action did.
    const std::vector<std::vector<FileOp>> expected = {FileActions::disableOps(active),
                                                       FileActions::enableOps(disabled), trashed};
    EXPECT_EQ(batches(), expected);
    // Three actions and their rescans leave both marks in place, even though one of the products
    // was sent to the Trash.
    EXPECT_EQ(store->marked().size(), 2u);
}

TEST_F(ProductDetailModelTest, ReleaseIsOfferedForAQuarantinedProductAndActsOnTheTickedMarkedFiles) {
    EXPECT_FALSE(loaded(product()).offersRelease());

    PluginProduct p = product();
    p.bundles[0].isQuarantined = true;  // the VST3
    ProductDetailModel& m = loaded(p);
    EXPECT_TRUE(m.offersRelease());
    EXPECT_TRUE(m.canReleaseQuarantine());
    // The AU and the VST2 stay ticked, so the action is refused for want of a marked file and not
    // for want of a tick.
    m.setBundleChecked(p.bundles[0].id(), false);
    EXPECT_FALSE(m.canReleaseQuarantine());  // the AU and the VST2 carry no mark
    m.setBundleChecked(p.bundles[0].id(), true);
    m.releaseQuarantine();
    settle();
    // All three bundles are ticked again, but the batch names the VST3 alone.
    EXPECT_EQ(batches(), std::vector<std::vector<FileOp>>{{FileOp::releaseQuarantine(p.bundles[0].url)}});
}

// The next selection replaces the detail: the search for the related files of the product no
// longer shown is told to stop, and the new detail searches at once.
TEST_F(ProductDetailModelTest, AReplacedDetailStopsItsSearch) {
    PluginProduct other = product();
    other.id = "acme.other";
    auto measure = [](const std::string&) -> std::int64_t { return 0; };
    recorder.linkGate.hold();
    // Built directly and not through make(), because the empty Links lets the detail use the
    // linker behind the Store's services, where the recorder counts calls and stops.
    models.push_back(std::make_unique<ProductDetailModel>(
        *store, product(), SidebarItem::all().bundleFilter(), ProductDetailModel::Links{}, measure));
    models.back()->load();
    // The search must have reached the held linker first; otherwise the detail could go before
    // there was anything to stop.
    ASSERT_TRUE(test::spinUntil([&] { return recorder.linkCalls == 1; }));
    models.clear();
    // The gate is still closed, so the worker can end only by being told to stop. The limit of ten
    // seconds turns a search that ignores this into a failed check instead of a hang.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    EXPECT_EQ(recorder.stoppedLinks, 1);

    // Opened before the second detail is made, so that its search can run to the end. Two calls
    // with one stop then show that only the replaced detail was cut short.
    recorder.linkGate.release();
    models.push_back(std::make_unique<ProductDetailModel>(*store, other, SidebarItem::all().bundleFilter(),
                                                          ProductDetailModel::Links{}, measure));
    models.back()->load();
    ASSERT_TRUE(test::spinUntil([&] { return !models.back()->loading(); }));
    EXPECT_EQ(recorder.linkCalls, 2);
    EXPECT_EQ(recorder.stoppedLinks, 1);
}

}  // namespace
}  // namespace sorvana
