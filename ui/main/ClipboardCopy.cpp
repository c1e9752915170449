#include "ui/main/ClipboardCopy.h"

#include "ui/app/App.h"
#include "ui/common/DialogSeam.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include <chrono>

namespace {

constexpr int ClipboardLifeMilliseconds = 120000;
const char SecretHint[] = "secret";

}  // namespace

bool ClipboardCopy::PutAndReadBack(const wxString& text)
{
    {
        wxClipboardLocker locker;
        if (!locker)
            return false;
        auto* both = new wxDataObjectComposite;
        both->Add(new wxTextDataObject(text), true);
        auto* hint = new wxCustomDataObject(wxDataFormat(wxS("x-kde-passwordManagerHint")));
        hint->SetData(sizeof(SecretHint) - 1, SecretHint);
        both->Add(hint);
        wxTheClipboard->SetData(both);
        wxTheClipboard->Flush();
    }
    bool opened = wxTheClipboard->Open();
    if (!opened) {
        wxSleep(1);
        opened = wxTheClipboard->Open();
    }
    if (!opened)
        return false;
    wxTextDataObject held;
    const bool read = wxTheClipboard->GetData(held);
    wxTheClipboard->Close();
    return read && held.GetText() == text;
}

bool ClipboardCopy::CopyToClipboard(const wxString& text, int attempts)
{
    if (PutAndReadBack(text)) {
        App& app = TheApp();
        app.lastCopyTime = std::chrono::steady_clock::now();
        app.lastCopiedText = text;
        if (app.clipboardTimer)
            app.clipboardTimer->StartOnce(ClipboardLifeMilliseconds);
        return true;
    }
    if (attempts > 1) {
        wxSleep(1);
        return CopyToClipboard(text, attempts - 1);
    }
    DialogSeam::ShowMessage(_("Data Was Not Copied to the Clipboard"),
        _("Sorry, we were unable to copy the data to the clipboard"), MessageIcon::Warning);
    return false;
}
