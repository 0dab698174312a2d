/*
 * Keeps string and string-list values under text keys, either in QSettings or in a map in memory,
 * and lists the system's interface languages. Both stores implement Preferences and leave through
 * factories as shared pointers to it, so callers cannot tell which one they hold. Each store
 * guards its values with a mutex of its own, held for a single call, so a read followed by a write
 * is not one atomic step. Writes to the settings store are synced before they return.
 */
#include "platform/Preferences.h"

#include <QLocale>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <variant>

namespace sorvana::platform {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& item : list) out.push_back(item.toStdString());
    return out;
}

// A QSettings object is not safe to share between threads, so every call goes through one lock.
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences() : settings_(makeSettings()) {}

    std::optional<std::string> string(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        QVariant value = settings_->value(qs(key));
        // A missing key yields an invalid QVariant, whose type is not QString either, so it needs
        // no separate check. Other types are refused rather than converted to text.
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString().toStdString();
    }

    std::optional<std::vector<std::string>> stringList(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        // Asked first because value() is invalid both for a missing key and for a stored empty
        // list; only the former means no value.
        if (!settings_->contains(qs(key))) return std::nullopt;
        QVariant value = settings_->value(qs(key));
        // An INI file cannot tell a one-item list from a string, nor an empty list from nothing.
        const int type = value.typeId();
        if (type == QMetaType::QStringList || type == QMetaType::QString || type == QMetaType::QVariantList)
            return toStrings(value.toStringList());
        if (!value.isValid()) return std::vector<std::string>{};
        return std::nullopt;
    }

    bool contains(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        return settings_->contains(qs(key));
    }

    void setString(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        settings_->setValue(qs(key), qs(value));
        settings_->sync();  // no event loop may run to write it later
    }

    void setStringList(const std::string& key, const std::vector<std::string>& value) override {
        QStringList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const std::string& item : value) list.append(qs(item));
        // Locked only now: converting the items touches no shared state.
        std::lock_guard lock(mutex_);
        settings_->setValue(qs(key), list);
        settings_->sync();
    }

    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        // QSettings also drops the keys below this one: removing "a" takes "a/b" with it.
        settings_->remove(qs(key));
        settings_->sync();
    }

private:
    static std::unique_ptr<QSettings> makeSettings() {
        // Read once, at construction. Unset and empty both select the native store; "/tmp/x"
        // selects "/tmp/x/Sorvana.ini".
        const char* dir = std::getenv("SORVANA_CONFIG_DIR");
        if (dir && *dir)
            return std::make_unique<QSettings>(QString::fromLocal8Bit(dir) + QStringLiteral("/Sorvana.ini"),
                                               QSettings::IniFormat);
        // QSettings leaves its fallbacks on, so a key absent from the user's settings may still be
        // answered from system-wide ones, which remove() does not touch.
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Sorvana"), QStringLiteral("Sorvana"));
    }

    // Mutable so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

class MemoryPreferences final : public Preferences {
public:
    std::optional<std::string> string(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        // The stored type decides: a list gives no value here, even one with a single item.
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
        return std::nullopt;
    }

    std::optional<std::vector<std::string>> stringList(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        if (const auto* list = std::get_if<std::vector<std::string>>(&it->second)) return *list;
        // std::get cannot throw here, as the variant has two alternatives and the list was ruled
        // out above. A third alternative would need its own case.
        return std::vector<std::string>{std::get<std::string>(it->second)};  // as the settings file reads it
    }

    bool contains(const std::string& key) const override {
        std::lock_guard lock(mutex_);
        return values_.count(key) != 0;
    }

    void setString(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        // Replaces whatever the key held, a list included.
        values_[key] = value;
    }

    void setStringList(const std::string& key, const std::vector<std::string>& value) override {
        std::lock_guard lock(mutex_);
        values_[key] = value;
    }

    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::variant<std::string, std::vector<std::string>>> values_;
};

}  // namespace

std::shared_ptr<Preferences> applicationPreferences() {
    // Every call builds a new object with its own QSettings and lock, so callers that should share
    // the lock must share the pointer.
    return std::make_shared<SettingsPreferences>();
}

std::shared_ptr<Preferences> memoryPreferences() {
    // Stores from separate calls share nothing, and the values go with the last pointer.
    return std::make_shared<MemoryPreferences>();
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    for (QString tag : QLocale::system().uiLanguages()) {
        // Done before the duplicate check, so that "de_CH" and "de-CH" count as one tag.
        tag.replace(QLatin1Char('_'), QLatin1Char('-'));
        std::string text = tag.toStdString();
        // "C" and "POSIX" name no language; callers then fall back to their default.
        if (text.empty() || text == "C" || text == "POSIX") continue;
        // A linear search keeps the order of preference: a repeated tag stays at its first, most
        // preferred place.
        if (std::find(languages.begin(), languages.end(), text) == languages.end())
            languages.push_back(std::move(text));
    }
    return languages;
}

}  // namespace sorvana::platform
