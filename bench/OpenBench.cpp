// Time and peak memory to open a generated data file to a model, split by
// stage, for 1,000, 10,000 and 50,000 sites; and the XML parse alone with
// pugixml beside TinyXML on the same document.
//
// Each size is opened in a fresh process (this program re-run with
// "--child"), so that the peak resident set (getrusage ru_maxrss) belongs to
// that open alone: the figure is the rise of ru_maxrss from just before the
// file is read to just after the model is built, i.e. file bytes, every
// intermediate copy and the model together. A second figure counts the heap
// directly during that first open: every operator new and every pugixml
// allocation is tracked (current and peak bytes, by malloc_usable_size);
// C-level mallocs inside the string library's conversions are not seen by
// it, which is why the resident figure is the one to hold against the file
// size.

#include "app/Properties.h"
#include "bench/BenchSupport.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "tools/generator/VaultGenerator.h"
#include "vault/DataFile.h"
#include "vault/DecryptCache.h"
#include "vault/VaultParser.h"
#include "vault/XmlVaultReader.h"

#include <pugixml.hpp>
#include <tinyxml.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Counting is switched on only around the measured open: the timed runs
// pay nothing but the flag test. The benchmark is single-threaded.
bool g_counting = false;
size_t g_heapNow = 0;
size_t g_heapPeak = 0;

void* Counted(void* p)
{
    if (p && g_counting) {
        g_heapNow += malloc_usable_size(p);
        g_heapPeak = std::max(g_heapPeak, g_heapNow);
    }
    return p;
}

void Uncounted(void* p)
{
    if (p && g_counting)
        g_heapNow -= std::min(g_heapNow, malloc_usable_size(p));
    std::free(p);
}

void* PugiAllocate(size_t size)
{
    return Counted(std::malloc(size));
}

}  // namespace

void* operator new(size_t size)
{
    if (void* p = Counted(std::malloc(size ? size : 1)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return Counted(std::malloc(size ? size : 1));
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return Counted(std::malloc(size ? size : 1));
}
void operator delete(void* p) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p) noexcept
{
    Uncounted(p);
}
void operator delete(void* p, size_t) noexcept
{
    Uncounted(p);
}
void operator delete[](void* p, size_t) noexcept
{
    Uncounted(p);
}

namespace {

const char* const EMAIL = "bench@example.com";
const char* const PASSWORD = "bench master password";
const int WARM_RUNS = 5;

// Times opening to a model; the model is destroyed after the clock stops.
double MedianOpen(int runs, const std::function<void(VaultData&)>& open)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        VaultData vault;
        const auto start = Clock::now();
        open(vault);
        times.push_back(Milliseconds(start));
    }
    return Median(times);
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool IsEncryptedAttribute(const char* element, const char* name, const pugi::xml_node& node)
{
    if (std::strcmp(element, "account") == 0)
        return !std::strcmp(name, "name") || !std::strcmp(name, "group") || !std::strcmp(name, "extra");
    if (std::strcmp(element, "login") == 0)
        return !std::strcmp(name, "u") || !std::strcmp(name, "p");
    if (std::strcmp(name, "value") != 0)
        return false;
    const char* type = node.attribute("type").value();
    return !std::strcmp(type, "text") || !std::strcmp(type, "password");
}

// Calls visit(value, length) for every encrypted attribute of the document.
void ForEachEncrypted(const pugi::xml_document& document, const std::function<void(const char*, size_t)>& visit)
{
    const pugi::xml_node accounts = document.document_element().child("accounts");
    std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& node) {
        for (const pugi::xml_attribute& a : node.attributes()) {
            const size_t length = std::strlen(a.value());
            if (length != 0 && IsEncryptedAttribute(node.name(), a.name(), node))
                visit(a.value(), length);
        }
        for (const pugi::xml_node& child : node.children())
            walk(child);
    };
    for (const pugi::xml_node& account : accounts.children())
        walk(account);
}

// One open in this fresh process; prints "key=value" lines for the parent.
int Child(const std::string& path)
{
    pugi::set_memory_management_functions(PugiAllocate, Uncounted);
    const VaultGenerator none(EMAIL, PASSWORD, 0);  // the key only
    const std::string keyhex = none.KeyHex();
    Properties properties;
    properties.SetString(wxS("keyhextemp"), wxString::FromUTF8(keyhex.c_str()));

    const long rssBefore = MaxRssKb();
    g_counting = true;
    auto start = Clock::now();
    std::string content = ReadFile(path);
    const double readMs = Milliseconds(start);

    start = Clock::now();
    size_t accounts = 0;
    {
        const std::string document = DecryptDataFileContent(content, EMAIL, keyhex);
        VaultData vault;
        if (!IsAcceptableDocument(document) || !ParseXml(document, vault, properties))
            return 1;
        accounts = vault.accounts.size();
        std::printf("cold_ms=%.2f\n", Milliseconds(start));
        std::printf("rss_kb=%ld\n", MaxRssKb() - rssBefore);
        std::printf("heap_peak=%zu\n", g_heapPeak);
        std::printf("model_heap=%zu\n", g_heapNow - content.capacity() - document.capacity());
    }
    g_counting = false;
    std::printf("read_ms=%.2f\naccounts=%zu\n", readMs, accounts);

    std::printf("total_ms=%.2f\n", MedianOpen(WARM_RUNS, [&](VaultData& vault) {
        const std::string document = DecryptDataFileContent(content, EMAIL, keyhex);
        ParseXml(document, vault, properties);
    }));

    std::string decoded;
    std::printf(
        "base64_ms=%.2f\n", MedianOf(WARM_RUNS, [&] { decoded = Base64Decode(content.data(), content.size()); }));
    std::string xml;
    std::printf("outer_ms=%.2f\n",
        MedianOf(WARM_RUNS, [&] { xml = Decrypt(keyhex, decoded.data(), decoded.size(), false, false); }));
    std::printf(
        "parsexml_ms=%.2f\n", MedianOpen(WARM_RUNS, [&](VaultData& vault) { ParseXml(xml, vault, properties); }));
    std::vector<char> buffer;
    pugi::xml_document document;
    std::printf("xmlparse_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        buffer.assign(xml.begin(), xml.end());
        document.load_buffer_inplace(buffer.data(), buffer.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    }));
    std::printf("decrypt_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        ForEachEncrypted(document, [&](const char* value, size_t length) { DecryptAttribute(value, length, keyhex); });
    }));
    size_t values = 0;
    DecryptCache distinct;
    ForEachEncrypted(document, [&](const char* value, size_t length) {
        ++values;
        if (!distinct.Find(keyhex, value, length))
            distinct.Insert(value, length, std::string_view());
    });
    std::printf("values=%zu\ndistinct=%zu\n", values, distinct.Size());
    return 0;
}

// MB/s (10^6 bytes) of the XML parse alone, best of several runs.
void CompareParsers(const std::string& xml)
{
    const double mb = xml.size() / 1e6;
    std::vector<char> buffer;
    const double pugi = MedianOf(WARM_RUNS, [&] {
        buffer.assign(xml.begin(), xml.end());
        pugi::xml_document document;
        document.load_buffer_inplace(buffer.data(), buffer.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    });
    const double tiny = MedianOf(WARM_RUNS, [&] {
        TiXmlDocument document;
        document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    });
    std::printf("  XML parse alone, %.1f MB: pugixml %.1f ms (%.0f MB/s), TinyXML %.1f ms (%.0f MB/s), "
                "pugixml %.1fx faster\n",
        mb, pugi, mb / (pugi / 1e3), tiny, mb / (tiny / 1e3), tiny / pugi);
}

int Parent(const char* self, const std::vector<size_t>& sizes)
{
    char folder[] = "/tmp/fobbet-open-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::printf("Opening a generated XML data file to a model (median of %d warm runs; cold = first open in a "
                "fresh process)\n\n",
        WARM_RUNS);
    int rc = 0;
    for (size_t sites : sizes) {
        const std::string path = std::string(folder) + "/vault_" + std::to_string(sites) + ".xml";
        std::string xml;
        size_t fileSize = 0;
        {
            const VaultGenerator generator(EMAIL, PASSWORD, sites);
            const std::string file = generator.DataFile(VaultForm::Xml);
            std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
            fileSize = file.size();
            xml = generator.Xml();
        }
        ChildFigures r;
        if (!RunChild(self, "--child", path, r)) {
            std::printf("%zu sites: the open failed\n", sites);
            rc = 1;
            continue;
        }
        std::remove(path.c_str());
        const double fileMb = fileSize / 1e6;
        const double model = r.Get("parsexml_ms") - r.Get("xmlparse_ms") - r.Get("decrypt_ms");
        std::printf("%zu sites: file %.2f MB, document %.2f MB, %.0f accounts\n", sites, fileMb, xml.size() / 1e6,
            r.Get("accounts"));
        std::printf("  total %.1f ms (cold %.1f ms; reading the file %.1f ms more)\n", r.Get("total_ms"),
            r.Get("cold_ms"), r.Get("read_ms"));
        std::printf("  stages: base64 %.1f ms, outer decryption %.1f ms, XML parse %.1f ms, attribute decryption "
                    "%.1f ms (%.0f values, %.0f distinct), model building %.1f ms (ParseXml %.1f ms less parse "
                    "and decryption)\n",
            r.Get("base64_ms"), r.Get("outer_ms"), r.Get("xmlparse_ms"), r.Get("decrypt_ms"), r.Get("values"),
            r.Get("distinct"), model, r.Get("parsexml_ms"));
        std::printf("  peak memory: resident +%.1f MB = %.1fx the file; counted heap peak %.1f MB = %.1fx; "
                    "model alone %.1f MB\n",
            r.Get("rss_kb") / 1e3 * 1.024, r.Get("rss_kb") * 1024 / double(fileSize), r.Get("heap_peak") / 1e6,
            r.Get("heap_peak") / double(fileSize), r.Get("model_heap") / 1e6);
        CompareParsers(xml);
        std::printf("\n");
    }
    rmdir(folder);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2]);
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 10000, 50000};
    return Parent("/proc/self/exe", sizes);
}
