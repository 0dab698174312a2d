#pragma once
// The times of a struct stat, which macOS names st_*timespec and Linux st_*tim.
#include <sys/stat.h>

#include <ctime>

namespace sorvana::platform::fs {

inline const timespec& accessTime(const struct stat& st) {
#if defined(__APPLE__)
    return st.st_atimespec;
#else
    return st.st_atim;
#endif
}

inline const timespec& modificationTime(const struct stat& st) {
#if defined(__APPLE__)
    return st.st_mtimespec;
#else
    return st.st_mtim;
#endif
}

inline const timespec& changeTime(const struct stat& st) {
#if defined(__APPLE__)
    return st.st_ctimespec;
#else
    return st.st_ctim;
#endif
}

}  // namespace sorvana::platform::fs
