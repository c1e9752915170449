/*
 * Creates an in-memory certificate authority and one server certificate signed by it, and hands
 * them out both as OpenSSL objects and as PEM text. Create makes two P-256 keys and builds the
 * self-signed root with MakeCertificate. It then builds the server certificate with the root as
 * issuer, and encodes the root, the server certificate and the server key as PEM through a memory
 * BIO. WriteFiles stores only the PEM strings, so it needs a successful Create first. Release
 * frees all four OpenSSL objects; it runs before each Create and in the destructor.
 */
#include "tools/testservice/TlsMaterial.h"

#include "platform/FileDescriptor.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

std::string OpenSslError(const std::string& step)
{
    // ERR_get_error takes the oldest queued error. The rest of the queue is cleared so it cannot
    // turn up in a later step's message.
    const unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return step + (code != 0 ? std::string(": ") + text : std::string());
}

bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer is needed for "keyid" in the authority key identifier, which is copied from the
    // issuer's subject key identifier. For the self-signed root, cert is its own issuer.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// issuer/issuerKey null: self-signed.
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
    bool authority, const std::string& altNames)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    X509_NAME* subject = X509_get_subject_name(cert);
    // Version value 2 means an X.509 v3 certificate, which extensions require. Validity runs from
    // 3600 s in the past to 30 × 86400 = 2592000 s ahead.
    bool ok = X509_set_version(cert, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(cert), serial) == 1 &&
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600) && X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 86400) &&
        X509_set_pubkey(cert, key) == 1 &&
        X509_NAME_add_entry_by_txt(
            subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1;
    X509* signer = issuer ? issuer : cert;
    ok = ok && X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1;
    // Every certificate gets a subject key identifier hashed from its public key; the server's
    // authority key identifier is then taken from the root's.
    ok = ok && AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    // The root may only sign certificates. The server certificate is marked as not a CA and is
    // limited to TLS server use for the names in altNames.
    if (authority) {
        ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
        ok = ok && AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        ok = ok && AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        ok = ok && AddExtension(cert, signer, NID_subject_alt_name, altNames);
    }
    // The root signs itself with key, and the server certificate is signed with issuerKey.
    ok = ok && X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0;
    // If any step failed, the half-built certificate is freed and null is returned; the caller
    // then reads the OpenSSL error queue.
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

template <typename Write> std::string ToPem(Write write)
{
    // write fills a memory BIO, and its contents are copied out before the unique_ptr frees it. An
    // empty string means failure.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || !write(bio.get()))
        return std::string();
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, size_t(length)) : std::string();
}

bool WriteFile(const std::string& path, const std::string& content, mode_t mode)
{
    // mode applies only when the file is created; an existing file is truncated and keeps its
    // permissions.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    return fd.IsOpen() && FileDescriptor::WriteAll(fd.Get(), content.data(), content.size());
}

}  // namespace

TlsMaterial::~TlsMaterial()
{
    Release();
}

void TlsMaterial::Release()
{
    X509_free(m_cert);
    X509_free(m_caCert);
    EVP_PKEY_free(m_key);
    EVP_PKEY_free(m_caKey);
    // Nulling the pointers makes a second Release, such as the destructor's after a Create, do
    // nothing.
    m_cert = m_caCert = nullptr;
    m_key = m_caKey = nullptr;
}

bool TlsMaterial::Create(const std::string& subjectAltNames, std::string& error)
{
    Release();
    // The counter is shared by every TlsMaterial in the process, so each certificate gets its own
    // serial: the first Create uses 1 and 2, and the next uses 3 and 4.
    static long serial = 1;
    m_caKey = EVP_EC_gen("P-256");
    m_key = EVP_EC_gen("P-256");
    if (!m_caKey || !m_key) {
        error = OpenSslError("EVP_EC_gen");
        return false;
    }
    // When a step fails, the objects made so far stay in the members and are freed by the next
    // Release.
    m_caCert = MakeCertificate(m_caKey, "Fobbet Test Root", serial++, nullptr, nullptr, true, std::string());
    if (!m_caCert) {
        error = OpenSslError("root certificate");
        return false;
    }
    m_cert = MakeCertificate(m_key, "Fobbet Test Service", serial++, m_caCert, m_caKey, false, subjectAltNames);
    if (!m_cert) {
        error = OpenSslError("server certificate");
        return false;
    }
    m_caPem = ToPem([this](BIO* bio) { return PEM_write_bio_X509(bio, m_caCert) == 1; });
    m_certPem = ToPem([this](BIO* bio) { return PEM_write_bio_X509(bio, m_cert) == 1; });
    // The lambdas capture this to reach the fresh objects. The server key is written unencrypted,
    // with no cipher or password.
    m_keyPem = ToPem(
        [this](BIO* bio) { return PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
    if (m_caPem.empty() || m_certPem.empty() || m_keyPem.empty()) {
        error = OpenSslError("PEM encoding");
        return false;
    }
    return true;
}

bool TlsMaterial::WriteFiles(const std::string& dir, std::string& error) const
{
    // Stops at the first file that cannot be written, and files written before it stay.
    const bool ok = WriteFile(dir + "/ca.pem", m_caPem, 0644) && WriteFile(dir + "/cert.pem", m_certPem, 0644) &&
        WriteFile(dir + "/key.pem", m_keyPem, 0600);
    if (!ok)
        error = "cannot write the certificate files in " + dir;
    return ok;
}
