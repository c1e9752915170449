/*
 * Builds a JSON tree from the vault, one helper per level. Each level contributes an "attributes"
 * object, and the vault, accounts and logins add arrays of their children. Write then serialises
 * the whole tree.
 */
#include "cli/VaultJson.h"

#include "vault/VaultData.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

Json Attributes(const AttributeMap& attributes)
{
    Json object = Json::object();
    for (const auto& attribute : attributes)
        object[std::string(attribute.first)] = std::string(attribute.second);
    return object;
}

Json LoginJson(const Login& login)
{
    Json fields = Json::array();
    for (const FormField& field : login.fields)
        fields.push_back(Json{{"attributes", Attributes(field.attributes)}});
    return Json{{"attributes", Attributes(login.attributes)}, {"fields", std::move(fields)}};
}

Json AccountJson(const Account& account)
{
    Json logins = Json::array();
    for (const Login& login : account.logins)
        logins.push_back(LoginJson(login));
    return Json{{"attributes", Attributes(account.attributes)}, {"logins", std::move(logins)}};
}

}  // namespace

std::string VaultJson::Write(const VaultData& vault)
{
    Json accounts = Json::array();
    for (const Account& account : vault.accounts)
        accounts.push_back(AccountJson(account));
    // Keys print sorted, since nlohmann::json objects use std::map, so "accounts" comes before
    // "attributes".
    const Json document{{"attributes", Attributes(vault.attributes)}, {"accounts", std::move(accounts)}};
    // The model's text is valid UTF-8 already; replace keeps a stray code
    // point from aborting the whole export.
    return document.dump(2, ' ', false, Json::error_handler_t::replace);
}
