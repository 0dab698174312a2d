/*
 * Trashed items lie directly in the home's .Trash, with no record beside them, so the record
 * functions answer with nothing.
 */
#include "platform/TrashPlace.h"

#include "platform/SystemRoot.h"

namespace sorvana::platform::trash {

std::string itemsFolder() {
    return homeDirectory() + "/.Trash";
}

std::optional<std::string> recordOf(const std::string&) {
    return std::nullopt;
}

void dropRecord(const std::string&) {}

std::string recordText(const std::string&, std::chrono::system_clock::time_point) {
    return {};
}

}  // namespace sorvana::platform::trash
