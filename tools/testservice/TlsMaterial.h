#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

// A private certificate authority and one server certificate it signed, made
// fresh in memory (EC P-256, SHA-256, valid from an hour ago for 30 days).
// Used to serve HTTPS from the test service and to trust it from a client.
class TlsMaterial {
public:
    TlsMaterial() = default;
    ~TlsMaterial();
    TlsMaterial(const TlsMaterial&) = delete;
    TlsMaterial& operator=(const TlsMaterial&) = delete;

    // subjectAltNames in OpenSSL's notation, e.g. "IP:127.0.0.1,DNS:localhost".
    // False (with a reason) when OpenSSL refuses a step.
    bool Create(const std::string& subjectAltNames, std::string& error);

    const std::string& CaPem() const { return m_caPem; }
    const std::string& CertPem() const { return m_certPem; }
    const std::string& KeyPem() const { return m_keyPem; }

    // Writes dir/ca.pem, dir/cert.pem and dir/key.pem (the key readable by
    // the owner only).
    bool WriteFiles(const std::string& dir, std::string& error) const;

    // Owned here; valid while this object lives.
    X509* Cert() const { return m_cert; }
    EVP_PKEY* Key() const { return m_key; }

private:
    void Release();

    EVP_PKEY* m_caKey = nullptr;
    X509* m_caCert = nullptr;
    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    std::string m_caPem, m_certPem, m_keyPem;
};
