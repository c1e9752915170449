// Peak memory and time to give up of `fobbet-cli fetch` against a hostile
// service on 127.0.0.1: an answer that inflates without end, bodies of 2 GiB
// (length announced, and chunked without a length), and bodies that trickle in
// (one byte a second, and 2 KiB a second, just above the minimum speed).
//
// The service is a bare server in this process; fobbet-cli runs as a child,
// so the peak resident set (wait4's ru_maxrss) is the client's alone. The
// reference printed with each case is the same client fetching a small vault
// from a well-behaved answer. Pass case names to run only those; "--serve
// SECONDS" makes trickles last at most that long (default 200); "--cli PATH"
// measures another build of fobbet-cli.

#include "bench/BenchSupport.h"
#include "tools/testservice/RawHttpServer.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Both the announced body length and the size the bomb inflates to: 2 << 30 is 2,147,483,648
// bytes.
const unsigned long long kTwoGiB = 2ull << 30;
// The reference body, also sent after a trickle that runs its full time with the client still
// connected.
const char* const kSmallAnswer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tessarin rc=\"SERVER_usernamewrong\"></tessarin>";

// Set by "--serve"; caps how long Trickle keeps sending before it gives the small answer.
int g_serveSeconds = 200;
const char* g_cli = FOBBET_CLI_PROGRAM;

// size bytes of zeros, gzip-compressed.
std::string GzipZeros(unsigned long long size)
{
    // A window-bits value of 15 + 16 makes zlib write a gzip wrapper rather than a zlib one.
    // Compressing with level 9 and memory level 9 is what lets 2 GiB of zeros shrink so far.
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // One 1 MiB buffer of zeros is fed again and again, so memory use does not grow with size: 2
    // GiB takes 2048 passes.
    std::string input(1 << 20, '\0');
    std::string output;
    char out[65536];
    unsigned long long left = size;
    int flush = Z_NO_FLUSH;
    do {
        const size_t piece = size_t(std::min<unsigned long long>(left, input.size()));
        left -= piece;
        // Only the last piece finishes the stream. A size of 0 gives one empty piece with
        // Z_FINISH, which is still a valid gzip stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(&input[0]);
        stream.avail_in = uInt(piece);
        // A completely filled 64 KiB buffer may mean deflate has more pending, so this loop drains
        // output until a call leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof(out);
            deflate(&stream, flush);
            output.append(out, sizeof(out) - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return output;
}

std::string Gzip(const std::string& data)
{
    // Sized so one deflate call with Z_FINISH fits everything. The 64 extra bytes cover the gzip
    // header and trailer, which compressBound does not count.
    uLongf size = compressBound(uLong(data.size())) + 64;
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string output(size, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&output[0]);
    stream.avail_out = uInt(output.size());
    deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

// 2 GiB of zeros, gzip-compressed twice: about 2 KB.
const std::string& Bomb()
{
    // Static, so the expensive 2 GiB compression happens once, on first use; main triggers it
    // before the client starts.
    static const std::string bomb = Gzip(GzipZeros(kTwoGiB));
    return bomb;
}

// Sends 1 MiB blocks of 'x'. In chunked mode each block is framed with the hex length 100000
// (1,048,576). A size that is not a whole number of MiB rounds up to whole blocks. Stops at the
// first failed send, which is what happens once the client gives up.
bool SendZeros(RawHttpServer::Connection& c, unsigned long long size, bool chunked)
{
    const std::string block(1 << 20, 'x');
    const std::string chunk = chunked ? "100000\r\n" + block + "\r\n" : block;
    for (unsigned long long sent = 0; sent < size; sent += block.size()) {
        if (!c.Send(chunk))
            return false;
    }
    return !chunked || c.Send("0\r\n\r\n");
}

void Trickle(RawHttpServer::Connection& c, size_t bytesPerSecond)
{
    // No length and Connection: close, so the body ends only when the connection closes.
    if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n"))
        return;
    // At 2048 B/s this sends 204-byte pieces every 100 ms; at 1 B/s the division gives 0, so it
    // sends 1 byte every 1000 ms.
    const std::string piece(bytesPerSecond / 10 ? bytesPerSecond / 10 : 1, ' ');
    const int pauseMs = bytesPerSecond / 10 ? 100 : 1000;
    // With the default 200 s, that is 2000 pieces at 100 ms or 200 at 1 s. A "--serve 0" sends
    // none and answers at once.
    for (int elapsed = 0; elapsed < g_serveSeconds * 1000; elapsed += pauseMs) {
        if (!c.Send(piece) || !c.Pause(pauseMs))
            return;
    }
    c.Send(kSmallAnswer);
}

// The name is matched against the command-line case names. The script is what the server runs for
// a connection.
struct Case {
    const char* name;
    RawHttpServer::Script script;
};

std::vector<Case> Cases()
{
    return {
        {"reference",
            [](RawHttpServer::Connection& c) {
                c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(std::strlen(kSmallAnswer)) +
                    "\r\nConnection: close\r\n\r\n" + kSmallAnswer);
            }},
        {"gzip-bomb",
            [](RawHttpServer::Connection& c) {
                // The header names gzip twice, matching the bomb's two layers.
                c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, gzip\r\nConnection: close\r\n\r\n" + Bomb());
            }},
        {"2gib-length",
            [](RawHttpServer::Connection& c) {
                if (c.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kTwoGiB) + "\r\n\r\n"))
                    SendZeros(c, kTwoGiB, false);
            }},
        {"2gib-chunked",
            [](RawHttpServer::Connection& c) {
                if (c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
                    SendZeros(c, kTwoGiB, true);
            }},
        {"trickle-1B/s", [](RawHttpServer::Connection& c) { Trickle(c, 1); }},
        {"trickle-2KiB/s", [](RawHttpServer::Connection& c) { Trickle(c, 2048); }},
    };
}

// exitCode holds 128 plus the signal number when the client is killed, e.g. 137 for SIGKILL.
// connections is filled in afterwards from the server.
struct Outcome {
    double seconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
    int connections = 0;
    std::string stderrText;
};

bool RunClient(const std::string& baseUrl, Outcome& outcome)
{
    int input[2];
    int errors[2];
    if (pipe(input) != 0 || pipe(errors) != 0)
        return false;
    // Timing starts before the fork, so process start-up is counted.
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(errors[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        // The child closes the pipes' other ends; otherwise its own stdin would never reach end of
        // input.
        close(input[1]);
        close(errors[0]);
        execl(g_cli, g_cli, "fetch", "--email", "bench@example.com", "--server", baseUrl.c_str(),
            static_cast<char*>(nullptr));
        // Exit code 127 marks an exec that failed.
        _exit(127);
    }
    close(input[0]);
    close(errors[1]);
    const char password[] = "bench master password\n";
    if (write(input[1], password, sizeof(password) - 1) < 0)
        return false;
    // Closing after the password line gives the client end of input.
    close(input[1]);
    char chunk[4096];
    ssize_t n;
    // Draining stderr to end of file before waiting keeps the child from blocking on a full pipe.
    while ((n = read(errors[0], chunk, sizeof chunk)) > 0)
        outcome.stderrText.append(chunk, size_t(n));
    close(errors[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.seconds = Milliseconds(start) / 1000.0;
    // On Linux, ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    outcome.peakMiB = usage.ru_maxrss / 1024.0;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        // "--serve" and "--cli" consume the following argument; every other argument is a case
        // name.
        if (std::strcmp(argv[i], "--serve") == 0 && i + 1 < argc)
            g_serveSeconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc)
            g_cli = argv[++i];
        else
            wanted.push_back(argv[i]);
    }
    std::printf(
        "%-16s %10s %12s %6s %12s  %s\n", "case", "seconds", "peak MiB", "exit", "connections", "last stderr line");
    for (const Case& c : Cases()) {
        // If any names are given, only those cases run; with none, every case runs.
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.name) == wanted.end())
            continue;
        // Made before the client starts, so that its time is not counted.
        if (std::strcmp(c.name, "gzip-bomb") == 0)
            std::fprintf(stderr, "bomb: %zu bytes\n", Bomb().size());
        // A fresh server for each case, so its connection count belongs to that case alone.
        RawHttpServer server(c.script);
        std::string error;
        if (!server.Start(error)) {
            std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
            return 1;
        }
        Outcome outcome;
        if (!RunClient(server.BaseUrl(), outcome)) {
            std::fprintf(stderr, "cannot start fobbet-cli\n");
            return 1;
        }
        // Read before Stop.
        outcome.connections = server.Connections();
        server.Stop();
        std::string last = outcome.stderrText;
        while (!last.empty() && last.back() == '\n')
            last.pop_back();
        // Keeps the last non-empty stderr line: "a\nb\n\n" becomes "b". A single line with no
        // newline is kept whole.
        last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
        std::printf("%-16s %10.1f %12.1f %6d %12d  %s\n", c.name, outcome.seconds, outcome.peakMiB, outcome.exitCode,
            outcome.connections, last.substr(0, 110).c_str());
        std::fflush(stdout);
    }
    return 0;
}
