#pragma once
// The three-language text helpers and the language choice. Every user-visible text is written
// where it is used, in Italian, English and German, and picked at run time.
#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::platform {
class Preferences;
}

namespace sorvana {

enum class AppLanguage { system, it, en, de };

namespace AppLanguages {
inline constexpr std::array<AppLanguage, 4> allCases = {AppLanguage::system, AppLanguage::it, AppLanguage::en,
                                                        AppLanguage::de};
std::string rawValue(AppLanguage language);
inline std::string id(AppLanguage language) {
    return rawValue(language);
}
std::optional<AppLanguage> fromRawValue(std::string_view raw);
std::string label(AppLanguage language);
}  // namespace AppLanguages

namespace L10n {

inline constexpr std::string_view defaultsKey = "SorvanaLanguage";
inline constexpr std::string_view appleLanguagesKey = "AppleLanguages";
inline constexpr std::array<std::string_view, 3> supported = {"it", "en", "de"};

// Where the choice is stored and where the preferred languages come from. The application uses
// the platform's; tests hand in their own. Call before the first text is produced.
struct Environment {
    std::shared_ptr<platform::Preferences> preferences;
    std::vector<std::string> (*preferredLanguages)() = nullptr;
};
void useEnvironment(Environment environment);

AppLanguage choice();
std::string resolve();
void set(AppLanguage language);

// "it", "en" or "de"; resolved once on first read, then changed only by set() or useLanguage().
std::string current();

// Makes `code` current for this process without storing anything (a one-run command-line choice).
void useLanguage(std::string_view code);

}  // namespace L10n

std::string tr(std::string_view it, std::string_view en, std::string_view de);

using Forms = std::pair<std::string_view, std::string_view>;  // singular, plural

// Whether `n` takes the singular in the current language. Italian, English and German agree: only
// one does ("0 file", "0 files", "0 Dateien").
bool takesSingular(long long n);

// The count and its noun, in the form the count asks for: "1 plugin", "12 plugins".
std::string trCount(long long n, Forms it, Forms en, Forms de);

// A whole sentence in the form the count asks for, "{n}" standing for the count:
// trPlural(n, {"{n} file collegato", "{n} file collegati"}, …).
std::string trPlural(long long n, Forms it, Forms en, Forms de);

// `pattern` with "{1}", "{2}", … replaced by the arguments, so that each language keeps its own
// word order around them. A placeholder without an argument stays as written.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

// The items as one list of the current language: "A", "A and B", "A, B and C" ("e", "und").
std::string joinList(const std::vector<std::string>& items);

// `value` rounded to `fractionDigits` decimals, trailing zeros dropped, without grouping, with the
// current language's decimal separator: 1.5 is "1.5" in English, "1,5" in Italian and German.
// The process locale plays no part.
std::string formatDecimal(double value, int fractionDigits);

}  // namespace sorvana
