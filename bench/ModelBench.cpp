// The vault model's targets in one run, on realistic generated vaults (long
// multi-line notes, about 25 attributes a site, 40 groups, ECB and CBC mixed):
//
// - whole-process `fobbet-cli export --format csv` at 1, 10,000 and 50,000
//   sites: wall time, CPU time and peak resident memory (wait4's rusage),
//   the marginal cost per site and how 50,000 scales against 10,000;
// - the model's own size per site beside the values' UTF-8 bytes;
// - ParseXml cold (first parse in a fresh process) against warm;
// - the stage split of an open (read, base64, outer decryption, XML parse,
//   attribute decryption, model, CSV);
// - whole-process `fobbet-cli fetch` of the 10,000-site vault from the local
//   test service: wall time and peak memory against the answer's size.
//
// The machine is shared: wall times are medians and CPU times are given
// beside them, since a busy machine stretches the one and not the other.

#include "app/FileHelpers.h"
#include "app/Properties.h"
#include "bench/BenchSupport.h"
#include "crypto/Codecs.h"
#include "crypto/VaultCrypto.h"
#include "net/Http.h"
#include "tools/generator/VaultGenerator.h"
#include "tools/testservice/TestServiceProcess.h"
#include "ui/export/CsvWriter.h"
#include "vault/DataFile.h"
#include "vault/SimpleXmlScanner.h"
#include "vault/VaultParser.h"
#include "vault/XmlParseMemory.h"
#include "vault/XmlVaultReader.h"

#include <pugixml.hpp>

#include <wx/init.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The one account every generated vault, the CLI's stdin line and the test service's accounts file
// share, so the key the child derives from it opens every file written here.
const char* const EMAIL = "bench@example.com";
const char* const PASSWORD = "bench master password";
// Runs behind each median, in process and whole-process alike; the 50,000-site export takes 3
// instead.
const int WARM_RUNS = 5;

// One whole-process measurement; status stays -1 when the pipe fails, the CLI is killed by a
// signal or the report cannot be read back.
struct ProcessRun {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;
    int status = -1;
};

// Runs fobbet-cli with the master password on stdin and stdout thrown away.
ProcessRun RunCliHere(const std::vector<std::string>& arguments)
{
    // Left at its defaults, with status -1, if the pipe cannot be made.
    ProcessRun result;
    int input[2];
    if (pipe(input) != 0)
        return result;
    // The clock starts before fork, so the wall time includes fork and exec as well as the CLI's
    // own work.
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child the pipe's read end becomes stdin; both original ends are then closed, so
        // the parent's write end is the only one left and its close ends the input.
        dup2(input[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(input[0]);
        close(input[1]);
        std::vector<char*> argv{const_cast<char*>(FOBBET_CLI_PATH)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // If execv returns, 127 is the exit status the parent reads back.
        execv(FOBBET_CLI_PATH, argv.data());
        _exit(127);
    }
    close(input[0]);
    const std::string line = std::string(PASSWORD) + "\n";
    // The password and a newline, then the write end is closed; a failed write is only reported,
    // and the wait still follows.
    if (write(input[1], line.data(), line.size()) < 0)
        std::perror("write");
    close(input[1]);
    rusage usage{};
    int status = 0;
    // wait4 gives this one child's usage; on Linux ru_maxrss is in kilobytes, so dividing by 1024
    // gives MiB, which the later ratios turn back into bytes with 1048576.
    wait4(pid, &status, 0, &usage);
    result.wallMs = Milliseconds(start);
    // User plus system time: seconds times 1e3 plus microseconds over 1e3, e.g. 0 s 120000 us user
    // and 0 s 30000 us system give 150 ms.
    result.cpuMs =
        (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    result.peakMb = usage.ru_maxrss / 1024.0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs fobbet-cli from a small process of its own (this program started
// afresh with "--run-cli"): a child forked from the bench itself would count
// the bench's memory, shared with it until exec, in its peak.
ProcessRun RunCli(const std::vector<std::string>& arguments)
{
    // Defaults, with status -1, if the pipe cannot be made.
    ProcessRun result;
    int report[2];
    if (pipe(report) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        // The pipe's write end becomes fd 3, where main's "--run-cli" branch writes its one line
        // with dprintf.
        dup2(report[1], 3);
        std::vector<char*> argv{const_cast<char*>("fobbet_model_bench"), const_cast<char*>("--run-cli")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // /proc/self/exe re-runs this same binary; the first argv entry is only a label.
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    // The parent drops its write end, so the read loop ends on EOF once every process holding fd 3
    // has exited.
    close(report[1]);
    char text[256] = {};
    size_t used = 0;
    ssize_t n = 0;
    // At most 255 bytes are read, so the zero-filled buffer keeps its terminating zero for sscanf.
    while (used < sizeof text - 1 && (n = read(report[0], text + used, sizeof text - 1 - used)) > 0)
        used += static_cast<size_t>(n);
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Any of the four fields missing, as when the re-run failed before writing, marks the run as
    // failed.
    if (std::sscanf(text, "%lf %lf %lf %d", &result.wallMs, &result.cpuMs, &result.peakMb, &result.status) != 4)
        result.status = -1;
    return result;
}

// Medians of several runs (the peak is the largest seen).
ProcessRun MedianRun(int runs, const std::vector<std::string>& arguments)
{
    // Wall and CPU times go to separate medians, e.g. walls 40, 42, 90 ms give 42; status is the
    // last run's.
    std::vector<double> wall, cpu;
    ProcessRun result;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = RunCli(arguments);
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        result.peakMb = std::max(result.peakMb, run.peakMb);
        result.status = run.status;
    }
    result.wallMs = Median(wall);
    result.cpuMs = Median(cpu);
    return result;
}

// Opened at its end, so tellg is the size; 0 when the file cannot be opened.
size_t FileSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    return file ? static_cast<size_t>(file.tellg()) : 0;
}

// Encrypted are name, group and extra on an account, u and p on a login, and on any other element
// only value, and only when its type is text or password.
bool IsEncrypted(const pugi::xml_node& node, const char* name)
{
    const char* element = node.name();
    if (!std::strcmp(element, "account"))
        return !std::strcmp(name, "name") || !std::strcmp(name, "group") || !std::strcmp(name, "extra");
    if (!std::strcmp(element, "login"))
        return !std::strcmp(name, "u") || !std::strcmp(name, "p");
    const char* type = node.attribute("type").value();
    return !std::strcmp(name, "value") && (!std::strcmp(type, "text") || !std::strcmp(type, "password"));
}

// Walks the whole tree recursively; empty values are skipped and repeats are kept, for the count
// of all values.
void CollectEncrypted(const pugi::xml_node& node, std::vector<std::string>& values)
{
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (*a.value() && IsEncrypted(node, a.name()))
            values.emplace_back(a.value());
    }
    for (const pugi::xml_node& child : node.children())
        CollectEncrypted(child, values);
}

// Bytes the model's own structure takes beyond the texts it points at.
size_t StructureBytes(const VaultData& vault, size_t& valueBytes)
{
    // Adds each value's bytes to valueBytes as it goes, and returns the bytes of the entries
    // themselves.
    auto map = [&valueBytes](const AttributeMap& attributes) {
        for (const auto& entry : attributes)
            valueBytes += entry.second.size();
        // Entries as laid out, plus the allocation's own header.
        return attributes.size() * sizeof(AttributeMap::Entry);
    };
    // Vectors count by capacity, so reserved but unused slots are included; the texts they point
    // at go to valueBytes instead.
    size_t bytes = sizeof(VaultData) + map(vault.attributes) + vault.accounts.capacity() * sizeof(Account);
    for (const Account& account : vault.accounts) {
        bytes += map(account.attributes) + account.logins.capacity() * sizeof(Login);
        for (const Login& login : account.logins) {
            bytes += map(login.attributes) + login.fields.capacity() * sizeof(FormField);
            for (const FormField& field : login.fields)
                bytes += map(field.attributes);
        }
    }
    return bytes;
}

// In a fresh process: the cold parse first, then the warm figures.
int Child(const std::string& path)
{
    wxInitializer initializer;
    const VaultGenerator none(EMAIL, PASSWORD, 0);  // the key only
    const std::string keyhex = none.KeyHex();
    // The key is put into the properties that ParseXml is handed below.
    Properties properties;
    properties.SetString(wxS("keyhextemp"), wxString::FromUTF8(keyhex.c_str()));

    // This time covers the file read alone; the outer decryption after it is untimed.
    auto start = Clock::now();
    std::string content;
    if (!ReadFileToBuffer(wxString::FromUTF8(path.c_str()), content))
        return 1;
    std::printf("read_ms=%.2f\n", Milliseconds(start));
    const std::string document = DecryptDataFileContent(content, EMAIL, keyhex);
    {
        // ParseXml consumes its argument, so it parses a copy and document stays whole for the
        // runs below; this is the first parse of the process, hence cold.
        std::string copy = document;
        VaultData vault;
        start = Clock::now();
        if (!ParseXml(std::move(copy), vault, properties))
            return 1;
        std::printf("cold_ms=%.2f\n", Milliseconds(start));
        size_t values = 0;
        const size_t structure = StructureBytes(vault, values);
        // The arena's capacity is printed beside the model's structure and values, as arena_bytes.
        std::printf("sites=%zu\nstructure_bytes=%zu\nvalue_bytes=%zu\narena_bytes=%zu\n", vault.accounts.size(),
            structure, values, vault.arena.Capacity());
    }

    // One copy per warm run is made before timing, so copying is not timed; next indexes them and
    // assumes MedianOf calls the lambda no more than WARM_RUNS times.
    std::vector<std::string> copies(WARM_RUNS, document);
    size_t next = 0;
    std::printf("parsexml_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        VaultData vault;
        ParseXml(std::move(copies[next++]), vault, properties);
    }));
    // decoded keeps the last run's bytes, which the outer decryption below starts from.
    std::string decoded;
    std::printf(
        "base64_ms=%.2f\n", MedianOf(WARM_RUNS, [&] { decoded = Base64Decode(content.data(), content.size()); }));
    // fobbet-cli's way: the text decoded while it is read.
    std::printf("readdecoded_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        std::string bytes;
        bool wasDecoded = false;
        ReadDataFileDecoded(wxString::FromUTF8(path.c_str()), bytes, wasDecoded);
    }));
    // The decoded bytes decrypted as the data file's own are (one copy, then
    // the cipher in place).
    std::printf("outer_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        std::string plain = Decrypt(keyhex, decoded.data(), decoded.size(), false, false);
    }));
    // The parse alone: the tag scan that reads a vault in its plain form,
    // and the full parser that reads any other, in the memory the reader
    // gives it.
    std::printf("xmlparse_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        // The scan stops at the first token that is neither a start nor an end tag.
        SimpleXmlScanner scanner(document.data(), document.size());
        SimpleXmlScanner::Token token;
        do
            token = scanner.Next();
        while (token == SimpleXmlScanner::Token::Start || token == SimpleXmlScanner::Token::End);
    }));
    // The in-place parse rewrites its buffer, so each run gets a fresh copy made before timing,
    // indexed by next as above.
    std::vector<std::vector<char>> buffers(WARM_RUNS, std::vector<char>(document.begin(), document.end()));
    next = 0;
    std::printf("xmlparse_full_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        XmlParseMemory memory;
        pugi::xml_document parsed;
        std::vector<char>& buffer = buffers[next++];
        parsed.load_buffer_inplace(buffer.data(), buffer.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    }));
    // An untimed parse kept to gather the encrypted values from.
    pugi::xml_document parsed;
    std::vector<char> buffer(document.begin(), document.end());
    parsed.load_buffer_inplace(buffer.data(), buffer.size(), VAULT_XML_PARSE_OPTIONS, pugi::encoding_utf8);
    std::vector<std::string> encrypted;
    CollectEncrypted(parsed.document_element(), encrypted);
    // Sorting lets unique drop repeats: all counts every value, and the timed decryption below
    // runs over the distinct ones only.
    std::sort(encrypted.begin(), encrypted.end());
    const size_t all = encrypted.size();
    encrypted.erase(std::unique(encrypted.begin(), encrypted.end()), encrypted.end());
    std::vector<char> out;
    std::printf("values=%zu\ndistinct=%zu\n", all, encrypted.size());
    std::printf("decrypt_ms=%.2f\n", MedianOf(WARM_RUNS, [&] {
        for (const std::string& value : encrypted) {
            // The output buffer is sized to the encrypted value's length before each call.
            out.resize(value.size());
            DecryptAttributeInto(value.data(), value.size(), keyhex, out.data());
        }
    }));
    VaultData vault;
    // The model the CSV timing writes from, built untimed.
    ParseXml(document, vault, properties);
    std::printf("csv_ms=%.2f\n", MedianOf(WARM_RUNS, [&] { CsvWriter::Write(vault); }));
    ForgetThreadKey();
    return 0;
}

// The answer to the first request, as the service sends it.
size_t AnswerSize(const std::string& baseUrl)
{
    // Returns 0 on any failed connect, request or read, in place of a size.
    wxInitializer initializer;
    Http http;
    std::string body;
    const auto wide = [](const char* text) { return wxString::FromUTF8(text); };
    if (!http.Connect(wide((baseUrl + "tessarin/api.php").c_str()), false))
        return 0;
    http.AddQueryField(wxS("reqid"), wxS("0"));
    http.AddPostField(wxS("cmd"), wxS("fobbetgetdata"));
    http.AddPostField(wxS("email"), wide(EMAIL));
    // The service is sent a hash derived from the email and password.
    http.AddPostField(wxS("passwordhash"), DerivePasswordHash(wide(EMAIL), wide(PASSWORD)));
    http.AddPostField(wxS("mobile"), wxS("1"));
    size_t read = 0;
    if (!http.Request(wxS("FORMPOST"), wxString()) || !http.ReadResponse(body, 0, read))
        return 0;
    return body.size();
}

void PrintExports(const std::string& folder, std::string& tenThousandPath)
{
    struct Size {
        size_t sites;
        int runs;
    };
    // Three sizes, matching the three slots of runs and fileBytes below.
    const Size sizes[] = {{1, WARM_RUNS}, {10000, WARM_RUNS}, {50000, 3}};
    ProcessRun runs[3];
    size_t fileBytes[3] = {};
    std::printf("Whole process: fobbet-cli export --format csv (median of 5 runs, 3 at 50,000 sites)\n");
    std::printf("  %-8s %10s %10s %10s %10s %12s\n", "sites", "file MB", "wall ms", "CPU ms", "peak MB", "peak / file");
    for (int i = 0; i < 3; ++i) {
        const std::string path = folder + "/realistic_" + std::to_string(sizes[i].sites) + "_tsn.xml";
        {
            // The generator and its file text are scoped so they are freed before the timed runs
            // start.
            const VaultGenerator generator(EMAIL, PASSWORD, sizes[i].sites, VaultStyle::Realistic);
            const std::string file = generator.DataFile(VaultForm::Xml);
            std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
        }
        fileBytes[i] = FileSize(path);
        // The password is not among the arguments; RunCliHere writes it to the CLI's stdin.
        runs[i] = MedianRun(sizes[i].runs, {"export", "--email", EMAIL, "--format", "csv", path});
        // The 10,000-site file is kept for PrintModel; the others are removed at once.
        if (sizes[i].sites == 10000)
            tenThousandPath = path;
        else
            std::remove(path.c_str());
        // Peak over file size: MiB times 1048576 back to bytes, e.g. 40 MiB against 10,000,000
        // bytes gives 4.19x.
        std::printf("  %-8zu %10.2f %10.1f %10.1f %10.1f %11.2fx%s\n", sizes[i].sites, fileBytes[i] / 1e6,
            runs[i].wallMs, runs[i].cpuMs, runs[i].peakMb, runs[i].peakMb * 1048576 / double(fileBytes[i]),
            runs[i].status == 0 ? "" : "  (failed)");
    }
    // The cost of the 9999 extra sites, ms times 1e3 over 9999 in us: 80 ms against 5 ms gives
    // about 7.50 us a site.
    std::printf("  marginal cost per site (10,000 vs 1): %.2f us wall, %.2f us CPU (target at most 9 us)\n",
        (runs[1].wallMs - runs[0].wallMs) * 1e3 / 9999, (runs[1].cpuMs - runs[0].cpuMs) * 1e3 / 9999);
    // Five times the sites gives 5x for cost that grows linearly, beside the printed 5.5x target.
    std::printf("  50,000 against 10,000: %.2fx wall, %.2fx CPU (target at most 5.5x)\n",
        runs[2].wallMs / runs[1].wallMs, runs[2].cpuMs / runs[1].cpuMs);
    std::printf("  10,000 sites: %.1f ms wall (target under 100 ms), peak %.2fx the file (target under 4x)\n\n",
        runs[1].wallMs, runs[1].peakMb * 1048576 / double(fileBytes[1]));
}

void PrintModel(const char* self, const std::string& path)
{
    // Runs this binary again with "--child" and the path, and gathers the key=value lines it
    // prints.
    ChildFigures r;
    if (!RunChild(self, "--child", path, r)) {
        std::printf("In-process figures: the open failed\n\n");
        return;
    }
    // Every model figure is divided by this site count to give bytes a site.
    const double sites = r.Get("sites");
    std::printf("In process, 10,000 sites (median of %d warm runs)\n", WARM_RUNS);
    std::printf("  model: structure %.0f B a site, values %.0f B a site (UTF-8); the arena holds %.0f B a site "
                "(the document the values were decoded in; target: structure under 1 KB a site)\n",
        r.Get("structure_bytes") / sites, r.Get("value_bytes") / sites, r.Get("arena_bytes") / sites);
    std::printf("  ParseXml cold %.1f ms, warm %.1f ms: %.2fx (target within 1.5x)\n", r.Get("cold_ms"),
        r.Get("parsexml_ms"), r.Get("cold_ms") / r.Get("parsexml_ms"));
    // The warm ParseXml time less the tag scan alone.
    const double model = r.Get("parsexml_ms") - r.Get("xmlparse_ms");
    std::printf("  stages: read %.1f ms, base64 %.1f ms (both while reading, as fobbet-cli does: %.1f ms), "
                "outer decryption %.1f ms, XML parse %.1f ms (tag scan; the full parser would take %.1f ms), "
                "attribute decryption %.1f ms on one thread (%.0f values, %.0f distinct), model and decryption "
                "on two threads %.1f ms (ParseXml less the tag scan), CSV %.1f ms\n\n",
        r.Get("read_ms"), r.Get("base64_ms"), r.Get("readdecoded_ms"), r.Get("outer_ms"), r.Get("xmlparse_ms"),
        r.Get("xmlparse_full_ms"), r.Get("decrypt_ms"), r.Get("values"), r.Get("distinct"), model, r.Get("csv_ms"));
}

void PrintFetch(const std::string& folder)
{
    // The plain XML, not the encrypted data file, named by the accounts file's vaultfile field for
    // the service to serve.
    const std::string document = folder + "/realistic_10000.xml";
    const VaultGenerator generator(EMAIL, PASSWORD, 10000, VaultStyle::Realistic);
    std::ofstream(document, std::ios::binary)
        .write(generator.Xml().data(), static_cast<std::streamsize>(generator.Xml().size()));
    const std::string accounts = folder + "/accounts.json";
    std::ofstream(accounts) << "{\"accounts\": [{\"email\": \"" << EMAIL << "\", \"password\": \"" << PASSWORD
                            << "\", \"vaultfile\": \"realistic_10000.xml\"}]}\n";
    TestServiceProcess service;
    TestServiceProcess::Options options;
    options.accountsFile = accounts;
    std::string error;
    if (!service.Start(options, error)) {
        std::printf("fetch: the test service did not start: %s\n", error.c_str());
        return;
    }
    // The answer's size comes from one direct request before the timed runs.
    const size_t answer = AnswerSize(service.BaseUrl());
    // The service's base URL is passed as the server, and the password again goes in on stdin.
    const ProcessRun run = MedianRun(WARM_RUNS, {"fetch", "--email", EMAIL, "--server", service.BaseUrl()});
    std::printf("Whole process: fobbet-cli fetch of the 10,000-site vault from the local test service "
                "(median of %d runs)\n",
        WARM_RUNS);
    std::printf("  answer %.2f MB; %.1f ms wall, %.1f ms CPU (target under 200 ms), peak %.1f MB = %.2fx the "
                "answer (target under 5x)%s\n\n",
        answer / 1e6, run.wallMs, run.cpuMs, run.peakMb, run.peakMb * 1048576 / double(answer),
        run.status == 0 ? "" : " (failed)");
    std::remove(document.c_str());
    std::remove(accounts.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // The middle process of RunCli: it runs the CLI and writes the four figures to fd 3 for
    // RunCli's sscanf.
    if (argc >= 2 && std::strcmp(argv[1], "--run-cli") == 0) {
        const ProcessRun run = RunCliHere(std::vector<std::string>(argv + 2, argv + argc));
        dprintf(3, "%f %f %f %d\n", run.wallMs, run.cpuMs, run.peakMb, run.status);
        return 0;
    }
    // The fresh process that PrintModel starts for the in-process figures.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv[2]);
    char folder[] = "/tmp/fobbet-model-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string tenThousand;
    // Exports come first because they write the 10,000-site file that PrintModel opens.
    PrintExports(folder, tenThousand);
    PrintModel("/proc/self/exe", tenThousand);
    std::remove(tenThousand.c_str());
    PrintFetch(folder);
    // rmdir removes only an empty folder, which is why each step removes its own files first.
    rmdir(folder);
    return 0;
}
