#include "app/Diagnostics.h"
#include "fuzz/FuzzSupport.h"
#include "vault/SimpleXmlScanner.h"
#include "vault/VaultData.h"
#include "vault/VaultParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The model and the reports a parse left, the reports without their times.
std::string Parse(std::string text)
{
    VaultData vault;
    const ParseResult result = ParseXml(std::move(text), vault, FuzzSupport::KeyedProperties());
    std::string outcome = result.ok ? "ok\n" : "failed\n";
    auto add = [&outcome](const AttributeMap& attributes) {
        for (const auto& [name, value] : attributes)
            outcome.append(name).append("=").append(value).append(" ");
        outcome += "\n";
    };
    add(vault.attributes);
    for (const Account& account : vault.accounts) {
        add(account.attributes);
        for (const Login& login : account.logins) {
            add(login.attributes);
            for (const FormField& field : login.fields)
                add(field.attributes);
        }
    }
    for (const wxString& message : Diagnostics::Instance().CollectedMessages())
        outcome += message.AfterFirst('_').utf8_string() + "\n";
    FuzzSupport::ForgetReports();
    return outcome;
}

bool ScansThrough(const std::string& text)
{
    SimpleXmlScanner scanner(text.data(), text.size());
    SimpleXmlScanner::Token token;
    do
        token = scanner.Next();
    while (token == SimpleXmlScanner::Token::Start || token == SimpleXmlScanner::Token::End);
    return token == SimpleXmlScanner::Token::Done;
}

}  // namespace

// The whole document parser (XML, or "TSB64" binary) on arbitrary text. A
// document the tag scan takes must read exactly as the full XML parser reads
// it: a comment before the root's end tag sends it to the full parser
// without changing what it holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string plain = Parse(text);
    if (text.find('\0') != std::string::npos || !ScansThrough(text))
        return 0;
    const size_t rootEnd = text.rfind("</");
    if (rootEnd == std::string::npos)
        return 0;
    std::string treeForm = text;
    treeForm.insert(rootEnd, "<!---->");
    if (Parse(treeForm) != plain) {
        std::fprintf(stderr, "the tag scan and the full parser read this document differently\n");
        std::abort();
    }
    return 0;
}
