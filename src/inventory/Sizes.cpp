#include "inventory/Sizes.h"

#include "l10n/L10n.h"
#include "platform/FileSystem.h"

#include <cmath>

namespace sorvana {

std::int64_t allocatedSize(const std::string& path) { return platform::fs::allocatedSize(path); }

namespace {

// Fraction digits per unit, as the file style shows them: whole kilobytes, one decimal for
// megabytes, two from gigabytes up.
struct Unit {
    const char* name;
    int digits;
};
constexpr Unit kUnits[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};

}  // namespace

std::string formatBytes(std::int64_t n) {
    if (n < 0) return "\u2026";
    if (n == 0) return tr("Zero KB", "Zero KB", "Null KB");
    if (n < 1000) {
        std::string digits = std::to_string(n);
        if (n == 1) return tr("1 byte", "1 byte", "1 Byte");
        return digits + tr(" byte", " bytes", " Byte");
    }
    double value = double(n);
    std::size_t unit = 0;
    value /= 1000.0;
    // Step up while the rounded value would read 1000 or more in the current unit.
    while (unit + 1 < std::size(kUnits)) {
        double scale = std::pow(10.0, kUnits[unit].digits);
        if (std::round(value * scale) / scale < 1000.0) break;
        value /= 1000.0;
        ++unit;
    }
    return formatDecimal(value, kUnits[unit].digits) + " " + kUnits[unit].name;
}

}  // namespace sorvana
