#pragma once

#include "tools/testservice/ServiceAccounts.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TlsMaterial;

// One request as the test service received it.
struct RecordedRequest {
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    std::string method;
    std::string target;  // path and query exactly as sent
    std::string body;  // raw bytes of the body
    Pairs fields;  // the body's form fields, decoded, in body order
    Pairs headers;  // as received

    bool HasField(const std::string& name) const;
    std::string Field(const std::string& name) const;
    std::string Header(const std::string& name) const;  // name ignores ASCII case

    std::string ToJson() const;
    static bool FromJson(const std::string& json, RecordedRequest& out);
};

// Decodes an application/x-www-form-urlencoded text ("+" is a blank, %XX a
// byte) into its fields, in order.
RecordedRequest::Pairs DecodeForm(const std::string& text);

// A stand-in for the service's API script, for tests and demonstrations. It
// listens on 127.0.0.1 only, on a port the system picks, and answers
// ".../tessarin/api.php" under any prefix with the commands "fobbetgetdata",
// "fobbetverifyyubikeyotp", "fobbetverifyozmiraotp", "fobbetfeedback" and
// "info". It records every API request and can be told to misbehave.
//
// Control endpoints on the same port (used by the fobbet-testservice
// program's clients): POST /_control/misbehave (form fields of
// MisbehaviourFromFields plus an optional "email" to aim at one account),
// GET /_control/requests (JSON array of the recorded requests), POST
// /_control/clear.
class TestService {
public:
    explicit TestService(std::vector<ServiceAccount> accounts = {});
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    // Plain HTTP, or HTTPS with the server certificate of tls (which must
    // outlive the service). False with a reason when it cannot listen.
    bool Start(std::string& error);
    bool Start(const TlsMaterial& tls, std::string& error);
    // Releases hanging requests and waits for the server to end.
    void Stop();

    int Port() const;
    bool Https() const;
    // "http://127.0.0.1:PORT/" (or https), the base URL a client appends
    // "tessarin/api.php" to.
    std::string BaseUrl() const;

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

    // For every API request while active (a per-account misbehaviour wins).
    void Misbehave(const Misbehaviour& misbehaviour);
    // For requests whose "email" field names this account; false if unknown.
    bool MisbehaveFor(const std::string& email, const Misbehaviour& misbehaviour);

    // Appends each recorded request as one JSON line to path.
    void SetLogFile(const std::string& path);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
