#pragma once
// A temporary Mac-shaped system root for one test: ROOT/Users/tester is the home folder, and the
// platform layer is pointed at both for the life of the object.
#include <string>

namespace sorvana::test {

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& root() const { return root_; }
    const std::string& home() const { return home_; }
    // root + documented absolute path
    std::string sys(const std::string& documented) const { return root_ + documented; }
    // home + "/" + relative path
    std::string user(const std::string& relative) const { return home_ + "/" + relative; }

    // Small helpers for building trees by hand.
    void mkdirs(const std::string& path) const;
    void write(const std::string& path, const std::string& content) const;

private:
    std::string root_;
    std::string home_;
};

}  // namespace sorvana::test
