#include "fileops/Journal.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <set>

#include "platform/AppendLog.h"
#include "platform/FileSystem.h"
#include "platform/Json5.h"
#include "platform/JsonWriter.h"
#include "platform/Text.h"
#include "related/Paths.h"

namespace sorvana {

bool JournalBatch::movedSomething() const {
    return std::any_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
        return (e.result == JournalEntry::Result::succeeded && !e.wentTo.empty()) || !e.attributes.empty();
    });
}

namespace Journal {
namespace {

constexpr std::size_t kMaxJournalBytes = 64u << 20;

bool isValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const platform::text::Utf8Char c = platform::text::decodeUtf8(s, i);
        if (c.length == 0) return false;
        i += c.length;
    }
    return true;
}

// A name on disk may be any bytes; JSON holds UTF-8 only.
void pathField(platform::JsonObjectWriter& w, const std::string& key, const std::string& value) {
    if (isValidUtf8(value))
        w.field(key, value);
    else
        w.field(key + "Hex", platform::text::hexOf(value));
}

std::optional<std::string> readPath(const platform::JsonValue& object, const std::string& key) {
    if (const platform::JsonValue* v = object.find(key); v && v->string()) return *v->string();
    if (const platform::JsonValue* v = object.find(key + "Hex"); v && v->string())
        return platform::text::bytesOfHex(*v->string());
    return std::nullopt;
}

std::optional<JournalEntry::Result> resultFrom(std::string_view name) {
    for (auto r : {JournalEntry::Result::succeeded, JournalEntry::Result::failed, JournalEntry::Result::kept})
        if (resultName(r) == name) return r;
    return std::nullopt;
}

std::optional<FileOp::Kind> kindFrom(std::string_view name) {
    for (auto k : {FileOp::Kind::move, FileOp::Kind::trash, FileOp::Kind::forgetReceipt,
                   FileOp::Kind::restartAURegistrar, FileOp::Kind::restore, FileOp::Kind::releaseQuarantine,
                   FileOp::Kind::restoreQuarantine})
        if (FileOp{k, {}, {}}.caseName() == name) return k;
    return std::nullopt;
}

std::optional<JournalEntry> decodeEntry(const platform::JsonValue& v) {
    if (!v.object()) return std::nullopt;
    const platform::JsonValue* op = v.find("op");
    const platform::JsonValue* result = v.find("result");
    if (!op || !op->string() || !result || !result->string()) return std::nullopt;
    std::optional<FileOp::Kind> kind = kindFrom(*op->string());
    std::optional<JournalEntry::Result> r = resultFrom(*result->string());
    if (!kind || !r) return std::nullopt;
    JournalEntry e;
    e.op.kind = *kind;
    e.result = *r;
    e.op.path = readPath(v, "path").value_or("");
    e.op.destination = readPath(v, "to").value_or("");
    e.wentTo = readPath(v, "wentTo").value_or("");
    if (const platform::JsonValue* list = v.find("attributes"); list && list->array()) {
        for (const platform::JsonValue& a : *list->array()) {
            std::optional<std::string> path = readPath(a, "path"), value = readPath(a, "value");
            if (!a.object() || !path || !value) return std::nullopt;
            e.attributes.push_back({std::move(*path), std::move(*value)});
        }
    }
    if (e.op.kind == FileOp::Kind::restoreQuarantine) e.op.attributes = e.attributes;
    return e;
}

}  // namespace

std::string resultName(JournalEntry::Result r) {
    switch (r) {
        case JournalEntry::Result::succeeded:
            return "succeeded";
        case JournalEntry::Result::failed:
            return "failed";
        case JournalEntry::Result::kept:
            return "kept";
    }
    return {};
}

std::string defaultFile() {
    return Paths::home() + "/Library/Application Support/Sorvana/history.jsonl";
}

std::string encode(const JournalBatch& batch) {
    std::string entries;
    for (const JournalEntry& e : batch.entries) {
        platform::JsonObjectWriter w;
        w.field("op", e.op.caseName());
        if (e.op.kind != FileOp::Kind::restartAURegistrar) pathField(w, "path", e.op.path);
        if (e.op.isMove()) pathField(w, "to", e.op.destination);
        w.field("result", resultName(e.result));
        if (!e.wentTo.empty()) pathField(w, "wentTo", e.wentTo);
        if (!e.attributes.empty()) {
            std::string list;
            for (const SavedAttribute& a : e.attributes) {
                platform::JsonObjectWriter one;
                pathField(one, "path", a.path);
                pathField(one, "value", a.value);
                list += (list.empty() ? "" : ",") + one.str();
            }
            w.rawField("attributes", "[" + list + "]");
        }
        entries += (entries.empty() ? "" : ",") + w.str();
    }
    platform::JsonObjectWriter w;
    w.field("id", batch.id).field("time", batch.time).field("undoes", batch.undoes);
    w.rawField("entries", "[" + entries + "]");
    return w.str();
}

std::optional<JournalBatch> decode(std::string_view line) {
    std::optional<platform::JsonValue> v = platform::parseJson5(line, 8);
    if (!v || !v->object()) return std::nullopt;
    const platform::JsonValue* id = v->find("id");
    const platform::JsonValue* time = v->find("time");
    const platform::JsonValue* entries = v->find("entries");
    if (!id || !id->string() || !time || !time->string() || !entries || !entries->array())
        return std::nullopt;
    JournalBatch batch;
    batch.id = *id->string();
    batch.time = *time->string();
    if (const platform::JsonValue* undoes = v->find("undoes"); undoes && undoes->string())
        batch.undoes = *undoes->string();
    for (const platform::JsonValue& e : *entries->array()) {
        std::optional<JournalEntry> entry = decodeEntry(e);
        if (!entry) return std::nullopt;
        batch.entries.push_back(std::move(*entry));
    }
    return batch;
}

Outcome<void> append(const std::string& file, const JournalBatch& batch) {
    return platform::appendDurably(file, encode(batch) + "\n");
}

std::vector<JournalBatch> read(const std::string& file) {
    std::vector<JournalBatch> batches;
    std::optional<std::string> text = platform::fs::readFile(file, kMaxJournalBytes);
    if (!text) return batches;
    for (std::string_view line : platform::text::splitNonEmpty(*text, '\n'))
        if (std::optional<JournalBatch> b = decode(line)) batches.push_back(std::move(*b));
    return batches;
}

std::optional<JournalBatch> lastUndoable(const std::vector<JournalBatch>& batches) {
    std::set<std::string> undone;
    for (const JournalBatch& b : batches)
        if (b.undoes) undone.insert(*b.undoes);
    for (auto it = batches.rbegin(); it != batches.rend(); ++it)
        if (!it->undoes && undone.count(it->id) == 0 && it->movedSomething()) return *it;
    return std::nullopt;
}

std::string now() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

}  // namespace Journal
}  // namespace sorvana
