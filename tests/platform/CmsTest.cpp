/*
 * Assembles CMS signatures byte by byte and checks which name signerSubjectSummary reads from
 * them. Small encoders nest into each other: names go into certificates, these and the signer
 * infos into a Shape, and signature() turns the Shape into bytes. One test varies a single part of
 * the default Shape per row; the other cuts good signatures short or feeds in malformed framing.
 * The constants at namespace scope build on each other, so their order of declaration matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Cms.h"

// Signatures assembled by hand, so the shapes real encoders never produce here (open-ended
// lengths, key-identifier signers, broken framing) can be laid out exactly.

namespace sorvana::platform::cms {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A definite-length value, long length form when needed.
Bytes tlv(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    const std::size_t n = content.size();
    // Below 128 the length is a single byte. 200 bytes of content give 0x81 0xC8, and 300 give
    // 0x82 0x01 0x2C. Content must stay below 65536 bytes, since two length bytes hold no more.
    if (n < 0x80) {
        out.push_back(std::uint8_t(n));
    } else if (n < 0x100) {
        out.insert(out.end(), {0x81, std::uint8_t(n)});
    } else {
        out.insert(out.end(), {0x82, std::uint8_t(n >> 8), std::uint8_t(n)});
    }
    return cat({out, content});
}

// The same value with an indefinite length, closed by end-of-contents, as Apple writes the
// outer layers.
Bytes openTlv(std::uint8_t tag, const Bytes& content) {
    return cat({{tag, 0x80}, content, {0x00, 0x00}});
}

// The two differ only in the last byte, so the "not signed data" row keeps its framing intact and
// changes nothing but the type.
const Bytes kSignedDataOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const Bytes kDataOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
constexpr std::uint8_t kCommonName = 3, kOrganisation = 10, kUnit = 11;

struct Attribute {
    std::uint8_t type;  // id-at-type, 2.5.4.type
    std::string value;
    std::uint8_t stringTag = 0x0C;  // UTF8String
};

Bytes name(const std::vector<Attribute>& attributes) {
    Bytes rdns;
    for (const Attribute& a : attributes) {
        const Bytes value(a.value.begin(), a.value.end());
        // Each attribute gets a set of its own, in the order given. Rows use that order to show
        // that the kind of name decides and not its position: a unit placed before an organisation
        // still yields the organisation.
        rdns = cat(
            {rdns, tlv(0x31, tlv(0x30, cat({tlv(0x06, {0x55, 0x04, a.type}), tlv(a.stringTag, value)})))});
    }
    return tlv(0x30, rdns);
}

// Only serial, issuer and subject vary. The dates, the key and the signature are fillers that keep
// the fields in their places, so these certificates suit reading names, not verifying.
Bytes certificate(std::uint8_t serial, const Bytes& issuer, const Bytes& subject) {
    const Bytes algorithm = tlv(0x30, tlv(0x06, {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02}));
    const Bytes time = tlv(0x17, Bytes(13, '0'));
    const Bytes tbs = tlv(0x30, cat({tlv(0xA0, tlv(0x02, {0x02})), tlv(0x02, {serial}), algorithm, issuer,
                                     tlv(0x30, cat({time, time})), subject, tlv(0x30, {})}));
    return tlv(0x30, cat({tbs, algorithm, tlv(0x03, {0x00})}));
}

// Stops after the digest algorithm: the signer identifier is the part that selects a certificate.
Bytes signerInfo(const Bytes& sid) {
    return tlv(0x30, cat({tlv(0x02, {0x01}), sid, tlv(0x30, {})}));
}
// With kAuthority as issuer, serial 7 points to kSignerCert, 1 to kAuthorityCert and 9 to neither.
Bytes byIssuerAndSerial(const Bytes& issuer, std::uint8_t serial) {
    return tlv(0x30, cat({issuer, tlv(0x02, {serial})}));
}

const Bytes kAuthority = name({{kCommonName, "Demo Authority"}, {kOrganisation, "Demo CA"}});
const Bytes kAuthorityCert = certificate(1, kAuthority, kAuthority);
const Bytes kSignerCert =
    certificate(7, kAuthority, name({{kOrganisation, "Acme"}, {kCommonName, "Acme Signer"}}));

struct Shape {
    Bytes type = kSignedDataOid;
    // The authority comes first, so "Acme Signer" can only result from matching the signer and not
    // from taking the first certificate. Without a value the field is left out altogether; empty
    // Bytes still write an empty field.
    std::optional<Bytes> certificates = cat({kAuthorityCert, kSignerCert});
    // Inserted as it stands, so it must already be encoded; empty adds no bytes.
    Bytes crls;
    Bytes signerInfos = signerInfo(byIssuerAndSerial(kAuthority, 7));
    bool open = false;  // indefinite lengths on every layer above the certificates
};

Bytes signature(const Shape& s) {
    // The digests and the certificates themselves bypass this and keep definite lengths, so an
    // open signature mixes both forms.
    const auto wrap = [&](std::uint8_t tag, const Bytes& content) {
        return s.open ? openTlv(tag, content) : tlv(tag, content);
    };
    const Bytes digests =
        tlv(0x31, tlv(0x30, tlv(0x06, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01})));
    const Bytes encap = wrap(0x30, tlv(0x06, kDataOid));
    const Bytes certs = s.certificates ? wrap(0xA0, *s.certificates) : Bytes{};
    const Bytes signedData =
        wrap(0x30, cat({tlv(0x02, {0x01}), digests, encap, certs, s.crls, wrap(0x31, s.signerInfos)}));
    return wrap(0x30, cat({tlv(0x06, s.type), wrap(0xA0, signedData)}));
}

struct Row {
    const char* name;
    Shape shape;
    std::optional<std::string> expected;
};

template <class Change>
Shape with(Change change) {
    Shape s;
    change(s);
    return s;
}

Shape withCertificates(Bytes certs) {
    return with([&](Shape& s) { s.certificates = certs; });
}

Shape withSigners(Bytes signers) {
    return with([&](Shape& s) { s.signerInfos = signers; });
}

TEST(CmsTest, SummaryOfTheSigningCertificate) {
    // Where the identifier matches no certificate, the first one is expected, hence "Demo
    // Authority". The 0x1E value has two bytes per character and starts with a NUL, so its string
    // is built with an explicit length of 4. "\xDC" "b" is split because the hex escape would
    // otherwise swallow the b.
    const Row rows[] = {
        {"signer matched behind its authority", Shape{}, "Acme Signer"},
        {"indefinite outer lengths", with([](Shape& s) { s.open = true; }), "Acme Signer"},
        {"crls between certificates and signers", with([](Shape& s) { s.crls = tlv(0xA1, {}); }),
         "Acme Signer"},
        {"first signer decides",
         withSigners(cat(
             {signerInfo(byIssuerAndSerial(kAuthority, 1)), signerInfo(byIssuerAndSerial(kAuthority, 7))})),
         "Demo Authority"},
        {"key identifier signer falls back to the first", withSigners(signerInfo(tlv(0x80, {0x01, 0x02}))),
         "Demo Authority"},
        {"unknown serial falls back to the first", withSigners(signerInfo(byIssuerAndSerial(kAuthority, 9))),
         "Demo Authority"},
        {"no signers falls back to the first", withSigners({}), "Demo Authority"},
        {"other certificate choices are skipped",
         withCertificates(cat({tlv(0xA1, {0x05, 0x00}), kSignerCert})), "Acme Signer"},
        {"organisation without common name",
         withCertificates(certificate(7, kAuthority, name({{kUnit, "Unit"}, {kOrganisation, "Wave Labs"}}))),
         "Wave Labs"},
        {"other string types are converted",
         withCertificates(
             certificate(7, kAuthority, name({{kCommonName, std::string("\0\xDC\0b", 4), 0x1E}}))),
         "\u00DCb"},
        {"plain ASCII in a one-byte type is taken as it is",
         withCertificates(certificate(7, kAuthority, name({{kCommonName, "Acme Ltd", 0x13}}))), "Acme Ltd"},
        {"a one-byte type's bytes past ASCII are Latin-1",
         withCertificates(certificate(7, kAuthority, name({{kCommonName, "\xDC" "b", 0x13}}))), "\u00DCb"},
        {"a value that is no string is no text",
         withCertificates(
             certificate(7, kAuthority, name({{kCommonName, "\x01", 0x02}, {kOrganisation, "Org"}}))),
         "Org"},
        {"invalid UTF-8 is no text",
         withCertificates(certificate(7, kAuthority, name({{kCommonName, "\xC3("}, {kUnit, "Unit"}}))),
         "Unit"},
        {"unit alone", withCertificates(certificate(7, kAuthority, name({{kUnit, "Unit"}}))), "Unit"},
        {"empty common name is no summary",
         withCertificates(certificate(7, kAuthority, name({{kCommonName, ""}}))), std::nullopt},
        {"subject without names", withCertificates(certificate(7, kAuthority, name({}))), std::nullopt},
        {"no certificates field", with([](Shape& s) { s.certificates.reset(); }), std::nullopt},
        {"empty certificate set", withCertificates({}), std::nullopt},
        {"not signed data", with([](Shape& s) { s.type = kDataOid; }), std::nullopt},
        {"signer info not a sequence", withSigners(tlv(0x02, {0x01})), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(signerSubjectSummary(signature(row.shape)), row.expected) << row.name;
}

// A sequence opened `depth` times and never closed.
Bytes deeplyNested(std::size_t depth) {
    Bytes out;
    for (std::size_t i = 0; i < depth; ++i) out.insert(out.end(), {0x30, 0x80});
    return out;
}

TEST(CmsTest, BrokenFramingIsNoSummary) {
    const Bytes good = signature(Shape{});
    const Bytes goodOpen = signature(with([](Shape& s) { s.open = true; }));
    // The uncut signature has to pass first; otherwise the cuts below could fail for some other
    // reason and prove nothing.
    ASSERT_TRUE(signerSubjectSummary(good));
    for (const Bytes* whole : {&good, &goodOpen}) {
        // Runs from empty input to one byte short of the whole. For the open form, even a missing
        // last byte of the outermost end marker must be noticed.
        for (std::size_t n = 0; n < whole->size(); ++n) {
            EXPECT_FALSE(signerSubjectSummary(Bytes(whole->begin(), whole->begin() + long(n)))) << n;
        }
    }
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"length of five bytes", cat({{0x30, 0x85, 0x00, 0x00, 0x00, 0x00, 0x10}, Bytes(16, 0)})},
        {"length beyond the input", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xF0, 0x06, 0x09}},
        {"open-ended primitive", cat({{0x30, 0x80, 0x06, 0x80}, kSignedDataOid, {0x00, 0x00, 0x00, 0x00}})},
        {"end marker inside definite content", cat({{0x30, 0x02, 0x00, 0x00}})},
        {"deeply nested open-ended values", deeplyNested(100000)},
    };
    for (const auto& row : rows) EXPECT_FALSE(signerSubjectSummary(row.bytes)) << row.name;
}

}  // namespace
}  // namespace sorvana::platform::cms
