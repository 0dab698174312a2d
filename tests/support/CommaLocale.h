#pragma once
// A process locale whose decimal separator is a comma, as a German or Italian user's Mac has, to
// show that numbers the application writes or reads do not follow it.
#include <string>

namespace sorvana::test {

// Switches the whole process (LC_ALL) to such a locale for the life of the object, then back.
// Not every machine has one installed (tools/install-deps generates de_DE.UTF-8 and it_IT.UTF-8):
// `name()` is empty when none could be set, and a test then skips.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string previous_;
    std::string name_;
};

}  // namespace sorvana::test
