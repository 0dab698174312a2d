find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
# Elsewhere than on a Mac, the file manager is asked over D-Bus to show a file.
if(NOT APPLE)
  find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
endif()
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)
# Project files: gzip and zip entries are inflated with zlib, their XML read by expat.
find_package(ZLIB REQUIRED)
find_package(EXPAT REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
