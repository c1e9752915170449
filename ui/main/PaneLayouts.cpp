/*
 * Shows and hides one pane of a splitter by recording the layout at hiding time. Hide records the
 * splitter's two windows and sash in m_layouts before it unsplits. Show reads that record back to
 * split again. Toggling the pane a splitter shows alone takes the splitter's panel out of the
 * parent splitter, recording the parent's layout in m_parentLayouts. The next toggle brings the
 * panel back through BringBackPanel.
 */
#include "ui/main/PaneLayouts.h"

#include "app/Diagnostics.h"

#include <wx/splitter.h>

namespace {

// The splitter that holds splitter's panel.
wxSplitterWindow* ParentSplitter(wxSplitterWindow* splitter)
{
    // The splitter sits in a panel that is itself a window of the parent splitter; null when the
    // panel's parent is no splitter.
    wxWindow* panel = splitter->GetParent();
    return panel ? wxDynamicCast(panel->GetParent(), wxSplitterWindow) : nullptr;
}

}  // namespace

bool PaneLayouts::Toggle(wxSplitterWindow* splitter, wxWindow* pane)
{
    // A split splitter shows both panes, so toggling hides pane.
    if (splitter->IsSplit())
        return Hide(splitter, pane);
    return Show(splitter, pane);
}

bool PaneLayouts::Hide(wxSplitterWindow* splitter, wxWindow* pane)
{
    // Recorded before Unsplit and over any earlier record, so it is the layout at the moment of
    // hiding.
    m_layouts[splitter] = Layout{splitter->GetWindow1(), splitter->GetWindow2(), splitter->GetSashPosition()};
    ReportError(splitter->Unsplit(pane), wxS("Unsplit() failed"));
    return false;
}

bool PaneLayouts::Show(wxSplitterWindow* splitter, wxWindow* pane)
{
    const auto found = m_layouts.find(splitter);
    ReportError(found != m_layouts.end(), wxS("mapsashpos missing value"));
    ReportError(found != m_layouts.end() && found->second.first, wxS("mapwindow1 missing value"));
    ReportError(found != m_layouts.end() && found->second.second, wxS("mapwindow2 missing value"));
    if (found == m_layouts.end() || !found->second.first || !found->second.second)
        return splitter->GetWindow1() == pane;
    const Layout layout = found->second;

    // A record here means the whole panel was taken out by an earlier toggle.
    if (m_parentLayouts.count(splitter) != 0)
        return BringBackPanel(splitter, pane, layout);

    if (splitter->GetWindow1() != pane) {
        // Pane is the hidden one, so the recorded split brings both panes back.
        ReportError(
            splitter->SplitVertically(layout.first, layout.second, layout.sash), wxS("SplitVertically() failed"));
        return true;
    }

    // The pane is the only one shown: hiding it empties the splitter, so its
    // whole panel leaves the splitter above.
    wxSplitterWindow* parent = ParentSplitter(splitter);
    if (!parent)
        return true;
    // The parent's first window and sash are kept so BringBackPanel can split it the same way.
    m_parentLayouts[splitter] = ParentLayout{parent->GetWindow1(), parent->GetSashPosition()};
    ReportError(parent->Unsplit(splitter->GetParent()), wxS("Unsplit() failed"));
    return false;
}

// The splitter's panel comes back into the splitter above, showing pane alone.
bool PaneLayouts::BringBackPanel(wxSplitterWindow* splitter, wxWindow* pane, const Layout& layout)
{
    const ParentLayout parentLayout = m_parentLayouts[splitter];
    // Erased so the next Show treats the splitter as an ordinary one.
    m_parentLayouts.erase(splitter);
    wxSplitterWindow* parent = ParentSplitter(splitter);
    if (parent) {
        // The panel comes back as the parent's second window, below its first.
        ReportError(parent->SplitHorizontally(parentLayout.first, splitter->GetParent(), parentLayout.sash),
            wxS("Unsplit() failed"));
    }
    if (splitter->GetWindow1() != pane)
        SplitAndKeep(splitter, layout, pane);
    return true;
}

void PaneLayouts::SplitAndKeep(wxSplitterWindow* splitter, const Layout& layout, wxWindow* pane)
{
    ReportError(splitter->SplitVertically(layout.first, layout.second, layout.sash), wxS("SplitVertically() failed"));
    // With layout (A, B) and pane B, the split shows A and B, then A is removed, leaving B alone
    // at the recorded sash.
    wxWindow* other = layout.first == pane ? layout.second : layout.first;
    ReportError(splitter->Unsplit(other), wxS("Unsplit() failed"));
}
