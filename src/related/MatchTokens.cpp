/*
 * Decides whether a file or folder name belongs to one plug-in product, to another installed
 * product, or to another program. Names are cut into words and folded into one text with word
 * bounds, and the product's bundles, makers and identifiers are folded into tokens that are looked
 * up in that text on those bounds. MatchTokens holds the tokens of one product; RivalTokens builds
 * the same for the rest of the inventory, subtracts what this product shares, and adds the
 * installed applications. The constructors do the gathering and the tests afterwards just read, so
 * a changed inventory needs new objects.
 */
#include "related/MatchTokens.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "inventory/Scanner.h"
#include "platform/Text.h"

namespace sorvana {
namespace {

// Token lengths count characters, not UTF-8 bytes: a folded name may keep letters of any script.
using platform::text::characterCount;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool containsAny(const MatchName& name, const std::vector<std::string>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const std::string& t) { return name.containsWords(t); });
}

// Compares the whole token: a maker called "Audio" is dropped, while "nordwaveaudio" stays.
bool isGenericVendorWord(std::string_view token) {
    const auto& words = MatchTokens::genericVendorWords;
    return std::find(words.begin(), words.end(), token) != words.end();
}

bool isGenericDomain(std::string_view piece) {
    const auto& words = Scanner::genericDomains;
    return std::find(words.begin(), words.end(), piece) != words.end();
}

// The set drops duplicates and sorts, so the vectors filled from it come out equal whatever order
// the bundles arrive in.
void addIfLongEnough(std::set<std::string>& into, std::string token, std::size_t minimum) {
    if (characterCount(token) >= minimum) into.insert(std::move(token));
}

// Empty pieces are dropped, so "a--b" gives "a" and "b". The last round may start exactly at the
// end of the text, where it adds nothing and ends the loop.
std::vector<std::string> splitAny(std::string_view text, std::string_view separators) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Gathers the spellings of the maker from the product and from its bundles. The generic test comes
// before the length test and sees one whole normalised name, and empty names fall to the minimum
// of three characters.
std::set<std::string> vendorTokens(const PluginProduct& product) {
    std::vector<std::string> names{product.vendor};
    for (const PluginBundle& b : product.bundles) {
        for (const auto* field : {&b.vendorAU, &b.vendorSigner, &b.vendorDomain}) {
            if (*field) names.push_back(**field);
        }
    }
    std::set<std::string> vendor;
    for (const std::string& name : names) {
        std::string token = normalizeToken(name);
        if (!isGenericVendorWord(token)) addIfLongEnough(vendor, std::move(token), 3);
    }
    return vendor;
}

// "Nordwave Sky-Verb" -> "SkyVerb": the words after the maker's usual first word.
std::string wordsAfterFirst(std::string_view rawName) {
    std::vector<std::string> words = splitAny(rawName, " _-");
    // A single word has nothing after the maker; the empty result then fails the caller's minimum
    // length.
    if (words.size() < 2) return {};
    std::string joined;
    for (std::size_t i = 1; i < words.size(); ++i) joined += words[i];
    return normalizeToken(joined);
}

// "com.Maker.Synth" gives "com.maker.". The closing dot keeps the prefix from fitting
// "com.makerother.synth". A generic second piece gives no prefix, because unrelated makers would
// share it.
std::optional<std::string> bundlePrefix(const std::string& bundleID) {
    std::vector<std::string> parts = splitAny(platform::text::toLower(bundleID), ".");
    if (parts.size() < 3 || isGenericDomain(parts[1])) return std::nullopt;
    return parts[0] + "." + parts[1] + ".";
}

// With the short maker "oak", "Oak Presets" names the maker and "Old Oak" does not.
bool namesMaker(const std::vector<std::string>& vendor, const MatchName& name) {
    return std::any_of(vendor.begin(), vendor.end(), [&](const std::string& v) {
        // Short maker names would turn up as unrelated words, so they must open the name.
        return characterCount(v) >= 5 ? name.containsWords(v) : name.startsWithWords(v);
    });
}

// Works on the raw name, since the prefixes contain dots that mark their pieces. The prefixes are
// already lower case, so lowering the name is enough to ignore case.
bool hasPrefix(const std::vector<std::string>& prefixes, std::string_view rawName) {
    if (prefixes.empty()) return false;
    const std::string lowered = platform::text::toLower(rawName);
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& p) { return startsWith(lowered, p); });
}

// A letter outside ASCII is "other" and takes no part in the capital rules: "caféBar" stays one
// word because the capital follows an "other" and not a "lower".
enum class CharKind { separator, lower, upper, digit, other };

CharKind kindOf(char32_t c, std::string_view bytes) {
    if (c < 0x80) {
        if (c >= 'a' && c <= 'z') return CharKind::lower;
        if (c >= 'A' && c <= 'Z') return CharKind::upper;
        if (c >= '0' && c <= '9') return CharKind::digit;
        return CharKind::separator;
    }
    return platform::text::keepAlphanumerics(bytes).empty() ? CharKind::separator : CharKind::other;
}

// "Klangwerk Tape-Echo2" -> {"Klangwerk", "Tape", "Echo", "2"}; "EQPresets" -> {"EQ", "Presets"}.
std::vector<std::string> wordsOf(std::string_view raw) {
    std::vector<std::string> words;
    std::string word;
    // The kinds of the last character and of the one before it. Two are needed to tell a run of
    // capitals ("EQPresets") from an ordinary capitalised word ("Presets").
    CharKind prev = CharKind::separator, before = CharKind::separator;
    // The clear after the move gives the moved-from string a known empty state before more is
    // appended.
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t pos = 0; pos < raw.size();) {
        const platform::text::Utf8Char ch = platform::text::decodeUtf8(raw, pos);
        // A byte that does not decode has length 0; stepping over one byte keeps the loop moving,
        // and the byte then counts as a separator.
        const std::size_t length = ch.length == 0 ? 1 : ch.length;
        const std::string_view bytes = raw.substr(pos, length);
        pos += length;
        const CharKind kind = ch.length == 0 ? CharKind::separator : kindOf(ch.value, bytes);
        if (kind == CharKind::separator) {
            flush();
            before = prev = CharKind::separator;
            continue;
        }
        if (!word.empty()) {
            // Digits split on both sides: "Echo2" and "2Echo" both fall into two words.
            if ((prev == CharKind::digit) != (kind == CharKind::digit) ||
                (prev == CharKind::lower && kind == CharKind::upper)) {
                flush();
            } else if (prev == CharKind::upper && before == CharKind::upper && kind == CharKind::lower) {
                // "EQPresets": the last capital opens the next word.
                const char opener = word.back();
                // A capital is plain ASCII here, so removing one byte removes the whole character.
                word.pop_back();
                flush();
                word.push_back(opener);
            }
        }
        word.append(bytes);
        before = prev;
        prev = kind;
    }
    flush();
    return words;
}

// Entries are single normalised words as wordsOf cuts them: "Time Machine" is tested as "time" and
// "machine", not as one entry. The search is linear, so the order of the list does not matter.
constexpr std::string_view kCommonWords[] = {
    "air",        "amp",       "analog",   "audio",      "backup", "bass",    "beat",   "beats",
    "bells",      "bloom",     "channel",  "choir",      "chorus", "clean",   "color",  "comp",
    "compressor", "crush",     "delay",    "distortion", "drive",  "drum",    "drums",  "dynamics",
    "echo",       "eq",        "filter",   "flanger",    "gate",   "glue",    "grain",  "hall",
    "keys",       "limiter",   "live",     "loop",       "loops",  "machine", "master", "memo",
    "memos",      "mix",       "mixer",    "mono",       "music",  "noise",   "organ",  "pad",
    "phaser",     "piano",     "pitch",    "plate",      "player", "preamp",  "pro",    "pulse",
    "punch",      "record",    "recorder", "recording",  "reverb", "room",    "sample", "sampler",
    "samples",    "saturator", "shift",    "shimmer",    "sound",  "space",   "spring", "stage",
    "stereo",     "strings",   "studio",   "synth",      "tape",   "time",    "tone",   "transfer",
    "transfers",  "tube",      "tune",     "tuner",      "verb",   "vintage", "vocal",  "vocals",
    "voice",      "vox",       "warm",     "wash",       "wave",
};

// Five characters or fewer name too many things to be proof on their own.
constexpr std::size_t kShortName = 5;

// "Tape Echo 2" is weak because its words are common or digits; "Klang Echo" is not, since "klang"
// is missing from the list and the whole name is longer than five characters. A name without words
// is not called weak.
bool isWeakName(std::string_view rawName) {
    const std::vector<std::string> words = wordsOf(rawName);
    if (words.empty()) return false;
    if (characterCount(normalizeToken(rawName)) <= kShortName) return true;
    return std::all_of(words.begin(), words.end(), [](const std::string& w) {
        const std::string n = normalizeToken(w);
        return n.empty() || isCommonWord(n) ||
               std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

}  // namespace

bool isCommonWord(std::string_view normalizedWord) {
    return std::find(std::begin(kCommonWords), std::end(kCommonWords), normalizedWord) !=
           std::end(kCommonWords);
}

// The pieces are views into the lowered string, which has to live until the last comparison.
// "com.maker.thing" passes; "1.2.3" fails because "1" is no top-level domain, and a space anywhere
// rules the name out.
bool isReverseDNSName(std::string_view rawName) {
    const std::string lowered = platform::text::toLower(rawName);
    const std::vector<std::string_view> parts = platform::text::splitNonEmpty(lowered, '.');
    if (parts.size() < 3 || lowered.find(' ') != std::string::npos) return false;
    const auto& tlds = Scanner::topLevelDomains;
    return std::find(tlds.begin(), tlds.end(), parts[0]) != tlds.end();
}

// "Tape-Echo2" becomes the text "tapeecho2" with the bounds 0, 4, 8 and 9.
MatchName::MatchName(std::string_view rawName) : raw(rawName) {
    for (const std::string& word : wordsOf(rawName)) {
        const std::string n = normalizeToken(word);
        if (n.empty()) continue;
        // The end of one word is also the start of the next and is stored once. The offsets
        // therefore rise strictly, which the binary searches rely on.
        if (bounds.empty() || bounds.back() != text.size()) bounds.push_back(text.size());
        text += n;
        bounds.push_back(text.size());
    }
}

// A token may span several words: "tapeecho" is found in "Tape Echo 2" because its inner bounds
// are not looked at.
bool MatchName::containsWords(std::string_view token) const {
    if (token.empty()) return false;
    auto onBound = [&](std::size_t at) { return std::binary_search(bounds.begin(), bounds.end(), at); };
    // The search resumes one byte further on, so a hit inside a word does not hide a later good
    // one: in "Metape Tape" the first "tape" starts at 2, off a bound, and the second runs from 6
    // to 10.
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1))
        if (onBound(at) && onBound(at + token.size())) return true;
    return false;
}

// Offset 0 is a bound in a text that is not empty, so the end alone needs checking.
bool MatchName::startsWithWords(std::string_view token) const {
    return !token.empty() && startsWith(text, token) &&
           std::binary_search(bounds.begin(), bounds.end(), token.size());
}

// For the maker "Nordwave" and a bundle "Nordwave SkyVerb", the strong token is "nordwaveskyverb"
// and the partial one "skyverb". Strong tokens are whole bundle names; partial ones lack the maker
// and need its context to count.
MatchTokens::MatchTokens(const PluginProduct& product) {
    std::set<std::string> vendorSet = vendorTokens(product);
    std::set<std::string> strongSet, partialSet, prefixSet;
    for (const PluginBundle& b : product.bundles) {
        const std::string n = normalizeToken(b.name);
        addIfLongEnough(strongSet, n, 4);
        for (const std::string& v : vendorSet) {
            // A bundle named exactly like its maker leaves an empty rest, which the minimum of
            // four drops.
            if (startsWith(n, v)) addIfLongEnough(partialSet, n.substr(v.size()), 4);
        }
        // Covers a maker whose full token does not open the name, as "nordwaveaudio" does not open
        // "nordwaveskyverb". It also drops a first word that is no maker, so "Tape Echo" yields
        // "echo"; matchesProduct therefore asks more of a partial token.
        addIfLongEnough(partialSet, wordsAfterFirst(b.name), 4);
        if (b.auName) addIfLongEnough(partialSet, normalizeToken(*b.auName), 4);
        if (b.bundleID) {
            if (auto prefix = bundlePrefix(*b.bundleID)) prefixSet.insert(std::move(*prefix));
        }
    }
    // A token found in both sets stays strong alone, so the two lists do not overlap.
    for (const std::string& s : strongSet) partialSet.erase(s);
    strong.assign(strongSet.begin(), strongSet.end());
    partial.assign(partialSet.begin(), partialSet.end());
    vendor.assign(vendorSet.begin(), vendorSet.end());
    bundlePrefixes.assign(prefixSet.begin(), prefixSet.end());
    // One distinctive bundle name is enough to make the product's name not weak. The emptiness
    // test is needed because all_of is true for an empty list.
    weakName =
        !product.bundles.empty() && std::all_of(product.bundles.begin(), product.bundles.end(),
                                                [](const PluginBundle& b) { return isWeakName(b.name); });
}

bool MatchTokens::matchesVendor(const MatchName& name) const {
    return namesMaker(vendor, name);
}

bool MatchTokens::matchesPrefix(std::string_view rawName) const {
    return hasPrefix(bundlePrefixes, rawName);
}

// With the strong token "nordwaveskyverb" and the partial one "skyverb", "Nordwave SkyVerb
// Presets" matches anywhere, but "SkyVerb Presets" matches only with vendorContext, as it does not
// name the maker itself.
bool MatchTokens::matchesProduct(const MatchName& name, bool vendorContext) const {
    if (containsAny(name, strong)) return true;
    if (!vendorContext && !matchesVendor(name)) return false;
    return containsAny(name, partial);
}

bool MatchTokens::containsProductWord(const MatchName& name) const {
    return containsAny(name, strong) || containsAny(name, partial);
}

namespace {

// The last argument is the length to beat and comes back unchanged when nothing longer is found,
// so a second list can continue from the first one's result.
std::size_t longestContained(const MatchName& name, const std::vector<std::string>& tokens,
                             std::size_t longest) {
    for (const std::string& t : tokens)
        if (t.size() > longest && name.containsWords(t)) longest = t.size();
    return longest;
}

template <typename T>
bool has(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// "com.Maker.Synth.vst3" -> "com.maker.synth": preference files and caches are named after it.
std::optional<std::string> identifierStem(const PluginBundle& b) {
    if (!b.bundleID) return std::nullopt;
    std::string id = platform::text::toLower(*b.bundleID);
    const std::size_t dot = id.rfind('.');
    // The last piece goes only when it names a plug-in format; otherwise it is part of the
    // product's identifier and stays.
    if (dot != std::string::npos && PluginFormats::from(std::string_view(id).substr(dot + 1))) id.resize(dot);
    // Two pieces are only a maker's domain, which the prefixes already cover.
    if (std::count(id.begin(), id.end(), '.') < 2) return std::nullopt;
    return id;
}

// A stem has to end where the name ends or at a dot: "com.maker.synth" fits
// "com.maker.synth.plist" but not "com.maker.synth2.plist". Without a fit the result is 0.
std::size_t longestStem(std::string_view lowered, const std::vector<std::string>& stems) {
    std::size_t longest = 0;
    for (const std::string& stem : stems)
        if (stem.size() > longest && startsWith(lowered, stem) &&
            (lowered.size() == stem.size() || lowered[stem.size()] == '.'))
            longest = stem.size();
    return longest;
}

bool endsWithApp(std::string_view rawName) {
    const std::string lowered = platform::text::asciiLowered(rawName);
    return lowered.size() > 4 && lowered.compare(lowered.size() - 4, 4, ".app") == 0;
}

}  // namespace

// This product's tokens and identifiers are gathered first, because the loops below leave out what
// the others share with it. Without that, a second product by the same maker would turn the maker
// into a rival.
RivalTokens::RivalTokens(const PluginProduct& product, const std::vector<PluginProduct>& inventory,
                         const std::vector<InstalledApp>& apps) {
    const MatchTokens mine(product);
    std::set<std::string> strongSet, vendorSet, prefixSet, idSet, ownIdSet, appSet, ownAppSet;
    for (const PluginBundle& b : product.bundles)
        if (auto stem = identifierStem(b)) ownIdSet.insert(std::move(*stem));
    for (const PluginProduct& other : inventory) {
        if (other.id == product.id) continue;
        for (const PluginBundle& b : other.bundles)
            if (auto stem = identifierStem(b); stem && ownIdSet.count(*stem) == 0)
                idSet.insert(std::move(*stem));
        MatchTokens theirs(other);
        for (std::string& t : theirs.strong)
            if (!has(mine.strong, t)) strongSet.insert(std::move(t));
        for (std::string& v : theirs.vendor)
            if (!has(mine.vendor, v)) vendorSet.insert(std::move(v));
        for (std::string& p : theirs.bundlePrefixes)
            if (!has(mine.bundlePrefixes, p)) prefixSet.insert(std::move(p));
    }
    for (const InstalledApp& app : apps) {
        if (app.bundleID) {
            std::string id = platform::text::toLower(*app.bundleID);
            // Asks for the same three pieces as identifierStem, so a bare maker's domain does not
            // become an identifier.
            if (std::count(id.begin(), id.end(), '.') >= 2 && ownIdSet.count(id) == 0)
                idSet.insert(std::move(id));
        }
        // The maker's own program (a standalone, an engine) shares the maker's words.
        const bool makers =
            (app.bundleID && mine.matchesPrefix(*app.bundleID)) || mine.matchesVendor(app.name);
        // A maker's own hub named after the maker keeps the maker's folders its own anyway.
        for (const std::string* name : {&app.name, app.displayName ? &*app.displayName : nullptr}) {
            // An application without a display name yields a null entry here.
            if (!name) continue;
            std::string token = normalizeToken(*name);
            if (characterCount(token) >= 4 && !has(mine.vendor, token))
                (makers ? ownAppSet : appSet).insert(std::move(token));
        }
    }
    strong.assign(strongSet.begin(), strongSet.end());
    vendor.assign(vendorSet.begin(), vendorSet.end());
    bundlePrefixes.assign(prefixSet.begin(), prefixSet.end());
    identifiers.assign(idSet.begin(), idSet.end());
    ownIdentifiers.assign(ownIdSet.begin(), ownIdSet.end());
    applications.assign(appSet.begin(), appSet.end());
    makersApplications.assign(ownAppSet.begin(), ownAppSet.end());
}

// The tests run from identifiers and makers to product and application names, and the first that
// speaks for somebody else decides. Where nothing does, the name is left unclaimed, which alone
// does not make it this product's.
bool RivalTokens::claims(const MatchName& name, const MatchTokens& mine, bool inMakersFolder) const {
    const std::string lowered = platform::text::toLower(name.raw);
    const std::size_t ownStem = longestStem(lowered, ownIdentifiers);
    // A reverse-DNS name is its identifier's owner's: ours only with our own prefix or identifier.
    if (isReverseDNSName(name.raw) && !mine.matchesPrefix(name.raw) && ownStem == 0) return true;
    if (!mine.matchesVendor(name) && !mine.matchesPrefix(name.raw) &&
        (hasPrefix(bundlePrefixes, name.raw) || namesMaker(vendor, name)))
        return true;
    // With our "com.maker.synth" (15) and another's "com.maker.synth.pro" (19), the name
    // "com.maker.synth.pro.plist" goes to the longer one. Equal lengths leave it unclaimed here.
    if (!identifiers.empty() && longestStem(lowered, identifiers) > ownStem) return true;
    // Byte lengths compare fairly here: both sides are tokens contained in the same name.
    const std::size_t ours = longestContained(name, mine.partial, longestContained(name, mine.strong, 0));
    // If ours is "reverb" (6) and another product's strong token is "reverbpro" (9), "Reverb Pro
    // Presets" is claimed. A tie is not.
    if (longestContained(name, strong, ours) > ours) return true;
    // A program still installed keeps what is named after it; the program itself is judged apart.
    const bool carriesOurs =
        inMakersFolder || mine.matchesVendor(name) || mine.matchesPrefix(name.raw) || ownStem > 0;
    // Without a token of ours in the name, every application name would pass the length test
    // below, so the question ends here.
    if (endsWithApp(name.raw) || ours == 0) return false;
    auto named = [&](const std::vector<std::string>& apps) {
        return std::any_of(apps.begin(), apps.end(), [&](const std::string& app) {
            // A tie goes to the application, unlike the product test above, where the rival's
            // token has to be longer.
            return app.size() >= ours && name.containsWords(app);
        });
    };
    // The maker's own program is explained by the maker's words as well as the plug-in is.
    if (ownStem == 0 && named(makersApplications)) return true;
    return !carriesOurs && named(applications);
}

}  // namespace sorvana
