#pragma once
// Planned changes to the disk and the outcome of a batch of them. Every change the application
// makes is first planned as FileOps, then carried out by FileActions::perform.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "inventory/Model.h"
#include "platform/Identity.h"

namespace sorvana {

// An extended attribute's value on one item, as it was before it was taken away.
struct SavedAttribute {
    std::string path;
    std::string value;
    bool operator==(const SavedAttribute&) const = default;
};

struct FileOp {
    // The order is the hashing tag.
    // restore puts an item back where it was (undo); it moves like `move` and reads differently.
    // releaseQuarantine takes the download mark off a bundle and everything in it;
    // restoreQuarantine writes back the values a release took (undo);
    // restoreReceipt puts a forgotten receipt's kept files back into the receipts folder (undo).
    enum class Kind : std::uint8_t {
        move = 0,
        trash = 1,
        forgetReceipt = 2,
        restartAURegistrar = 3,
        restore = 4,
        releaseQuarantine = 5,
        restoreQuarantine = 6,
        restoreReceipt = 7
    };

    Kind kind = Kind::restartAURegistrar;
    std::string path;         // move, restore: from; trash, quarantine ops: the item; forgetReceipt,
                              // restoreReceipt: the receipt identifier
    std::string destination;  // move, restore: to; restoreReceipt: the folder its files were kept in;
                              // empty otherwise
    std::vector<SavedAttribute> attributes = {};  // restoreQuarantine: what to write back; empty otherwise
    // move, trash: the item as the scan saw it; anything else at the path by now is left alone.
    std::optional<platform::fs::ItemIdentity> seen = {};
    // restore: who owned the item before an administrator handed it to the user; put back with it.
    std::optional<platform::fs::ItemOwner> owner = {};
    // trash: the label names the item's folder too. Leftovers of one plug-in often share a name
    // ("Glacier Reverb" in Application Support, Caches, Presets...), which alone tells them apart.
    bool labelNamesFolder = false;

    static FileOp move(std::string from, std::string to);
    static FileOp trash(std::string path);
    static FileOp forgetReceipt(std::string id);
    static FileOp restartAURegistrar();
    static FileOp restore(std::string from, std::string to);
    static FileOp releaseQuarantine(std::string bundle);
    static FileOp restoreQuarantine(std::string bundle, std::vector<SavedAttribute> values);
    static FileOp restoreReceipt(std::string id, std::string keptIn);

    bool isMove() const { return kind == Kind::move || kind == Kind::restore; }

    const std::string& from() const { return path; }
    const std::string& to() const { return destination; }
    const std::string& receipt() const { return path; }

    // One line in the current language: "Disabled: X.vst3", "Moved to Trash: X.vst3", ...
    std::string label() const;
    // Whether the Audio Unit registry may see a difference afterwards.
    bool touchesAU() const;
    // "move", "trash", "forgetReceipt", "restartAURegistrar", "restore", "releaseQuarantine",
    // "restoreQuarantine", "restoreReceipt"
    std::string caseName() const;

    bool operator==(const FileOp&) const = default;
};

// 128 random bits: tells two reports or two list rows apart.
struct ReportId {
    std::array<std::uint64_t, 2> bits{};
    static ReportId random();
    std::string text() const;  // 8-4-4-4-12 hexadecimal digits
    bool operator==(const ReportId&) const = default;
};

struct OpFailure {
    ReportId id = ReportId::random();
    std::string label;
    std::string reason;  // already in the current language

    OpFailure() = default;
    OpFailure(std::string label_, std::string reason_)
        : label(std::move(label_)), reason(std::move(reason_)) {}
    bool operator==(const OpFailure&) const = default;
};

struct OpReport {
    ReportId id = ReportId::random();
    std::vector<std::string> succeeded;
    std::vector<OpFailure> failed;
    std::vector<std::string> notes;
    // The batch's operations as planned, so the window can tell a trash from a disable; empty for
    // a report that is not a batch's (an export, the access rule).
    std::vector<FileOp> planned = {};

    OpReport() = default;
    OpReport(std::vector<std::string> succeeded_, std::vector<OpFailure> failed_,
             std::vector<std::string> notes_)
        : succeeded(std::move(succeeded_)), failed(std::move(failed_)), notes(std::move(notes_)) {}
    bool isEmpty() const { return succeeded.empty() && failed.empty() && notes.empty(); }
    bool operator==(const OpReport&) const = default;
};

namespace FileActions {

// Pure planners: they look at nothing on disk. A bundle already in the asked state gives no op.
std::vector<FileOp> disableOps(const std::vector<PluginBundle>& bundles);
std::vector<FileOp> enableOps(const std::vector<PluginBundle>& bundles);
// One trash op per top-most standardised path (sorted), then one forgetReceipt per identifier.
std::vector<FileOp> trashOps(const std::vector<std::string>& paths,
                             const std::vector<std::string>& forgetReceipts);
// One release per quarantined bundle, in their order; the others give no op.
std::vector<FileOp> releaseQuarantineOps(const std::vector<PluginBundle>& bundles);
// Whether releasing these bundles (the ticked ones) has anything to do.
bool canReleaseQuarantine(const std::vector<PluginBundle>& bundles);

}  // namespace FileActions
}  // namespace sorvana

template <>
struct std::hash<sorvana::FileOp> {
    std::size_t operator()(const sorvana::FileOp& op) const noexcept;
};
