/*
 * Reads the running program's accessible tree. It launches an external reader script with this
 * process's id and serves the event loop while the script writes JSON to a temporary file. The
 * file is then parsed into AccessibleNode records. Read fills the node list once and derives each
 * node's window name; InWindow, Named, UnnamedControls and Describe only filter and print that
 * list. A failed run or unparsable output leaves the list empty and sets the error text instead.
 */
#include "tests/ui/support/AccessibleTree.h"

#include <nlohmann/json.hpp>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string PathText(const std::vector<int>& path)
{
    std::string text;
    // Joins the indexes with dots: {0, 3, 1} becomes "0.3.1", and an empty path gives an empty
    // string.
    for (int index : path)
        text += (text.empty() ? "" : ".") + std::to_string(index);
    return text;
}

// Runs the reader and the event loop until it ends; its exit code, or -1 when
// it could not be started or did not end in time.
int RunReader(const wxString& output)
{
    const wxString reader = wxString::FromUTF8(FOBBET_SOURCE_ROOT_DIR "/tests/support/atspi_tree.py");
    const wxString pid = wxString::Format("%ld", static_cast<long>(getpid()));
    const wxString argv[] = {reader, "--pid", pid, "--output", output, "dump"};
    // wxExecute takes a null-terminated array of C strings; these pointers stay valid because the
    // argv array outlives the call.
    const wchar_t* args[] = {argv[0].wc_str(), argv[1].wc_str(), argv[2].wc_str(), argv[3].wc_str(), argv[4].wc_str(),
        argv[5].wc_str(), nullptr};

    int exitCode = -1;
    bool ended = false;
    wxProcess process;
    process.Bind(wxEVT_END_PROCESS, [&](wxProcessEvent& event) {
        exitCode = event.GetExitCode();
        ended = true;
    });
    // With wxEXEC_ASYNC, wxExecute returns the child's pid, or 0 when it could not start; the end
    // event later sets exitCode and ended.
    if (wxExecute(args, wxEXEC_ASYNC, &process) <= 0)
        return -1;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Polls every 10 ms and exits only the loop made here, so an active nested loop keeps
        // running until it returns. The reader gets at most 60 s.
        if (wxEventLoopBase::GetActive() == &loop && (ended || std::chrono::steady_clock::now() > deadline))
            loop.Exit();
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    if (!ended) {
        process.Detach();
        return -1;
    }
    return exitCode;
}

AccessibleNode ParseNode(const nlohmann::json& item)
{
    AccessibleNode node;
    node.path = item.at("path").get<std::vector<int>>();
    node.role = item.at("role").get<std::string>();
    node.name = item.at("name").get<std::string>();
    node.description = item.at("description").get<std::string>();
    // text is optional and stays empty when it is absent or not a string; every other key is
    // required, and at() throws when one is missing.
    if (item.contains("text") && item.at("text").is_string())
        node.text = item.at("text").get<std::string>();
    node.showing = item.at("showing").get<bool>();
    node.enabled = item.at("enabled").get<bool>();
    node.unnamed = item.at("unnamed").get<bool>();
    for (const auto& [kind, targets] : item.at("relations").items())
        node.relations[kind] = targets.get<std::vector<std::string>>();
    return node;
}

}  // namespace

AccessibleTree AccessibleTree::Read()
{
    AccessibleTree tree;
    const wxString output = wxFileName::CreateTempFileName("fobbet-atspi");
    const int exitCode = RunReader(output);
    std::ifstream in(output.utf8_string());
    // Parses without exceptions: a missing or malformed file yields a discarded value, which is
    // not an array and so is reported as an error.
    nlohmann::json items = nlohmann::json::parse(in, nullptr, false);
    wxRemoveFile(output);
    if (exitCode != 0 || !items.is_array()) {
        tree.m_error = "the AT-SPI reader ended with " + std::to_string(exitCode) +
            " (is the test run under tests/support/run-with-a11y.sh?)";
        return tree;
    }
    for (const auto& item : items)
        tree.m_nodes.push_back(ParseNode(item));
    for (auto& node : tree.m_nodes) {
        for (const auto& candidate : tree.m_nodes) {
            // A node's window is the name of the top-level node (path length one) with the same
            // first index, so path 0.3.1 takes the name of node 0; every pair of nodes is
            // compared.
            if (candidate.path.size() == 1 && candidate.path[0] == node.path[0])
                node.window = candidate.name;
        }
    }
    return tree;
}

std::vector<AccessibleNode> AccessibleTree::InWindow(const std::string& window, const std::string& role) const
{
    std::vector<AccessibleNode> found;
    for (const auto& node : m_nodes) {
        // An empty window or role matches anything, so InWindow("") returns every node.
        if ((window.empty() || node.window == window) && (role.empty() || node.role == role))
            found.push_back(node);
    }
    return found;
}

std::vector<AccessibleNode> AccessibleTree::Named(const std::string& role, const std::string& name) const
{
    std::vector<AccessibleNode> found;
    for (const auto& node : m_nodes) {
        if (node.role == role && node.name == name)
            found.push_back(node);
    }
    return found;
}

std::vector<std::string> AccessibleTree::UnnamedControls() const
{
    std::vector<std::string> lines;
    for (const auto& node : m_nodes) {
        if (node.unnamed)
            lines.push_back(node.window + ": " + node.role + " at " + PathText(node.path));
    }
    return lines;
}

std::string AccessibleTree::Describe() const
{
    std::ostringstream out;
    for (const auto& node : m_nodes) {
        // Indents two spaces per path level, so a node at 0.3 starts with four spaces; its
        // relations follow as kind "target" pairs.
        out << std::string(2 * node.path.size(), ' ') << node.role << " \"" << node.name << "\"";
        if (!node.description.empty())
            out << " (" << node.description << ")";
        for (const auto& [kind, targets] : node.relations) {
            for (const auto& target : targets)
                out << " " << kind << " \"" << target << "\"";
        }
        out << "\n";
    }
    return out.str();
}
