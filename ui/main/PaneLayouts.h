#pragma once

#include <map>

class wxSplitterWindow;
class wxWindow;

// Shows and hides the panes of the main window's splitters, remembering each
// splitter's layout at the moment a pane was hidden so that showing it again
// restores that layout. Hiding the last pane a splitter shows removes the
// splitter's whole panel from the splitter above it (its parent's parent).
class PaneLayouts {
public:
    // Hides pane when shown and shows it when hidden; true when it is now shown.
    bool Toggle(wxSplitterWindow* splitter, wxWindow* pane);

private:
    struct Layout {
        wxWindow* first = nullptr;
        wxWindow* second = nullptr;
        int sash = 0;
    };
    struct ParentLayout {
        wxWindow* first = nullptr;
        int sash = 0;
    };

    bool Hide(wxSplitterWindow* splitter, wxWindow* pane);
    bool Show(wxSplitterWindow* splitter, wxWindow* pane);
    bool BringBackPanel(wxSplitterWindow* splitter, wxWindow* pane, const Layout& layout);
    static void SplitAndKeep(wxSplitterWindow* splitter, const Layout& layout, wxWindow* pane);

    std::map<wxSplitterWindow*, Layout> m_layouts;
    std::map<wxSplitterWindow*, ParentLayout> m_parentLayouts;
};
