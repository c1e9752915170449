// fobbet-gen: writes a generated vault as a data file (or as the plain
// document) for tests, benchmarks and manual checks.
#include "tools/generator/VaultGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char* const USAGE =
    "usage: fobbet-gen --email E --password P --sites N --form xml|binary\n"
    "                  [--envelope KIND --factor VALUE] [--sxml] [--plain-xml] [--realistic] --out FILE\n"
    "  KIND: ozmiraoffline, yubikeyoffline, ozmiraonline, yubikeyonline\n"
    "  --plain-xml writes the decrypted document instead of a data file\n"
    "  --realistic makes sites as real vaults look (long notes, ~25 attributes, 40 groups)\n";

struct Options {
    std::string email, password, form = "xml", envelope, factor, out;
    long sites = -1;
    bool sxml = false;
    bool plain = false;
    bool realistic = false;
};

bool ParseArguments(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sxml") {
            o.sxml = true;
            continue;
        }
        if (arg == "--realistic") {
            o.realistic = true;
            continue;
        }
        if (arg == "--plain-xml") {
            o.plain = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (arg == "--email")
            o.email = value;
        else if (arg == "--password")
            o.password = value;
        else if (arg == "--sites")
            o.sites = std::strtol(value.c_str(), nullptr, 10);
        else if (arg == "--form")
            o.form = value;
        else if (arg == "--envelope")
            o.envelope = value;
        else if (arg == "--factor")
            o.factor = value;
        else if (arg == "--out")
            o.out = value;
        else
            return false;
    }
    return !o.email.empty() && o.sites >= 0 && !o.out.empty() && (o.form == "xml" || o.form == "binary");
}

int Fail(const std::string& message)
{
    std::cerr << "fobbet-gen: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseArguments(argc, argv, o)) {
        std::cerr << USAGE;
        return 2;
    }
    const VaultForm form = o.form == "xml" ? VaultForm::Xml : VaultForm::Binary;
    const VaultGenerator generator(
        o.email, o.password, static_cast<size_t>(o.sites), o.realistic ? VaultStyle::Realistic : VaultStyle::Plain);

    std::string content;
    if (o.plain) {
        content = generator.Document(form);
    } else if (!o.envelope.empty()) {
        content = generator.EnvelopeDataFile(form, o.envelope, o.factor);
        if (content.empty())
            return Fail("unknown envelope kind or unusable factor");
    } else {
        content = generator.DataFile(form);
    }
    if (o.sxml && !VaultGenerator::ProtectedDataFile(content, content))
        return Fail("cannot protect this content (binary data, or no per-user key)");

    std::ofstream file(o.out, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!file.flush())
        return Fail("cannot write " + o.out);
    return 0;
}
