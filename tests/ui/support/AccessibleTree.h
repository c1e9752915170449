#pragma once

#include <map>
#include <string>
#include <vector>

// One node of the program's accessible tree as a screen reader reads it.
struct AccessibleNode {
    std::vector<int> path;  // child indexes from the application down
    std::string window;  // name of the top-level window it is in
    std::string role;  // AT-SPI role name: "push button", "text", ...
    std::string name;
    std::string description;
    std::string text;  // what a text field holds
    bool showing = false;
    bool enabled = false;
    // A control a screen reader cannot name (no name, no label pointing at it).
    bool unnamed = false;
    // "labelled-by", "label-for", "described-by", "description-for" → the
    // targets' names.
    std::map<std::string, std::vector<std::string>> relations;
};

// This program's accessible tree, read over AT-SPI by another process
// (tests/support/atspi_tree.py) as a screen reader would; the test program
// must run under tests/support/run-with-a11y.sh. The event loop runs while it
// is read, since the program itself answers every question.
class AccessibleTree {
public:
    // Reads the tree now; Error() tells why it is empty when it could not.
    static AccessibleTree Read();

    const std::vector<AccessibleNode>& Nodes() const { return m_nodes; }
    const std::string& Error() const { return m_error; }

    // Nodes of the role in the named top-level window ("" for any window).
    std::vector<AccessibleNode> InWindow(const std::string& window, const std::string& role = "") const;
    // The nodes of the role with the name; empty when there is none.
    std::vector<AccessibleNode> Named(const std::string& role, const std::string& name) const;
    // One line for each unnamed control ("Open Fobbet: text at 0.3.1"), for
    // failure messages.
    std::vector<std::string> UnnamedControls() const;

    // The whole tree, one node a line, for failure messages.
    std::string Describe() const;

private:
    std::vector<AccessibleNode> m_nodes;
    std::string m_error;
};
