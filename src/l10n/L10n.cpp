/*
 * Keeps the process's current language and builds texts from it: picking one of three wordings,
 * choosing singular or plural, filling placeholders, joining lists and writing decimals. The first
 * text produced resolves the language from the stored choice, or from the preferred languages when
 * that choice is automatic, and caches it in g_current. Later reads cost one atomic load, until
 * set() or useLanguage() replaces the value. The environment behind the resolution has its own
 * mutex and must be installed before that first read, because replacing it does not clear the
 * cache.
 */
#include "l10n/L10n.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <mutex>

#include "platform/Preferences.h"

namespace sorvana {

namespace {

// The current language lives in one atomic byte: readers on any thread see the old or the new
// language, never a torn value.
enum : unsigned char { kUnset = 0, kIt = 1, kEn = 2, kDe = 3 };

std::atomic<unsigned char> g_current{kUnset};
std::mutex g_envMutex;
L10n::Environment g_env;

// Fills whichever parts are missing, so a caller may supply just one of them. The copy returned
// lets callers read preferences after the lock is released, and its shared pointer keeps the store
// alive if useEnvironment swaps it meanwhile.
L10n::Environment environment() {
    std::lock_guard lock(g_envMutex);
    if (!g_env.preferences) g_env.preferences = platform::applicationPreferences();
    if (!g_env.preferredLanguages) g_env.preferredLanguages = &platform::preferredLanguages;
    return g_env;
}

// Any other code, such as "fr", becomes English, so the result is never kUnset and storing it
// cannot trigger a new resolution.
unsigned char codeToByte(std::string_view code) {
    if (code == "it") return kIt;
    if (code == "de") return kDe;
    return kEn;
}

std::string byteToCode(unsigned char b) {
    switch (b) {
        case kIt:
            return "it";
        case kDe:
            return "de";
        default:
            return "en";
    }
}

unsigned char currentByte() {
    unsigned char b = g_current.load(std::memory_order_acquire);
    if (b != kUnset) return b;
    // First use: resolve once; a concurrent first reader that loses the race keeps the winner's value.
    unsigned char resolved = codeToByte(L10n::resolve());
    // The exchange succeeds only while the value is still unset. If set() or useLanguage() stored
    // German in the meantime, it fails, German stays, and the load below returns it.
    unsigned char expected = kUnset;
    g_current.compare_exchange_strong(expected, resolved, std::memory_order_acq_rel);
    return g_current.load(std::memory_order_acquire);
}

}  // namespace

namespace AppLanguages {

// These strings are what set() stores and fromRawValue reads back; changing one would make choices
// already saved fall back to automatic.
std::string rawValue(AppLanguage language) {
    switch (language) {
        case AppLanguage::system:
            return "system";
        case AppLanguage::it:
            return "it";
        case AppLanguage::en:
            return "en";
        case AppLanguage::de:
            return "de";
    }
    return "system";
}

std::optional<AppLanguage> fromRawValue(std::string_view raw) {
    for (AppLanguage l : allCases)
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

// Language names stay in their own language whatever is current; just the automatic entry is
// translated.
std::string label(AppLanguage language) {
    switch (language) {
        case AppLanguage::system:
            return tr("Automatica (come il Mac)", "Automatic (same as the Mac)", "Automatisch (wie der Mac)");
        case AppLanguage::it:
            return "Italiano";
        case AppLanguage::en:
            return "English";
        case AppLanguage::de:
            return "Deutsch";
    }
    return {};
}

}  // namespace AppLanguages

namespace L10n {

void useEnvironment(Environment env) {
    std::lock_guard lock(g_envMutex);
    g_env = std::move(env);
}

AppLanguage choice() {
    auto stored = environment().preferences->string(std::string(defaultsKey));
    if (!stored) return AppLanguage::system;
    return AppLanguages::fromRawValue(*stored).value_or(AppLanguage::system);
}

// An explicit choice wins. Otherwise the first preferred tag with a supported language decides:
// "fr-FR", "de-AT", "en-US" skips French and gives "de", since only the first two letters count,
// in lower case.
std::string resolve() {
    AppLanguage c = choice();
    if (c != AppLanguage::system) return AppLanguages::rawValue(c);
    for (const std::string& tag : environment().preferredLanguages()) {
        std::string prefix = tag.substr(0, 2);
        for (char& ch : prefix) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (std::string_view s : supported)
            if (prefix == s) return prefix;
    }
    return "en";
}

void set(AppLanguage language) {
    auto prefs = environment().preferences;
    // Stored before resolve() below, which reads the choice back through choice().
    prefs->setString(std::string(defaultsKey), AppLanguages::rawValue(language));
    // On the Mac this key overrides the system's language order for the application. An automatic
    // choice removes it before resolving, so an earlier fixed language does not linger as the
    // preferred one.
    if (language == AppLanguage::system)
        prefs->remove(std::string(appleLanguagesKey));
    else
        prefs->setStringList(std::string(appleLanguagesKey), {AppLanguages::rawValue(language)});
    g_current.store(codeToByte(resolve()), std::memory_order_release);
}

std::string current() {
    return byteToCode(currentByte());
}

void useLanguage(std::string_view code) {
    g_current.store(codeToByte(code), std::memory_order_release);
}

}  // namespace L10n

std::string tr(std::string_view it, std::string_view en, std::string_view de) {
    switch (currentByte()) {
        case kIt:
            return std::string(it);
        case kDe:
            return std::string(de);
        default:
            return std::string(en);
    }
}

namespace {

Forms formsOfCurrent(Forms it, Forms en, Forms de) {
    switch (currentByte()) {
        case kIt:
            return it;
        case kDe:
            return de;
        default:
            return en;
    }
}

}  // namespace

bool takesSingular(long long n) {
    return n == 1;
}

std::string trCount(long long n, Forms it, Forms en, Forms de) {
    const Forms pair = formsOfCurrent(it, en, de);
    std::string result = std::to_string(n);
    result += ' ';
    result += takesSingular(n) ? pair.first : pair.second;
    return result;
}

std::string trPlural(long long n, Forms it, Forms en, Forms de) {
    const Forms pair = formsOfCurrent(it, en, de);
    const std::string_view pattern = takesSingular(n) ? pair.first : pair.second;
    const std::string count = std::to_string(n);
    std::string result;
    std::size_t from = 0;
    // With n = 3, "{n} files" yields an empty piece, "3", then " files" after the loop. Other
    // placeholders such as "{1}" pass through for a later fill().
    for (std::size_t at = pattern.find("{n}"); at != std::string_view::npos; at = pattern.find("{n}", from)) {
        result.append(pattern.substr(from, at - from)).append(count);
        from = at + 3;
    }
    result.append(pattern.substr(from));
    return result;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    // One pass over the pattern, so that an argument holding "{2}" is never filled in again.
    std::string result;
    result.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '{') {
            std::size_t close = pattern.find('}', i + 1);
            std::size_t index = 0;
            // Without a closing brace the range is empty and parsing fails, as it does for "{}".
            const auto [end, error] =
                std::from_chars(pattern.data() + i + 1,
                                pattern.data() + (close == std::string_view::npos ? i + 1 : close), index);
            // The number must reach right up to the brace and name an existing argument: "{1x}",
            // "{0}" and "{3}" with two arguments all stay as text.
            if (close != std::string_view::npos && error == std::errc() && end == pattern.data() + close &&
                index >= 1 && index <= args.size()) {
                result += *(args.begin() + (index - 1));
                i = close + 1;
                continue;
            }
        }
        // Copies a single character, so scanning resumes just after a rejected brace: "{{1}" with
        // "x" gives "{x".
        result += pattern[i++];
    }
    return result;
}

std::string joinList(const std::vector<std::string>& items) {
    const std::string last = tr(" e ", " and ", " und ");
    std::string result;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // For three items, i = 1 gets a comma and i = 2 the final word; an empty list gives an
        // empty text.
        if (i > 0) result += i + 1 == items.size() ? last : std::string(", ");
        result += items[i];
    }
    return result;
}

std::string formatDecimal(double value, int fractionDigits) {
    // to_chars never looks at LC_NUMERIC, unlike printf, which a German process locale would
    // make print "1,5" in an English window.
    char buffer[400];  // room for the largest double in fixed notation
    // The clamp keeps the result within the buffer: 309 digits, a sign, a point and 17 decimals
    // make 328 characters.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                            std::clamp(fractionDigits, 0, 17));
    if (error != std::errc()) return {};
    std::string text(buffer, end);
    // Zeros are trimmed only when there is a point, so 120 with no decimals keeps its own. 2.50
    // becomes "2.5" and then "2,5" in Italian, while 3.00 loses the point too and needs no comma.
    if (std::size_t point = text.find('.'); point != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') {
            text.pop_back();
        } else if (currentByte() != kEn) {
            text[point] = ',';
        }
    }
    return text;
}

}  // namespace sorvana
