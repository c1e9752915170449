#pragma once

#include <map>
#include <string>
#include <vector>

// How the test service misbehaves for the next requests.
struct Misbehaviour {
    // "" or "none": answer normally.
    // "delay": wait delayMs, then answer normally.
    // "hang": accept the request and never answer (until the service stops).
    // "status": answer with status (no body worth reading); "500" is a
    //     shorthand for status 500.
    // "redirect": 302 with Location = location (relative or absolute).
    // "malformed": a 200 answer whose XML is cut off.
    // "wrongroot": a 200 answer whose root element is not "tessarin".
    // "norc": a 200 answer whose root "tessarin" has no "rc".
    // "drop": close the connection without any answer.
    // "truncate": headers and half the announced body, then close.
    std::string mode;
    int count = 1;  // requests it applies to; -1: until changed
    long delayMs = 0;
    int status = 500;
    std::string location = "redirected/tessarin/api.php";

    bool Active() const { return !mode.empty() && mode != "none" && count != 0; }
};

// One account of the test service. LoadServiceAccounts fills it from the
// fixture file; tests may also build it directly.
struct ServiceAccount {
    std::string email;  // matched ignoring ASCII case
    std::string passwordHash;  // the login hash the client must send
    std::string vaultXml;  // the "xml" attribute of the "data" row
    std::string escapedVaultXml;  // vaultXml escaped for the answer, made on first use

    // "", "grid", "yubikey" or "ozmira": which second factor a login demands.
    std::string factor;
    std::string gridChallenge;  // e.g. "A1 B2 C3 D4"
    std::string gridResponse;  // expected answer, e.g. "7,3,9,1,"
    std::vector<std::string> yubikeyIds;  // accepted 12-character key identities
    std::vector<std::string> ozmiraOtps;  // accepted Ozmira one-time passwords
    std::string otpSecretKey;  // answer of the verify commands
    bool ipRestricted = false;
    std::string sessionId;  // handed out as "server_sessionid"; random when empty

    // Attributes of the "data" row besides "xml", in the order they are sent.
    std::map<std::string, std::string> dataAttributes;

    Misbehaviour misbehave;
};

// Reads the accounts of a fixture file (JSON; format in README.md next to
// this file). Relative "vaultfile" paths are taken from the fixture's folder.
bool LoadServiceAccounts(const std::string& path, std::vector<ServiceAccount>& accounts, std::string& error);
bool ParseServiceAccounts(
    const std::string& json, const std::string& baseDir, std::vector<ServiceAccount>& accounts, std::string& error);

// The key of YubiKey-protected offline copies for a key identity (the first
// 12 characters of its one-time passwords).
std::string YubikeyOfflineKey(const std::string& id);

// Reads "mode", "count", "delayms", "status" and "location" from a map of
// text values (form fields or JSON converted to text).
Misbehaviour MisbehaviourFromFields(const std::map<std::string, std::string>& fields);
