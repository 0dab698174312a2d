#pragma once
// The application's persistent preferences and the user's preferred languages, behind a small
// interface that tests replace.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvana::platform {

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    virtual std::optional<std::vector<std::string>> stringList(const std::string& key) const = 0;
    virtual bool contains(const std::string& key) const = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setStringList(const std::string& key, const std::vector<std::string>& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

// The application's own preferences (QSettings: native on a Mac, INI under the config folder
// elsewhere).
std::shared_ptr<Preferences> applicationPreferences();

// An in-memory store, for tests and for runs that must store nothing.
std::shared_ptr<Preferences> memoryPreferences();

// The user's ordered preferred language tags ("de-CH", "en-US", ...).
std::vector<std::string> preferredLanguages();

}  // namespace sorvana::platform
