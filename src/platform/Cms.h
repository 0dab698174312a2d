#pragma once
// Reads the signer certificate out of a DER-encoded CMS (PKCS#7) signature, with OpenSSL.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvana::platform::cms {

// The subject summary of the signing certificate: its common name, else its organisation, else
// its first organisational unit, like the platform's certificate summary. No value when the
// blob is not a signature or carries no certificate.
std::optional<std::string> signerSubjectSummary(std::span<const std::uint8_t> der);

}  // namespace sorvana::platform::cms
