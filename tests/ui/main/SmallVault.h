/*
 * Builds an in-memory VaultData from a list of sites and supplies the fixed list the list tests
 * use. Make turns each Site into one Account: its attribute pairs go into the account's
 * AttributeMap, and its login pairs, when there are any, go into a single login record. Every name
 * and value passes through the vault's Store before it is set.
 */
#pragma once

#include "vault/VaultData.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The vault the list tests open: six sites in three groups, a shared one, a
// protected one with notes, one never modified, and a placeholder that is not
// listed.
namespace SmallVault {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The pairs of attributes go to the account and those of login to its only login; an empty login
// gives an account with no logins at all.
struct Site {
    Attributes attributes;
    Attributes login;
};

inline std::shared_ptr<const VaultData> Make(const std::vector<Site>& sites)
{
    auto vault = std::make_shared<VaultData>();
    // The map is given what vault->Store returns for each name and value, not the caller's
    // strings.
    auto fill = [&vault](AttributeMap& map, const Attributes& attributes) {
        for (const auto& [name, value] : attributes)
            map.Set(vault->Store(name), vault->Store(value));
    };
    for (const Site& site : sites) {
        Account account;
        fill(account.attributes, site.attributes);
        // The last site of Sites() has no login pairs, so it is pushed without a login record.
        if (!site.login.empty()) {
            account.logins.emplace_back();
            fill(account.logins.back().attributes, site.login);
        }
        vault->accounts.push_back(std::move(account));
    }
    return vault;
}

inline std::vector<Site> Sites()
{
    // The pairs mix non-ASCII names and groups, an empty password, differing last_touch values
    // (one of them not a number) and flags such as fav, pwprotect, sharedfromaid and autologin.
    return {
        {{{"name", "Bank"}, {"group", "Money"}, {"url", "https://bank.example"}, {"fav", "1"},
             {"last_touch", "1700000000"}},
            {{"u", "owner"}, {"p", "s3cret"}}},
        {{{"name", "Ñandú Club"}, {"group", "ПОДПИСКИ"}, {"url", "https://club.example"}, {"last_touch", "0"},
             {"extra", "Members only"}},
            {{"u", "birdy"}, {"p", ""}}},
        {{{"name", "Team drive"}, {"group", "Money"}, {"url", "https://drive.example"}, {"sharedfromaid", "42"},
             {"last_touch", "1600000000"}},
            {{"u", "team"}, {"p", "shared-pw"}}},
        {{{"name", "Vault box"}, {"group", "Money"}, {"url", "https://box.example"}, {"pwprotect", "1"},
             {"extra", "PIN 1234"}, {"last_touch", "1650000000"}},
            {{"u", "boxer"}, {"p", "box-pw"}}},
        {{{"name", "Mail"}, {"group", "Always Autologin"}, {"url", "https://mail.example"}, {"autologin", "1"},
             {"sn", "1"}, {"last_touch", "junk"}},
            {{"u", "MAILER"}, {"p", "m41l"}}},
        {{{"name", "Money"}, {"group", "Money"}, {"url", "http://group"}}, {}},
    };
}

}  // namespace SmallVault
