#pragma once
// Writes real Mach-O executables for demo and test trees: thin or universal, optionally with a
// code-signature super-blob whose CMS blob is signed by a demo certificate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvana::demo {

class DemoSigner;

enum class Arch { x86_64, arm64, arm64e, i386, arm64_32, unknown18 };

struct ExecutableRecipe {
    std::vector<Arch> archs;             // one entry: thin file; several: universal (fat) file
    bool fat64 = false;                  // 0xCAFEBABF table instead of 0xCAFEBABE
    const DemoSigner* signer = nullptr;  // null: unsigned
    bool adhoc = false;                  // signed without certificate (code directory only)
    std::vector<Arch> unsignedArchs;     // slices left unsigned even when the others are signed
    std::string identifier = "com.example.plugin";
    std::size_t padding = 0;  // extra bytes of "code" per slice, to give the file weight
};

std::vector<std::uint8_t> makeExecutable(const ExecutableRecipe& recipe);

// A detached signature as stored in Contents/_CodeSignature/CodeSignature of a bundle without
// an executable.
std::vector<std::uint8_t> makeDetachedSignature(const DemoSigner& signer, const std::string& identifier);

// A signing identity: a self-made certificate authority and a leaf certificate whose common name
// is given (e.g. "Developer ID Application: Acme Audio GmbH (AB12CD34EF)"). Keys are EC P-256 so
// that building a tree with dozens of makers stays fast. An empty common name or organisation is
// left out of the subject. sign() may be called from several threads.
class DemoSigner {
public:
    explicit DemoSigner(const std::string& commonName, const std::string& organization = {});
    ~DemoSigner();
    DemoSigner(const DemoSigner&) = delete;
    DemoSigner& operator=(const DemoSigner&) = delete;

    // DER CMS SignedData over `content` (detached), carrying the leaf and CA certificates.
    std::vector<std::uint8_t> sign(const std::vector<std::uint8_t>& content) const;
    const std::string& commonName() const { return commonName_; }
    // The team code carried as the certificate's organisational unit and in code directories: the
    // parenthesised part at the end of the common name, else one derived from the names.
    const std::string& teamIdentifier() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string commonName_;
};

}  // namespace sorvana::demo
