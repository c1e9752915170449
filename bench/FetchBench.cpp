// Time and peak memory to fetch a generated vault from the local test service
// to a model, end to end and by stage, for 1,000 and 10,000 sites (or the
// sizes given on the command line).
//
// The service runs as its own process (fobbet-testservice on 127.0.0.1), so
// the memory measured is the client's alone. Each size is fetched in a fresh
// process (this program re-run with "--child"): its first fetch is the cold
// end-to-end figure, and the rise of the peak resident set (getrusage
// ru_maxrss) from just before the request to the finished model is the peak
// memory of a fetch. Warm figures are medians of a few runs in that process.
//
// End to end is what the open window does: the request through the
// pipeline's worker threads, the answer parsed into an XmlData, the vault
// document and its encrypted copy, and the model built by ParseXml. The
// reference measured in the same run is opening the equivalent local data
// file to a model, the same work without the service, for time and for
// memory (in a fresh process of its own).

#include "app/Properties.h"
#include "bench/BenchSupport.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "messaging/ThreadReceive.h"
#include "messaging/ThreadSend.h"
#include "messaging/XmlData.h"
#include "messaging/wxEVENT.h"
#include "net/Http.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestServiceProcess.h"
#include "ui/open/OpenUser.h"
#include "ui/open/ServerFetcher.h"
#include "vault/DataFile.h"
#include "vault/VaultParser.h"

#include <wx/evtloop.h>
#include <wx/init.h>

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
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const EMAIL = "bench@example.com";
const char* const PASSWORD = "bench master password";
const int WARM_RUNS = 5;

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

wxString Wide(const char* text)
{
    return wxString::FromUTF8(text);
}

// Plays the open window for one fetch: posts the flow's requests through the
// pipeline, hands the answers to the fetcher, parses the document it is
// handed, and ends the event loop when no request is left.
class BenchWindow : public OpenUser, public wxEvtHandler {
public:
    explicit BenchWindow(Properties& properties) : m_properties(properties), m_fetcher(properties, *this)
    {
        Bind(wxEVT_MESSAGE, &BenchWindow::Events, this, 18);
    }

    // True when the vault arrived and became a model of `accounts` sites.
    bool Fetch(ThreadSend& pipeline, VaultData& vault)
    {
        m_pipeline = &pipeline;
        m_vault = &vault;
        m_parsed = false;
        m_fetcher.StartFetch(Wide(EMAIL), Wide(PASSWORD));
        wxEventLoop loop;
        m_loop = &loop;
        loop.Run();
        m_loop = nullptr;
        return m_parsed;
    }

    void ShowMessage(const wxString& caption, const wxString& text, MessageIcon) override
    {
        std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    }
    SecondFactorAnswer AskSecondFactor(const SecondFactorRequest&) override { return SecondFactorAnswer(); }
    void HandOverDocument(std::string document) override
    {
        m_parsed = ParseXml(std::move(document), *m_vault, m_properties).ok;
    }
    void ShowProgress() override {}
    void CloseProgress() override {}
    void ShowFieldError(OpenField, const wxString& text) override
    {
        std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    }
    void RememberCredentials() override {}
    void PostServerRequest(const wxString& command, const std::map<wxString, wxString>& fields) override
    {
        wxEVENT request(0);
        for (const auto& field : fields)
            request.SetStringParam(field.first, field.second);
        request.SetCaller(this, 18, command + wxS("ack"));
        ++m_unanswered;
        m_pipeline->Post(command, request);
    }

private:
    void Events(wxEVENT& message)
    {
        --m_unanswered;
        m_fetcher.Events(message);
        if (m_unanswered == 0 && m_loop)
            m_loop->Exit(0);
    }

    Properties& m_properties;
    ServerFetcher m_fetcher;
    ThreadSend* m_pipeline = nullptr;
    VaultData* m_vault = nullptr;
    wxEventLoop* m_loop = nullptr;
    int m_unanswered = 0;
    bool m_parsed = false;
};

// The raw exchange: the first request's form POST and the whole body.
bool Exchange(const std::string& url, std::string& body)
{
    Http http;
    body.clear();
    if (!http.Connect(Wide(url.c_str()), false))
        return false;
    http.AddQueryField(wxS("reqid"), wxS("0"));
    http.AddPostField(wxS("cmd"), wxS("fobbetgetdata"));
    http.AddPostField(wxS("email"), Wide(EMAIL));
    http.AddPostField(wxS("passwordhash"), DerivePasswordHash(Wide(EMAIL), Wide(PASSWORD)));
    http.AddPostField(wxS("mobile"), wxS("1"));
    size_t read = 0;
    return http.Request(wxS("FORMPOST"), wxString()) && http.ReadResponse(body, 0, read);
}

// One size in this fresh process; prints "key=value" lines for the parent.
int Child(const std::string& baseUrl)
{
    wxInitializer initializer;
    Properties properties;
    properties.SetString(wxS("URLPrefix2"), Wide(baseUrl.c_str()));
    properties.SetString(wxS("TessarinAppName"), wxS("fobbet"));
    properties.SetString(wxS("TessarinVersion"), wxS("1.70.1"));
    ThreadSend pipeline(properties);
    BenchWindow window(properties);

    size_t accounts = 0;
    {
        const long rssBefore = MaxRssKb();
        const auto start = Clock::now();
        VaultData vault;
        if (!window.Fetch(pipeline, vault))
            return 1;
        accounts = vault.accounts.size();
        std::printf("cold_ms=%.2f\nrss_kb=%ld\n", Milliseconds(start), MaxRssKb() - rssBefore);
    }
    std::printf("accounts=%zu\n", accounts);
    std::printf("total_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        VaultData vault;
        window.Fetch(pipeline, vault);
    }));

    std::printf("derive_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        DeriveKeyHex(Wide(EMAIL), Wide(PASSWORD));
        DerivePasswordHash(Wide(EMAIL), Wide(PASSWORD));
    }));
    const std::string url = baseUrl + "tessarin/api.php";
    std::string body;
    std::printf("exchange_ms=%.2f\n", MedianOf(WARM_RUNS, [&] { Exchange(url, body); }));
    std::printf("response_bytes=%zu\n", body.size());

    std::printf("response_parse_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        XmlData data;
        int row = 0;
        int column = 0;
        wxString description;
        ThreadReceive::Parse(body, data, properties, row, column, description);
    }));
    XmlData data;
    int row = 0;
    int column = 0;
    wxString description;
    if (!ThreadReceive::Parse(body, data, properties, row, column, description) || data.children.empty())
        return 1;
    const std::string keyhex = ToUtf8(DeriveKeyHex(Wide(EMAIL), Wide(PASSWORD)));
    std::string document;
    // The answer parse leaves a document this large in UTF-8: taking it out is a move.
    std::printf("document_ms=%.2f\n", MedianOf(1, [&] { document = data.TakeUtf8Value(0, wxS("xml")); }));
    std::printf("document_bytes=%zu\n", document.size());
    std::printf("copy_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        std::string copy;
        std::string kind;
        BuildEncryptedCopy(ServiceDataRow(), document, keyhex, copy, kind);
    }));
    properties.SetString(wxS("keyhextemp"), Wide(keyhex.c_str()));
    std::printf("parsexml_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        VaultData vault;
        ParseXml(document, vault, properties);
    }));

    // The reference: the same vault opened from a local data file.
    const std::string file = Encrypt(keyhex, document);
    std::printf("local_open_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        const std::string text = DecryptDataFileContent(file, EMAIL, keyhex);
        VaultData vault;
        ParseXml(text, vault, properties);
    }));
    return 0;
}

// The reference for memory: opening the same vault from a local data file,
// first thing in a fresh process.
int LocalChild(size_t sites)
{
    std::string file;
    std::string keyhex;
    {
        const VaultGenerator generator(EMAIL, PASSWORD, sites);
        file = generator.DataFile(VaultForm::Xml);
        keyhex = generator.KeyHex();
    }
    Properties properties;
    properties.SetString(wxS("keyhextemp"), Wide(keyhex.c_str()));
    const long rssBefore = MaxRssKb();
    {
        const std::string text = DecryptDataFileContent(file, EMAIL, keyhex);
        VaultData vault;
        if (!ParseXml(text, vault, properties))
            return 1;
    }
    std::printf("local_rss_kb=%ld\n", MaxRssKb() - rssBefore);
    return 0;
}

void Report(size_t sites, const ChildFigures& r)
{
    const double responseMb = r.Get("response_bytes") / 1e6;
    const double stages = r.Get("exchange_ms") + r.Get("response_parse_ms") + r.Get("document_ms") + r.Get("copy_ms") +
        r.Get("parsexml_ms");
    std::printf("%zu sites: answer %.2f MB, vault document %.2f MB, %.0f accounts\n", sites, responseMb,
        r.Get("document_bytes") / 1e6, r.Get("accounts"));
    std::printf("  end to end %.1f ms (cold %.1f ms), %.2fx opening the same vault from a local file (%.1f ms)\n",
        r.Get("total_ms"), r.Get("cold_ms"), r.Get("total_ms") / r.Get("local_open_ms"), r.Get("local_open_ms"));
    std::printf("  stages: key and login hash %.2f ms, exchange %.1f ms, answer parse %.1f ms, document to "
                "UTF-8 %.1f ms, encrypted copy %.1f ms, ParseXml %.1f ms; the rest (threads, events, copies, "
                "wipes, freeing) %.1f ms\n",
        r.Get("derive_ms"), r.Get("exchange_ms"), r.Get("response_parse_ms"), r.Get("document_ms"), r.Get("copy_ms"),
        r.Get("parsexml_ms"), r.Get("total_ms") - r.Get("derive_ms") - stages);
    std::printf("  peak memory of the first fetch: resident +%.1f MB = %.1fx the answer, %.2fx opening the same "
                "vault from a local file (+%.1f MB)\n\n",
        r.Get("rss_kb") / 1e3 * 1.024, r.Get("rss_kb") * 1024 / r.Get("response_bytes"),
        r.Get("rss_kb") / r.Get("local_rss_kb"), r.Get("local_rss_kb") / 1e3 * 1.024);
}

int Parent(const char* self, const std::vector<size_t>& sizes)
{
    char folder[] = "/tmp/fobbet-fetch-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::printf("Fetching a generated vault from the local test service to a model (median of %d warm runs; "
                "cold = first fetch in a fresh process)\n\n",
        WARM_RUNS);
    int rc = 0;
    for (size_t sites : sizes) {
        const std::string accounts = std::string(folder) + "/accounts.json";
        std::ofstream(accounts) << "{\"accounts\": [{\"email\": \"" << EMAIL << "\", \"password\": \"" << PASSWORD
                                << "\", \"vault\": {\"sites\": " << sites << "}}]}\n";
        TestServiceProcess service;
        TestServiceProcess::Options options;
        options.accountsFile = accounts;
        std::string error;
        if (!service.Start(options, error)) {
            std::printf("%zu sites: the test service did not start: %s\n", sites, error.c_str());
            rc = 1;
            continue;
        }
        ChildFigures r;
        if (!RunChild(self, "--child", service.BaseUrl(), r) || !RunChild(self, "--local", std::to_string(sites), r)) {
            std::printf("%zu sites: the fetch failed\n", sites);
            rc = 1;
        } else {
            Report(sites, r);
        }
        service.Stop();
        std::remove(accounts.c_str());
    }
    rmdir(folder);
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // The service is on 127.0.0.1; no proxy named in the environment applies.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--local") == 0)
        return LocalChild(std::strtoul(argv[2], nullptr, 10));
    std::vector<size_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty())
        sizes = {1000, 10000};
    return Parent("/proc/self/exe", sizes);
}
