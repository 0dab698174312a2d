// sorvana-xattr: the stand-in for the Mac's /usr/bin/xattr inside a Mac-shaped tree, in the part
// the application's administrator scripts use: -d NAME PATH... and -w NAME VALUE PATH..., with -r
// (folders all through), -s (links themselves: never followed here anyway) and -x (the value in
// hexadecimal). Names are the Mac's; the platform layer maps them as it does for the application.
#include <ftw.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Xattr.h"

namespace {

namespace xattr = sorvana::platform::xattr;

struct Request {
    bool remove = false, write = false, recursive = false, hex = false;
    std::string name, value;
    std::vector<std::string> paths;
};

int usage() {
    std::cerr << "usage: xattr -d [-rsv] attr_name file ...\n"
                 "       xattr -w [-rsx] attr_name attr_value file ...\n";
    return 2;
}

std::optional<std::string> fromHex(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') digits += c;
    if (digits.size() % 2 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = value(digits[i]), lo = value(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += char(hi * 16 + lo);
    }
    return out;
}

const Request* g_request = nullptr;
int g_status = 0;

void act(const char* path) {
    const Request& r = *g_request;
    // Only what carries the attribute is touched: a link may hold none, and asking it to drop one fails.
    if (r.remove && !xattr::has(path, r.name)) return;
    const sorvana::Outcome<void> done =
        r.remove ? xattr::remove(path, r.name) : xattr::set(path, r.name, r.value);
    if (!done) {
        std::cerr << "xattr: " << done.error() << "\n";
        g_status = 1;
    }
}

int visit(const char* path, const struct stat*, int, struct FTW*) {
    act(path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Request r;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        for (const char* f = argv[i] + 1; *f; ++f) {
            switch (*f) {
                case 'd':
                    r.remove = true;
                    break;
                case 'w':
                    r.write = true;
                    break;
                case 'r':
                    r.recursive = true;
                    break;
                case 'x':
                    r.hex = true;
                    break;
                case 's':
                case 'v':
                    break;
                default:
                    return usage();
            }
        }
    }
    if (r.remove == r.write || i >= argc) return usage();
    r.name = argv[i++];
    if (r.write) {
        if (i >= argc) return usage();
        r.value = argv[i++];
        if (r.hex) {
            std::optional<std::string> bytes = fromHex(r.value);
            if (!bytes) {
                std::cerr << "xattr: the value is not hexadecimal\n";
                return 1;
            }
            r.value = *bytes;
        }
    }
    if (i >= argc) return usage();
    g_request = &r;
    for (; i < argc; ++i) {
        if (r.recursive) {
            if (::nftw(argv[i], &visit, 32, FTW_PHYS) != 0) {
                std::cerr << "xattr: " << argv[i] << ": " << std::strerror(errno) << "\n";
                g_status = 1;
            }
        } else {
            act(argv[i]);
        }
    }
    return g_status;
}
