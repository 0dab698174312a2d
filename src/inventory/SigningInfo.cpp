/*
 * Tells who signed a bundle, as a maker name without certificate prefix, parenthesised tail or
 * company form. The signature comes from the main executable or from the caller who has already
 * read it, and the detached signature file is tried only when neither gives one. The signature
 * bytes are then searched for the signer's certificate subject, whose summary is cleaned. A step
 * that finds nothing yields no value, which ends the search except where the detached file can
 * still be tried. The only shared state is a suffix table that does not change once built.
 */
#include "inventory/SigningInfo.h"

#include <algorithm>
#include <vector>

#include "inventory/MachO.h"
#include "platform/Bytes.h"
#include "platform/Cms.h"
#include "platform/FileSystem.h"
#include "platform/Plist.h"
#include "platform/Text.h"

namespace sorvana::SigningInfo {

// clang-format off
const std::array<std::string_view, 33> legalSuffixes = {
    " GmbH & Co. KG", " GmbH", " B.V.", " BV", ", Inc.", " Inc.", " Inc", ", LLC", " LLC", " Ltd.", " Ltd",
    " Limited", " Pty", " AB", " AG", " S.r.l.", " SRL", " S.A.S.", " SAS", " S.L.", " Oy", " ApS",
    " s.r.o.", " Corp.", " Corporation", " Co.", " KG", " UG", " SARL", " Sp. z o.o.", " OÜ", " AS", " A/S"};
// clang-format on

namespace {

constexpr std::uint32_t kEmbeddedSignature = 0xFADE0CC0;
constexpr std::uint32_t kBlobWrapper = 0xFADE0B01;
constexpr std::uint32_t kSignatureSlot = 0x10000;
// Bounds the length a detached file states about itself, before that many bytes are read.
constexpr std::size_t kMaxDetachedSignature = 16u << 20;

using Bytes = std::span<const std::uint8_t>;

using platform::bytes::be32;

// --- UTF-8 helpers: the suffix rule counts characters, not bytes ---------------------------------

using platform::text::characterCount;
using platform::text::lastCharactersStart;

bool isTrimmed(char32_t c) {
    return c == U',' || platform::text::isWhiteSpaceOrLineBreak(c);
}

// White space, line breaks and commas off both ends.
std::string trimmed(const std::string& s) {
    return std::string(platform::text::trimmed(s, &isTrimmed));
}

// --- clean ------------------------------------------------------------------------------------

struct Suffix {
    std::string lower;
    // Counted in characters because bytes differ: " OÜ" is 3 characters but 4 bytes in UTF-8.
    std::size_t characters;
};

// Built on the first call and constant afterwards. The initialisation of a local static is
// thread-safe, which matters because the scan reads bundles on several threads.
const std::vector<Suffix>& loweredSuffixes() {
    static const std::vector<Suffix> table = [] {
        std::vector<Suffix> out;
        for (std::string_view suffix : legalSuffixes) {
            out.push_back({platform::text::toLower(suffix), characterCount(suffix)});
        }
        return out;
    }();
    return table;
}

// Each prefix is tried once, in list order, so one uncovered by an earlier removal goes only if it
// comes later in the list.
void removePrefixes(std::string& s) {
    for (std::string_view prefix : identityPrefixes) {
        if (s.starts_with(prefix)) s.erase(0, prefix.size());
    }
}

// Cuts at the last " (", so "Acme (Europe) (AB12)" keeps "Acme (Europe)". A bracket with no space
// before it stays.
void removeParenthesisedTail(std::string& s) {
    if (!s.ends_with(')')) return;
    const std::size_t open = s.rfind(" (");
    if (open != std::string::npos) s.resize(open);
}

// Compares the tail of `s` lower-cased, character for character, with the lowered suffix.
bool removeSuffix(std::string& s, const Suffix& suffix) {
    if (s.empty()) return false;
    // A tail ending in a plain character lowers to one ending in that character lowered, so the
    // last byte settles most comparisons before anything is counted or lowered.
    if (const char last = s.back(); static_cast<unsigned char>(last) < 0x80) {
        const char lowered = last >= 'A' && last <= 'Z' ? char(last - 'A' + 'a') : last;
        if (lowered != suffix.lower.back()) return false;
    }
    // A name no longer than the suffix is kept, so removal always leaves at least one character.
    if (suffix.characters >= characterCount(s)) return false;
    const std::size_t start = lastCharactersStart(s, suffix.characters);
    if (platform::text::toLower(std::string_view(s).substr(start)) != suffix.lower) return false;
    s.resize(start);
    return true;
}

bool suffixPass(std::string& s) {
    bool changed = false;
    // The removal stands left of the || so that it still runs once `changed` is true.
    for (const Suffix& suffix : loweredSuffixes()) changed = removeSuffix(s, suffix) || changed;
    // Trimming can expose another suffix: "Acme Co., Ltd." becomes "Acme Co.," and then "Acme
    // Co.", which the next pass cuts to "Acme".
    s = trimmed(s);
    return changed;
}

// --- signature reading ------------------------------------------------------------------------

bool isPlainFileName(const std::string& name) {
    // Keeps the path built from Info.plist's executable name directly inside Contents/MacOS.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::optional<std::string> executableName(const std::string& bundlePath) {
    auto info = platform::readPlistDictionary(bundlePath + "/Contents/Info.plist");
    if (!info) return std::nullopt;
    auto found = info->find("CFBundleExecutable");
    if (found == info->end() || found->second.string() == nullptr) return std::nullopt;
    return *found->second.string();
}

std::optional<std::vector<std::uint8_t>> executableSignature(const std::string& bundlePath,
                                                             const std::optional<std::string>& name) {
    if (!name || !isPlainFileName(*name)) return std::nullopt;
    return MachO::codeSignature(bundlePath + "/Contents/MacOS/" + *name);
}

// The header comes first: a file that is no super-blob costs its first bytes, and one that is costs
// the length it states, not the size of the file.
std::optional<std::vector<std::uint8_t>> detachedSignature(const std::string& bundlePath) {
    const std::string path = bundlePath + "/Contents/_CodeSignature/CodeSignature";
    const auto head = platform::fs::readFile(path, 8);
    if (!head || head->size() < 8) return std::nullopt;
    const Bytes headBytes(reinterpret_cast<const std::uint8_t*>(head->data()), head->size());
    const std::uint32_t length = be32(headBytes, 4);
    if (be32(headBytes, 0) != kEmbeddedSignature || length < 12 || length > kMaxDetachedSignature)
        return std::nullopt;
    auto bytes = platform::fs::readFile(path, length);
    // A file shorter than its stated length is rejected whole.
    if (!bytes || bytes->size() != length) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

// The big-endian layout is a 12-byte header (magic, length, count), then 8-byte entries of slot
// type and offset. The first entry of the signature slot decides: if its wrapper is unusable,
// later entries are not tried.
std::optional<std::string> summaryFromSuperBlob(std::span<const std::uint8_t> superBlob) {
    if (superBlob.size() < 12 || be32(superBlob, 0) != kEmbeddedSignature) return std::nullopt;
    const std::uint32_t length = be32(superBlob, 4);
    if (length < 12 || length > superBlob.size()) return std::nullopt;
    const Bytes blob = superBlob.first(length);
    const std::uint64_t count = be32(blob, 8);
    // Dividing avoids overflow in count * 8 and keeps every entry read below inside the blob: a
    // length of 28 leaves room for (28 - 12) / 8 = 2 entries.
    if (count > (length - 12) / 8) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        if (be32(blob, 12 + i * 8) != kSignatureSlot) continue;
        const std::uint32_t offset = be32(blob, 16 + i * 8);
        // The offset is compared first because the unsigned length - offset would wrap around.
        if (offset > length || length - offset < 8 || be32(blob, offset) != kBlobWrapper) return std::nullopt;
        const std::uint32_t wrapperLength = be32(blob, offset + 4);
        // An ad-hoc signature carries an empty wrapper: there is no signer.
        if (wrapperLength <= 8 || wrapperLength > length - offset) return std::nullopt;
        return platform::cms::signerSubjectSummary(blob.subspan(offset + 8, wrapperLength - 8));
    }
    return std::nullopt;
}

// The bracketed tail goes before the suffixes, which match only at the very end: "Acme GmbH
// (AB12)" becomes "Acme GmbH", then "Acme".
std::string clean(std::string s) {
    removePrefixes(s);
    removeParenthesisedTail(s);
    // Ends because every repeated pass has shortened the name. The first pass always runs, so a
    // name without a suffix is trimmed too.
    while (suffixPass(s)) {
    }
    return s;
}

std::optional<std::string> organization(const std::string& bundlePath) {
    return organization(bundlePath, executableName(bundlePath));
}

std::optional<std::string> organization(const std::string& bundlePath,
                                        const std::optional<std::string>& executable) {
    return organizationFromSignature(bundlePath, executableSignature(bundlePath, executable));
}

// A signature passed in is final: if it names no signer, the detached file is not consulted.
std::optional<std::string> organizationFromSignature(
    const std::string& bundlePath, const std::optional<std::vector<std::uint8_t>>& signature) {
    const std::optional<std::vector<std::uint8_t>> detached =
        signature ? std::nullopt : detachedSignature(bundlePath);
    const std::optional<std::vector<std::uint8_t>>& blob = signature ? signature : detached;
    if (!blob) return std::nullopt;
    auto summary = summaryFromSuperBlob(*blob);
    if (!summary) return std::nullopt;
    std::string name = clean(std::move(*summary));
    // Cleaning can leave nothing, for instance of a name made only of commas, and that counts as
    // no signer.
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace sorvana::SigningInfo
