#include "platform/Cms.h"

#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

namespace sorvana::platform::cms {

namespace {

struct ContentInfoFree {
    void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct CertStackFree {
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
using ContentInfoPtr = std::unique_ptr<CMS_ContentInfo, ContentInfoFree>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), CertStackFree>;

// OpenSSL keeps failures in a per-thread queue; a reader of untrusted bytes leaves it clean.
struct ErrorQueueGuard {
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

std::optional<std::string> nameEntryText(X509_NAME* name, int nid) {
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0) return std::nullopt;
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    if (data == nullptr) return std::nullopt;
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0 || utf8 == nullptr) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(utf8), std::size_t(length));
    OPENSSL_free(utf8);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> subjectSummary(X509* cert) {
    X509_NAME* subject = X509_get_subject_name(cert);
    if (subject == nullptr) return std::nullopt;
    for (int nid : {NID_commonName, NID_organizationName, NID_organizationalUnitName}) {
        if (auto text = nameEntryText(subject, nid)) return text;
    }
    return std::nullopt;
}

// The certificate named by the first signer info. The certificate set is sorted when encoded, so
// its first member is often the authority rather than the signer; it is only a fallback.
X509* signerCertificate(CMS_ContentInfo* cms, STACK_OF(X509) * certs) {
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    if (infos != nullptr && sk_CMS_SignerInfo_num(infos) > 0) {
        CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, 0);
        for (int i = 0; i < sk_X509_num(certs); ++i) {
            X509* cert = sk_X509_value(certs, i);
            if (info != nullptr && cert != nullptr && CMS_SignerInfo_cert_cmp(info, cert) == 0) return cert;
        }
    }
    return sk_X509_value(certs, 0);
}

}  // namespace

std::optional<std::string> signerSubjectSummary(std::span<const std::uint8_t> der) {
    if (der.empty() || der.size() > std::size_t(LONG_MAX)) return std::nullopt;
    ErrorQueueGuard clearErrors;
    const unsigned char* cursor = der.data();
    ContentInfoPtr cms(d2i_CMS_ContentInfo(nullptr, &cursor, long(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return std::nullopt;
    CertStackPtr certs(CMS_get1_certs(cms.get()));
    if (!certs || sk_X509_num(certs.get()) <= 0) return std::nullopt;
    X509* signer = signerCertificate(cms.get(), certs.get());
    if (signer == nullptr) return std::nullopt;
    return subjectSummary(signer);
}

}  // namespace sorvana::platform::cms
