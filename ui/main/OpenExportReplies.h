#pragma once

class Frame;
class wxEVENT;

// What the main window does with the replies of the open and export windows:
// it parses the decrypted document the open window hands over and shows the
// vault, writes its vault copy as CSV when the export window asks for it,
// and closes those windows once they are done. The open window lets go of
// the progress window before it hands over; the export window's hold ends
// here.
class OpenExportReplies {
public:
    explicit OpenExportReplies(Frame& window) : m_window(window) {}

    // "opendone": "action" "parsexml" carries the document as the pointer
    // parameter "xmldata", a std::string* taken over and wiped here.
    void OpenDone(wxEVENT& message);
    // "exportdone": "action" "exportcsv" with "filepath", "exportsuccess", or
    // any other action, which only closes the export window.
    void ExportDone(wxEVENT& message);

private:
    static void DropDocument(wxEVENT& message);

    Frame& m_window;
};
