#pragma once
// Installer receipts inside a Mac-shaped tree, and the stand-in for the package tool that reads
// them. The stand-in is a /bin/sh script written into the tree itself, so a tree keeps working
// after the binaries are rebuilt or moved.
//
// Layout (as on a Mac): ROOT/private/var/db/receipts/<id>.info holds "key: value" lines (version,
// location, install-time); <id>.files holds one path per line relative to the install location,
// parent folders included, exactly as `pkgutil --files` prints them. Forgotten receipts move to
// the hidden .forgotten folder beside them; nothing is deleted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::demo {

struct ReceiptRecipe {
    std::string id;  // package identifier, e.g. com.maker.pkg.product
    std::string version = "1.0.0";
    std::string location;                   // relative to the volume; empty for the volume itself
    std::vector<std::string> files;         // relative to volume + location; parent folders are added
    std::int64_t installTime = 1700000000;  // seconds since 1970
};

// The receipts folder of a tree.
std::string receiptsFolder(const std::string& root);

// Writes ROOT/usr/sbin/pkgutil (executable) and the receipts folder. Answers false when either
// cannot be written.
bool installPkgutilStandIn(const std::string& root);

// Writes (or replaces) the receipt of one package. Answers false for an identifier that cannot be
// a file name (empty, starting with a dot, holding a slash or a line break) or when writing fails.
bool writeReceipt(const std::string& root, const ReceiptRecipe& recipe);

// The --files listing of a receipt: the files normalised (no empty or "." pieces) with every
// parent folder listed once, before its first child, in the order the files are given.
std::vector<std::string> receiptListing(const std::vector<std::string>& files);

// The text of the stand-in script.
std::string_view pkgutilStandInScript();

}  // namespace sorvana::demo
