#include "platform/Cms.h"

#include <openssl/asn1.h>
#include <openssl/err.h>

#include <algorithm>
#include <array>
#include <climits>

// Walks the ContentInfo by hand instead of d2i_CMS_ContentInfo: the full decoder parses every
// certificate's public key, which costs far more than the whole rest of a scan. OpenSSL only
// converts the chosen subject attribute's string to UTF-8.
//
// Apple's encoder writes the outer layers with indefinite lengths (BER), the certificates
// themselves in DER, so both length forms are read.

namespace sorvana::platform::cms {

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kContext0 = 0xA0;  // constructed [0]
constexpr std::uint8_t kContext1 = 0xA1;  // constructed [1]
constexpr std::uint8_t kConstructed = 0x20;

// id-signedData, 1.2.840.113549.1.7.2
constexpr std::array<std::uint8_t, 9> kSignedDataOid = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};

struct Header {
    std::uint8_t tag = 0;  // first identifier byte; high tag numbers never match a tag read here
    std::size_t headerSize = 0;
    std::size_t length = 0;  // content length when definite
    bool indefinite = false;
};

// Reads an identifier and length at the start of `bytes`, checking the content fits.
std::optional<Header> readHeader(Bytes bytes) {
    Header h;
    std::size_t pos = 0;
    if (bytes.empty()) return std::nullopt;
    h.tag = bytes[pos++];
    if ((h.tag & 0x1F) == 0x1F) {  // high tag number: base-128 continuation bytes
        std::size_t count = 0;
        do {
            if (pos >= bytes.size() || ++count > 4) return std::nullopt;
        } while (bytes[pos++] & 0x80);
    }
    if (pos >= bytes.size()) return std::nullopt;
    const std::uint8_t first = bytes[pos++];
    if (first < 0x80) {
        h.length = first;
    } else if (first == 0x80) {
        if (!(h.tag & kConstructed)) return std::nullopt;  // only constructed values may be open-ended
        h.indefinite = true;
    } else {
        const std::size_t count = first & 0x7F;
        if (count > 4 || count > bytes.size() - pos) return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) h.length = (h.length << 8) | bytes[pos++];
    }
    h.headerSize = pos;
    if (!h.indefinite && h.length > bytes.size() - pos) return std::nullopt;
    return h;
}

bool isEndOfContents(const Header& h) {
    return h.tag == 0x00 && !h.indefinite && h.length == 0;
}

// The size of the content of an indefinite-length value whose content starts `bytes`, up to
// (not including) its end-of-contents marker. Open-ended children only add a level to count,
// so this needs no recursion however deep the nesting.
std::optional<std::size_t> indefiniteContentSize(Bytes bytes) {
    std::size_t pos = 0;
    std::size_t depth = 1;
    for (;;) {
        const auto h = readHeader(bytes.subspan(pos));
        if (!h) return std::nullopt;
        if (isEndOfContents(*h)) {
            if (--depth == 0) return pos;
            pos += h->headerSize;
        } else if (h->indefinite) {
            ++depth;
            pos += h->headerSize;
        } else {
            pos += h->headerSize + h->length;
        }
    }
}

struct Element {
    std::uint8_t tag = 0;
    Bytes whole;    // identifier through the end of the value
    Bytes content;  // without any end-of-contents marker
};

// The consecutive values of one content, each bounded by it.
class Reader {
public:
    explicit Reader(Bytes bytes) : rest_(bytes) {}

    bool atEnd() const { return rest_.empty(); }

    std::optional<Element> next() {
        const auto h = readHeader(rest_);
        if (!h || isEndOfContents(*h)) return std::nullopt;
        const Bytes afterHeader = rest_.subspan(h->headerSize);
        std::size_t contentSize = h->length;
        std::size_t trailer = 0;
        if (h->indefinite) {
            const auto size = indefiniteContentSize(afterHeader);
            if (!size) return std::nullopt;
            contentSize = *size;
            trailer = 2;
        }
        Element e{h->tag, rest_.first(h->headerSize + contentSize + trailer), afterHeader.first(contentSize)};
        rest_ = rest_.subspan(e.whole.size());
        return e;
    }

    std::optional<Element> next(std::uint8_t tag) {
        auto e = next();
        if (!e || e->tag != tag) return std::nullopt;
        return e;
    }

private:
    Bytes rest_;
};

bool sameBytes(Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

struct IssuerAndSerial {
    Bytes issuer;  // Name content
    Bytes serial;  // INTEGER content
};

struct CertificateFields {
    IssuerAndSerial id;
    Bytes subject;  // Name content
};

// Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serialNumber,
// signature, issuer, validity, subject, ... }, ... }
std::optional<CertificateFields> readCertificate(const Element& cert) {
    if (cert.tag != kSequence) return std::nullopt;  // other certificate choices never sign
    Reader outer(cert.content);
    const auto tbs = outer.next(kSequence);
    if (!tbs) return std::nullopt;
    Reader fields(tbs->content);
    auto serial = fields.next();
    if (serial && serial->tag == kContext0) serial = fields.next();
    if (!serial || serial->tag != kInteger) return std::nullopt;
    const auto algorithm = fields.next(kSequence);
    const auto issuer = algorithm ? fields.next(kSequence) : std::nullopt;
    const auto validity = issuer ? fields.next(kSequence) : std::nullopt;
    const auto subject = validity ? fields.next(kSequence) : std::nullopt;
    if (!subject) return std::nullopt;
    return CertificateFields{{issuer->content, serial->content}, subject->content};
}

// How the first signer names its certificate: by issuer and serial number, or (no value) by key
// identifier or not at all, when there is no signer.
struct FirstSigner {
    std::optional<IssuerAndSerial> id;
};

// No value only for a malformed signer info.
std::optional<FirstSigner> readFirstSigner(const Element& signerInfos) {
    Reader infos(signerInfos.content);
    if (infos.atEnd()) return FirstSigner{};
    const auto info = infos.next(kSequence);
    if (!info) return std::nullopt;
    Reader fields(info->content);
    const auto version = fields.next(kInteger);
    const auto sid = version ? fields.next() : std::nullopt;
    if (!sid) return std::nullopt;
    if (sid->tag != kSequence) return FirstSigner{};
    Reader parts(sid->content);
    const auto issuer = parts.next(kSequence);
    const auto serial = issuer ? parts.next(kInteger) : std::nullopt;
    if (!serial) return std::nullopt;
    return FirstSigner{IssuerAndSerial{issuer->content, serial->content}};
}

struct SignedDataParts {
    Element certificates;
    Element signerInfos;
};

// ContentInfo { id-signedData, [0] EXPLICIT SignedData { version, digestAlgorithms,
// encapContentInfo, [0] certificates, [1] crls OPTIONAL, signerInfos } }
std::optional<SignedDataParts> readSignedData(Bytes der) {
    Reader top(der);
    const auto contentInfo = top.next(kSequence);
    if (!contentInfo) return std::nullopt;
    Reader info(contentInfo->content);
    const auto type = info.next(kOid);
    if (!type || !sameBytes(type->content, kSignedDataOid)) return std::nullopt;
    const auto wrapper = info.next(kContext0);
    if (!wrapper) return std::nullopt;
    const auto signedData = Reader(wrapper->content).next(kSequence);
    if (!signedData) return std::nullopt;
    Reader fields(signedData->content);
    if (!fields.next(kInteger) || !fields.next(kSet) || !fields.next(kSequence)) return std::nullopt;
    const auto certificates = fields.next(kContext0);
    if (!certificates) return std::nullopt;
    auto signerInfos = fields.next();
    if (signerInfos && signerInfos->tag == kContext1) signerInfos = fields.next();
    if (!signerInfos || signerInfos->tag != kSet) return std::nullopt;
    return SignedDataParts{*certificates, *signerInfos};
}

// The subject of the certificate the first signer names. The certificate set is sorted when
// encoded, so its first member is often the authority rather than the signer; it is only the
// fallback for a key-identifier signer or one whose certificate is missing.
std::optional<Bytes> signerSubject(const SignedDataParts& parts) {
    const auto signer = readFirstSigner(parts.signerInfos);
    if (!signer) return std::nullopt;
    std::optional<Bytes> first;
    Reader certs(parts.certificates.content);
    while (auto cert = certs.next()) {
        const auto fields = readCertificate(*cert);
        if (!fields) continue;
        if (!first) first = fields->subject;
        if (!signer->id) break;
        if (sameBytes(fields->id.issuer, signer->id->issuer) &&
            sameBytes(fields->id.serial, signer->id->serial))
            return fields->subject;
    }
    return first;
}

// OpenSSL keeps failures in a per-thread queue; a reader of untrusted bytes leaves it clean.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

// The string types a certificate name's value may take; the rest are no text.
constexpr std::array<std::uint8_t, 11> kNameStringTypes = {
    V_ASN1_UTF8STRING,     V_ASN1_NUMERICSTRING,   V_ASN1_PRINTABLESTRING, V_ASN1_T61STRING,
    V_ASN1_VIDEOTEXSTRING, V_ASN1_IA5STRING,       V_ASN1_GRAPHICSTRING,   V_ASN1_VISIBLESTRING,
    V_ASN1_GENERALSTRING,  V_ASN1_UNIVERSALSTRING, V_ASN1_BMPSTRING};

bool isNameStringType(std::uint8_t tag) {
    return std::find(kNameStringTypes.begin(), kNameStringTypes.end(), tag) != kNameStringTypes.end();
}

// A name value as UTF-8, converted by OpenSSL from whichever string type it is.
std::optional<std::string> valueText(const Element& value) {
    if (!isNameStringType(value.tag) || value.content.size() > std::size_t(INT_MAX)) return std::nullopt;
    // Plain ASCII in a one-byte-per-character or UTF-8 type is already what the conversion makes.
    constexpr std::uint8_t kUtf8String = 0x0C, kPrintableString = 0x13, kIa5String = 0x16;
    if ((value.tag == kUtf8String || value.tag == kPrintableString || value.tag == kIa5String) &&
        std::all_of(value.content.begin(), value.content.end(), [](std::uint8_t b) { return b < 0x80; })) {
        if (value.content.empty()) return std::nullopt;
        return std::string(value.content.begin(), value.content.end());
    }
    ErrorQueueGuard clearErrors;
    // Only read by the conversion, so it can point into the signature.
    ASN1_STRING string{};
    string.type = value.tag;
    string.length = int(value.content.size());
    string.data = const_cast<unsigned char*>(value.content.data());
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, &string);
    if (length < 0 || utf8 == nullptr) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(utf8), std::size_t(length));
    OPENSSL_free(utf8);
    if (text.empty()) return std::nullopt;
    return text;
}

// The text of the first attribute of type id-at-`attribute` (2.5.4.x) in a Name's content.
// Decoding the whole Name with OpenSSL would also build its canonical form, which costs more
// than all the rest of this reading.
std::optional<std::string> attributeText(Bytes name, std::uint8_t attribute) {
    const std::array<std::uint8_t, 3> type = {0x55, 0x04, attribute};
    Reader rdns(name);
    while (const auto rdn = rdns.next(kSet)) {
        Reader entries(rdn->content);
        while (const auto entry = entries.next(kSequence)) {
            Reader parts(entry->content);
            const auto oid = parts.next(kOid);
            const auto value = oid ? parts.next() : std::nullopt;
            if (value && sameBytes(oid->content, type)) return valueText(*value);
        }
    }
    return std::nullopt;
}

// Like the platform's certificate summary: common name, else organisation, else unit.
std::optional<std::string> nameSummary(Bytes name) {
    for (std::uint8_t attribute : {0x03, 0x0A, 0x0B}) {
        if (auto text = attributeText(name, attribute)) return text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> signerSubjectSummary(std::span<const std::uint8_t> der) {
    if (der.empty()) return std::nullopt;
    const auto parts = readSignedData(der);
    if (!parts) return std::nullopt;
    const auto subject = signerSubject(*parts);
    if (!subject) return std::nullopt;
    return nameSummary(*subject);
}

}  // namespace sorvana::platform::cms
