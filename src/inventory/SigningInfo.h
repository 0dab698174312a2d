#pragma once
// The maker's name from a bundle's code-signing certificate.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorvana::SigningInfo {

inline constexpr std::array<std::string_view, 5> identityPrefixes = {
    "Developer ID Application: ", "Apple Development: ", "Apple Distribution: ",
    "Mac Developer: ", "3rd Party Mac Developer Application: "};

extern const std::array<std::string_view, 33> legalSuffixes;

// The cleaned organisation of the bundle's signing certificate; no value when unsigned, ad-hoc
// signed or unreadable. Looks in the executable named by Contents/Info.plist, and in
// Contents/_CodeSignature/CodeSignature for a bundle without executable.
std::optional<std::string> organization(const std::string& bundlePath);

// The same when the caller has already read the bundle's executable name (the scanner has).
std::optional<std::string> organization(const std::string& bundlePath, const std::optional<std::string>& executable);

// The same when the caller has already read the executable's signature (the scanner has); none
// there: the bundle's detached signature.
std::optional<std::string> organizationFromSignature(
    const std::string& bundlePath, const std::optional<std::vector<std::uint8_t>>& signature);

// The signer's certificate summary out of a code-signature super-blob (the CMS wrapper slot).
std::optional<std::string> summaryFromSuperBlob(std::span<const std::uint8_t> superBlob);

// Strips signing-identity prefixes, a trailing parenthesised part and company-form endings.
std::string clean(std::string s);

}  // namespace sorvana::SigningInfo
