#pragma once
// Services for a Store under test: the scan answers what the test sets, and the actions only
// record what they were asked and tell it as done. Nothing but the journal is written.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "state/Store.h"
#include "support/Gate.h"
#include "support/TempRoot.h"

namespace sorvana::test {

struct RecordingServices {
    std::mutex mutex;                          // guards bundles and batches
    std::vector<PluginBundle> bundles;         // what the scan finds
    std::vector<std::vector<FileOp>> batches;  // what the actions asked for, in order
    std::atomic<bool> unlocked{true};
    std::atomic<int> scans{0}, grants{0}, revokes{0}, linkCalls{0};
    std::atomic<int> projectScans{0};
    std::atomic<int> stoppedScans{0}, stoppedProjectScans{0};  // let go by their stop, not the gate
    Gate scanGate;    // the scan waits while held: a Store caught scanning
    Gate actionGate;  // every action's work waits while held: a Store caught working
    std::atomic<bool> throwInPerform{false};
    std::atomic<bool> journaled{false};  // moves and trashes are told as done, so the history keeps them
    // What the linker finds, asked on a worker thread; none: nothing (the disk is never read).
    std::function<LinkResult(const PluginProduct&)> links;
    // Whether a path is there; none: the disk answers.
    std::function<bool(const std::string&)> exists;
    std::shared_ptr<platform::Workspace> workspace;  // none: no DAW ever runs
    // What a project scan finds, asked on a worker thread; none: projects are not read at all.
    std::function<std::vector<projects::ProjectFile>()> projects;
    Gate projectGate;  // the project scan waits while held
    Gate linkGate;     // the search for related files waits while held
    std::atomic<int> stoppedLinks{0};

    StoreServices services(const TempRoot& tmp) {
        StoreServices s;
        s.scan = [this](platform::StopToken stop) {
            ++scans;
            if (!scanGate.pass(stop)) ++stoppedScans;
            std::lock_guard lock(mutex);
            return bundles;
        };
        s.isUnlocked = [this] { return unlocked.load(); };
        s.perform = [this](const std::vector<FileOp>& ops) {
            actionGate.pass();
            if (throwInPerform) throw std::runtime_error("disk gone");
            std::lock_guard lock(mutex);
            batches.push_back(ops);
            FileActions::BatchOutcome outcome;
            for (const FileOp& op : ops) {
                outcome.report.succeeded.push_back(op.label());
                if (journaled && (op.isMove() || op.kind == FileOp::Kind::trash))
                    outcome.entries.push_back(
                        {op, JournalEntry::Result::succeeded, op.isMove() ? op.to() : "/Trash/x"});
            }
            return outcome;
        };
        s.grant = [this] {
            actionGate.pass();
            ++grants;
            return OpReport({"granted"}, {}, {});
        };
        s.revoke = [this] {
            actionGate.pass();
            ++revokes;
            return OpReport({"revoked"}, {}, {});
        };
        if (exists) s.exists = exists;
        s.links = [this](const PluginProduct& p, const std::vector<PluginProduct>&,
                         platform::StopToken stop) {
            ++linkCalls;
            if (!linkGate.pass(stop)) {
                ++stoppedLinks;
                return LinkResult{};
            }
            return links ? links(p) : LinkResult{};
        };
        s.workspace = workspace;
        if (projects)
            s.scanProjects = [this](const std::vector<std::string>&, const StoreServices::ProjectProgress&,
                                    platform::StopToken stop) {
                ++projectScans;
                if (!projectGate.pass(stop)) ++stoppedProjectScans;
                projects::IndexResult result;
                result.projects = this->projects();
                return result;
            };
        const std::string journal = tmp.user("Library/Application Support/Sorvana/history.jsonl");
        s.journalFile = [journal] { return journal; };
        return s;
    }
};

}  // namespace sorvana::test
