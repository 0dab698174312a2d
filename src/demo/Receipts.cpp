/*
 * Writes package receipts as pairs of plain text files and carries the shell script that later
 * answers questions about them. The two halves meet only on disk: the script works out the tree's
 * root from its own location and reads the receipts back, so file names, the "key: " spelling and
 * the one-path-per-line form must change on both sides together. The path helpers bring locations
 * and file lists into the slash-free form the script compares. File-system errors come back as
 * false. Installing the script and writing receipts each create the receipts folder, so either may
 * come first.
 */
#include "demo/Receipts.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace sorvana::demo {

namespace stdfs = std::filesystem;

namespace {

// POSIX sh with awk and grep only: it must run under macOS's /bin/sh as well as Debian's dash.
// Identifiers and paths are compared as plain strings (case patterns with quoted words, grep -F),
// never as regular expressions, and no value is ever re-read by the shell.
constexpr std::string_view kScript = R"SH(#!/bin/sh
# Stand-in for /usr/sbin/pkgutil inside a Mac-shaped tree written by sorvana-demo.
# Receipts live in ROOT/private/var/db/receipts: <id>.info ("key: value" lines) and <id>.files
# (one path per line, relative to the install location). The tree's root folder is the volume,
# so every path this tool prints or takes is a real path on this machine.
# Commands: --pkgs, --pkg-info ID, --files ID, --file-info PATH, --forget ID.

LC_ALL=C
export LC_ALL

# Lexical clean-up of an absolute path: empty and "." pieces go, ".." takes back one piece.
normalize() {
    NORMALIZE_PATH=$1 awk 'BEGIN {
        n = split(ENVIRON["NORMALIZE_PATH"], piece, "/")
        depth = 0
        for (i = 1; i <= n; i++) {
            if (piece[i] == "" || piece[i] == ".") continue
            if (piece[i] == "..") { if (depth > 0) depth--; continue }
            kept[++depth] = piece[i]
        }
        out = ""
        for (i = 1; i <= depth; i++) out = out "/" kept[i]
        printf "%s\n", (out == "" ? "/" : out)
    }'
}

case $0 in
    /*) self=$0 ;;
    *) self=$(pwd)/$0 ;;
esac
case $self in
    *//* | */./* | */../* | */. | */..) self=$(normalize "$self") ;;
esac
case $self in
    */usr/sbin/pkgutil) ROOT=${self%/usr/sbin/pkgutil} ;;
    *) ROOT=$(cd "${self%/*}/../.." && pwd) || exit 1 ;;
esac
[ "$ROOT" = / ] && ROOT=
# The same folder with every link resolved, so that both spellings of a path are understood.
PROOT=$(cd -P "$ROOT/" 2>/dev/null && pwd -P) || PROOT=$ROOT
[ "$PROOT" = / ] && PROOT=
VOLUME=$ROOT/
RECEIPTS=$ROOT/private/var/db/receipts

usage() {
    printf '%s\n' "usage: pkgutil [--pkgs | --pkg-info ID | --files ID | --file-info PATH | --forget ID]" >&2
    exit 1
}

no_receipt() {
    printf "No receipt for '%s' found at '%s'.\n" "$1" "$VOLUME" >&2
    exit 1
}

# An identifier names a receipt only as an exact file name in the receipts folder.
known() {
    case $1 in '' | .* | */*) return 1 ;; esac
    [ -f "$RECEIPTS/$1.info" ]
}

# value KEY FILE: sets val to the rest of the first "KEY: " line (empty when there is none).
value() {
    val=
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            "$1: "*) val=${line#"$1: "}; return 0 ;;
            "$1:") return 0 ;;
        esac
    done < "$2"
}

# location FILE: sets loc to the receipt's install location without leading or trailing slashes.
location() {
    value location "$1"
    loc=$val
    while :; do
        case $loc in
            /*) loc=${loc#/} ;;
            */) loc=${loc%/} ;;
            *) break ;;
        esac
    done
}

# relative PATH: sets rel to PATH relative to the tree's root; fails for a path outside it.
relative() {
    for base in "$ROOT" "$PROOT"; do
        if [ "$1" = "$base" ] || [ "$1" = "$base/" ]; then
            rel=
            return 0
        fi
        case $1 in "$base"/*) rel=${1#"$base"/}; return 0 ;; esac
    done
    return 1
}

list_pkgs() {
    for info in "$RECEIPTS"/*.info; do
        [ -f "$info" ] || continue
        id=${info##*/}
        printf '%s\n' "${id%.info}"
    done | sort
}

pkg_info() {
    known "$1" || no_receipt "$1"
    info=$RECEIPTS/$1.info
    printf 'package-id: %s\n' "$1"
    value version "$info"
    printf 'version: %s\n' "$val"
    printf 'volume: %s\n' "$VOLUME"
    location "$info"
    printf 'location: %s\n' "$loc"
    value install-time "$info"
    printf 'install-time: %s\n' "$val"
}

list_files() {
    known "$1" || no_receipt "$1"
    if [ -f "$RECEIPTS/$1.files" ]; then
        cat "$RECEIPTS/$1.files" || exit 1
    fi
}

owner_stanza() {
    printf '\npkgid: %s\n' "$1"
    value version "$2"
    printf 'pkg-version: %s\n' "$val"
    value install-time "$2"
    printf 'install-time: %s\n' "$val"
    if [ -d "$3" ] && [ ! -L "$3" ]; then
        printf 'uid: 0\ngid: 80\nmode: 40755\n'
    elif [ -x "$3" ]; then
        printf 'uid: 0\ngid: 0\nmode: 100755\n'
    else
        printf 'uid: 0\ngid: 0\nmode: 100644\n'
    fi
}

# An unowned path still answers volume and path, with no package stanza, and succeeds.
file_info() {
    printf 'volume: %s\n' "$VOLUME"
    printf 'path: %s\n' "$1"
    case $1 in
        /*) target=$1 ;;
        *) target=$(pwd)/$1 ;;
    esac
    target=$(normalize "$target")
    relative "$target" || return 0
    [ -n "$rel" ] || return 0
    for info in "$RECEIPTS"/*.info; do
        [ -f "$info" ] || continue
        id=${info##*/}
        id=${id%.info}
        location "$info"
        if [ -z "$loc" ]; then
            inner=$rel
        else
            case $rel in
                "$loc"/*) inner=${rel#"$loc"/} ;;
                *) continue ;;
            esac
        fi
        [ -f "$RECEIPTS/$id.files" ] || continue
        grep -Fxq -e "$inner" "$RECEIPTS/$id.files" || continue
        owner_stanza "$id" "$info" "$target"
    done
}

# Forgetting moves the receipt aside; the stand-in never deletes anything either.
forget() {
    known "$1" || no_receipt "$1"
    attic=$RECEIPTS/.forgotten
    mkdir -p "$attic" || exit 1
    for kind in info files; do
        from=$RECEIPTS/$1.$kind
        [ -e "$from" ] || continue
        destination=$attic/$1.$kind
        n=1
        while [ -e "$destination" ]; do
            destination=$attic/$1.$kind.$n
            n=$((n + 1))
        done
        mv "$from" "$destination" || exit 1
    done
    printf "Forgot package '%s' on '%s'.\n" "$1" "$VOLUME"
}

[ $# -ge 1 ] || usage
case $1 in
    --pkgs | --packages) list_pkgs ;;
    --pkg-info) [ $# -ge 2 ] || usage; pkg_info "$2" ;;
    --files) [ $# -ge 2 ] || usage; list_files "$2" ;;
    --file-info) [ $# -ge 2 ] || usage; file_info "$2" ;;
    --forget) [ $# -ge 2 ] || usage; forget "$2" ;;
    *) usage ;;
esac
)SH";

// Cuts at each slash and drops empty and "." pieces, so leading, doubled and trailing slashes
// vanish: "/Library//Audio/./X/" gives Library, Audio, X. An empty path gives no pieces.
std::vector<std::string> piecesOf(const std::string& path) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The test allows start to equal the size, which lets a path ending in a slash yield one last
    // empty piece that is then dropped. After the last piece start is size + 1, and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(start, end - start);
        if (!piece.empty() && piece != ".") pieces.push_back(std::move(piece));
        start = end + 1;
    }
    return pieces;
}

// Puts a slash only between pieces, so the result has none at either end. No pieces give an empty
// string, which the script reads as the volume itself.
std::string joinPieces(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const std::string& piece : pieces) {
        if (!joined.empty()) joined += '/';
        joined += piece;
    }
    return joined;
}

// One receipt line per value: a line break would split it into lines the tool does not expect.
std::string oneLine(std::string text) {
    // Each break character becomes one space, so "1.0\r\nbeta" keeps its length and ends up with
    // two spaces in the middle.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// The identifier becomes a file name, so it must stay within the receipts folder and one line of
// --pkgs output. A leading dot is refused because the script's *.info pattern skips hidden names
// and its known() turns them down too.
bool validIdentifier(const std::string& id) {
    return !id.empty() && id.front() != '.' && id.find_first_of("/\n\r") == std::string::npos;
}

// Replaces the whole file. Binary mode keeps the line ends exactly as given. If the file cannot be
// opened, the stream stays in its failed state through the write and the answer is false.
bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only at that point, as on a full disk,
    // still shows in the state tested next.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

// The script builds the same path for itself in RECEIPTS. A change here without one there would
// leave it looking in an empty place.
std::string receiptsFolder(const std::string& root) {
    return root + "/private/var/db/receipts";
}

std::string_view pkgutilStandInScript() {
    // The view points at a string literal, so it stays valid for the whole run and needs no owner.
    return kScript;
}

// Grows each path piece by piece and lists every prefix the first time it appears. "A/b" followed
// by "A/c" gives A, A/b, A/c: the second A is already in the set. A file given twice is listed
// once.
std::vector<std::string> receiptListing(const std::vector<std::string>& files) {
    std::vector<std::string> listing;
    std::set<std::string> seen;
    for (const std::string& file : files) {
        // The listing holds one path per line, so a name with a line break cannot be written in
        // it. The file is skipped before any of its parents are added.
        if (file.find_first_of("\n\r") != std::string::npos) continue;
        std::string prefix;
        for (const std::string& piece : piecesOf(file)) {
            prefix += prefix.empty() ? piece : "/" + piece;
            // The set only answers whether a prefix is new; the vector keeps the order, which the
            // set would sort away.
            if (seen.insert(prefix).second) listing.push_back(prefix);
        }
    }
    return listing;
}

// The path under the root matters: the script strips /usr/sbin/pkgutil from its own name to find
// the tree. An existing script is overwritten, so a repeated call refreshes it.
bool installPkgutilStandIn(const std::string& root) {
    std::error_code ec;
    const stdfs::path tool = stdfs::path(root) / "usr/sbin/pkgutil";
    stdfs::create_directories(tool.parent_path(), ec);
    if (ec || !writeText(tool.string(), std::string(kScript))) return false;
    // Mode 0755. A newly created file normally has no execute permission, and without it the tool
    // could not be started by its path.
    stdfs::permissions(tool,
                       stdfs::perms::owner_all | stdfs::perms::group_read | stdfs::perms::group_exec |
                           stdfs::perms::others_read | stdfs::perms::others_exec,
                       ec);
    if (ec) return false;
    // With no receipts yet, the script's --pkgs finds this folder empty and prints nothing. A
    // folder that already exists is no error.
    stdfs::create_directories(receiptsFolder(root), ec);
    return !ec;
}

// Writing the same identifier again replaces both files. The identifier is not stored inside them;
// the script takes it from the file name.
bool writeReceipt(const std::string& root, const ReceiptRecipe& recipe) {
    if (!validIdentifier(recipe.id)) return false;
    const std::string folder = receiptsFolder(root);
    std::error_code ec;
    stdfs::create_directories(folder, ec);
    if (ec) return false;

    std::string info;
    info += "version: " + oneLine(recipe.version) + "\n";
    // "/Library/Audio/" is stored as "Library/Audio". The script's --file-info puts a slash after
    // this value to match the start of a path, and the rest must then equal a line of the listing.
    info += "location: " + oneLine(joinPieces(piecesOf(recipe.location))) + "\n";
    info += "install-time: " + std::to_string(recipe.installTime) + "\n";

    std::string listing;
    // Every entry ends with a line break, the last one included. A recipe without files gives an
    // empty listing, which is still written.
    for (const std::string& line : receiptListing(recipe.files)) listing += line + "\n";

    // The listing goes first: a receipt becomes visible only once its .info exists.
    return writeText(folder + "/" + recipe.id + ".files", listing) &&
           writeText(folder + "/" + recipe.id + ".info", info);
}

}  // namespace sorvana::demo
