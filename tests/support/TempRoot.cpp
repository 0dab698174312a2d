/*
 * Creates a uniquely named scratch tree and points the platform layer at it, then undoes both in
 * reverse. Cleanup passes an error code to the file system calls instead of letting them throw
 * from the destructor.
 */
#include "support/TempRoot.h"

#include "platform/SystemRoot.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

namespace sorvana::test {

namespace stdfs = std::filesystem;

TempRoot::TempRoot() {
    std::string pattern = (stdfs::temp_directory_path() / "sorvana-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has filled in the X's in place; canonical then resolves symbolic links, such as /var
    // on macOS, in the folder's path.
    root_ = stdfs::canonical(pattern).string();
    home_ = root_ + "/Users/tester";
    stdfs::create_directories(home_);
    platform::configureRoot(root_, home_);
}

TempRoot::~TempRoot() {
    platform::configureRoot(std::nullopt, std::nullopt);
    std::error_code ec;
    // Restore permissions a test may have removed, then clean up the scratch tree.
    for (auto it = stdfs::recursive_directory_iterator(root_, stdfs::directory_options::skip_permission_denied, ec);
         it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before the iterator steps into the folder, so restored access counts. is_directory
        // follows links, so without the second test a link could change permissions outside the
        // tree.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    }
    stdfs::permissions(root_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    stdfs::remove_all(root_, ec);
}

void TempRoot::mkdirs(const std::string& path) const { stdfs::create_directories(path); }

void TempRoot::write(const std::string& path, const std::string& content) const {
    stdfs::create_directories(stdfs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace sorvana::test
