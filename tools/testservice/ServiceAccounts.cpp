/*
 * Turns a JSON fixture into ServiceAccount records. LoadServiceAccounts reads the file and takes
 * its folder as the base for relative vault paths, and ParseServiceAccounts checks the top level.
 * LoadAccount then fills each account in turn through LoadVault and LoadFactors before applying
 * "data" and "misbehave". JSON values are reduced to text by Text, so numbers and booleans in the
 * fixture become strings. The first bad account stops parsing with its error.
 */
#include "tools/testservice/ServiceAccounts.h"

#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "tools/generator/VaultGenerator.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

// Strings stay as they are, booleans become "1" or "0", and null becomes empty. Anything else
// becomes its JSON text, so 5 gives "5" and [1,2] gives "[1,2]".
std::string Text(const json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_null())
        return std::string();
    return value.dump();
}

// The fallback applies only to a missing key; a key present with null yields an empty string.
std::string TextOf(const json& object, const char* key, const std::string& fallback = std::string())
{
    const auto it = object.find(key);
    return it == object.end() ? fallback : Text(*it);
}

// A single value that is not an array becomes a one-element list; a missing key gives an empty
// one.
std::vector<std::string> ListOf(const json& object, const char* key)
{
    std::vector<std::string> list;
    const auto it = object.find(key);
    if (it == object.end())
        return list;
    if (!it->is_array()) {
        list.push_back(Text(*it));
        return list;
    }
    for (const json& item : *it)
        list.push_back(Text(item));
    return list;
}

// Deterministic 64-hex keys for accounts whose fixture names none.
std::string DerivedKey(const std::string& email, const char* purpose)
{
    // The purpose keeps the keys of one email apart: "otpsecretkey" and "ozmirapassword" hash
    // different inputs.
    return Sha256Hex(email + "|" + purpose);
}

bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

bool LoadVault(const json& entry, const std::string& password, const std::string& baseDir, ServiceAccount& account,
    std::string& error)
{
    // The sources rank vaultxml, then vaultfile, then vault. With none of them the account has no
    // vault and loading still succeeds.
    if (entry.contains("vaultxml")) {
        account.vaultXml = TextOf(entry, "vaultxml");
        return true;
    }
    if (entry.contains("vaultfile")) {
        std::string path = TextOf(entry, "vaultfile");
        if (!path.empty() && path[0] != '/')
            path = baseDir + "/" + path;
        if (!ReadFile(path, account.vaultXml)) {
            error = "cannot read vault file " + path;
            return false;
        }
        return true;
    }
    const auto vault = entry.find("vault");
    if (vault == entry.end())
        return true;
    // The generated vault's own password wins over the account's. sites defaults to 10, and a
    // negative count becomes 0.
    const std::string vaultPassword = TextOf(*vault, "password", password);
    if (vaultPassword.empty()) {
        error = "account " + account.email + ": a generated vault needs the master password";
        return false;
    }
    const long sites = vault->value("sites", 10L);
    account.vaultXml = VaultGenerator(account.email, vaultPassword, size_t(sites < 0 ? 0 : sites)).Xml();
    return true;
}

void LoadFactors(const json& entry, ServiceAccount& account)
{
    account.factor = TextOf(entry, "factor");
    if (entry.contains("grid")) {
        const json& grid = entry["grid"];
        account.gridChallenge = TextOf(grid, "challenge", "A1 B2 C3 D4");
        // Each answer is followed by a comma, so answers ["7","3"] give "7,3,".
        for (const std::string& answer : ListOf(grid, "answers"))
            account.gridResponse += answer + ",";
    }
    const bool anyFactor = entry.contains("yubikey") || entry.contains("ozmira") || !account.factor.empty();
    // An explicit otpsecretkey always wins. Otherwise a key is derived only when the account has
    // some second factor, and stays empty without one.
    account.otpSecretKey = TextOf(entry, "otpsecretkey", anyFactor ? DerivedKey(account.email, "otpsecretkey") : "");

    if (entry.contains("yubikey")) {
        const json& yubikey = entry["yubikey"];
        account.yubikeyIds = ListOf(yubikey, "ids");
        account.dataAttributes["yubikeyenabled"] = "1";
        account.dataAttributes["yubikeyofflineok"] = TextOf(yubikey, "offlineok", "1");
        // Only the first identity's offline key is published.
        if (!account.yubikeyIds.empty())
            account.dataAttributes["yubikeypasswordhash"] = YubikeyOfflineKey(account.yubikeyIds.front());
    }
    if (entry.contains("ozmira")) {
        const json& ozmira = entry["ozmira"];
        account.ozmiraOtps = ListOf(ozmira, "otps");
        account.dataAttributes["ozmiraenabled"] = "1";
        account.dataAttributes["ozmiraofflineok"] = TextOf(ozmira, "offlineok", "1");
        account.dataAttributes["ozmirapassword"] =
            TextOf(ozmira, "offlinepassword", DerivedKey(account.email, "ozmirapassword"));
    }
    // Set last, so it mirrors whichever key the steps above settled on.
    if (!account.otpSecretKey.empty())
        account.dataAttributes["otpsecretenckey"] = account.otpSecretKey;
}

bool LoadAccount(const json& entry, const std::string& baseDir, ServiceAccount& account, std::string& error)
{
    if (!entry.is_object()) {
        error = "every account must be an object";
        return false;
    }
    account.email = TextOf(entry, "email");
    if (account.email.empty()) {
        error = "an account has no email";
        return false;
    }
    const std::string password = TextOf(entry, "password");
    // A given passwordhash is used as is; only without one is the hash derived from email and
    // password. The password still reaches LoadVault either way.
    account.passwordHash = TextOf(entry, "passwordhash");
    if (account.passwordHash.empty() && !password.empty())
        account.passwordHash = ToUtf8(DerivePasswordHash(FromUtf8(account.email.c_str()), FromUtf8(password.c_str())));
    if (account.passwordHash.empty()) {
        error = "account " + account.email + " needs \"password\" or \"passwordhash\"";
        return false;
    }
    if (!LoadVault(entry, password, baseDir, account, error))
        return false;
    LoadFactors(entry, account);
    account.ipRestricted = entry.value("iprestricted", false);
    account.sessionId = TextOf(entry, "sessionid");
    // Applied after LoadFactors, so a fixture's "data" entries overwrite the attributes derived
    // there.
    if (entry.contains("data") && entry["data"].is_object()) {
        for (const auto& item : entry["data"].items())
            account.dataAttributes[item.key()] = Text(item.value());
    }
    if (entry.contains("misbehave") && entry["misbehave"].is_object()) {
        std::map<std::string, std::string> fields;
        for (const auto& item : entry["misbehave"].items())
            fields[item.key()] = Text(item.value());
        account.misbehave = MisbehaviourFromFields(fields);
    }
    return true;
}

// Missing, empty or unparsable text gives the fallback. std::stol takes leading digits, so "12ms"
// gives 12, and its out-of-range exception is caught as well.
long ToLong(const std::map<std::string, std::string>& fields, const char* key, long fallback)
{
    const auto it = fields.find(key);
    if (it == fields.end() || it->second.empty())
        return fallback;
    try {
        return std::stol(it->second);
    } catch (...) {
        return fallback;
    }
}

}  // namespace

std::string YubikeyOfflineKey(const std::string& id)
{
    return VaultGenerator::EnvelopeKey("yubikeyoffline", id);
}

Misbehaviour MisbehaviourFromFields(const std::map<std::string, std::string>& fields)
{
    Misbehaviour m;
    const auto mode = fields.find("mode");
    if (mode != fields.end())
        m.mode = mode->second;
    // The shorthand is expanded before the status field is read, so mode 500 with status 503 gives
    // status 503.
    if (m.mode == "500") {
        m.mode = "status";
        m.status = 500;
    }
    m.count = int(ToLong(fields, "count", 1));
    m.delayMs = ToLong(fields, "delayms", 0);
    m.status = int(ToLong(fields, "status", m.status));
    const auto location = fields.find("location");
    if (location != fields.end())
        m.location = location->second;
    return m;
}

bool ParseServiceAccounts(
    const std::string& text, const std::string& baseDir, std::vector<ServiceAccount>& accounts, std::string& error)
{
    // Cleared first, so on failure the list holds the accounts parsed before the bad one.
    accounts.clear();
    // Parsing without exceptions yields a discarded value on bad JSON, which the check below
    // reports.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object() || !document.contains("accounts") ||
        !document["accounts"].is_array()) {
        error = "the fixture must be a JSON object with an \"accounts\" array";
        return false;
    }
    for (const json& entry : document["accounts"]) {
        ServiceAccount account;
        if (!LoadAccount(entry, baseDir, account, error))
            return false;
        accounts.push_back(std::move(account));
    }
    return true;
}

bool LoadServiceAccounts(const std::string& path, std::vector<ServiceAccount>& accounts, std::string& error)
{
    std::string text;
    if (!ReadFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    const size_t slash = path.rfind('/');
    // "fixtures/a.json" gives "fixtures"; a bare "a.json" gives ".".
    const std::string baseDir = slash == std::string::npos ? "." : path.substr(0, slash);
    return ParseServiceAccounts(text, baseDir, accounts, error);
}
