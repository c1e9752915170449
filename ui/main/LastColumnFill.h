#pragma once

class wxListCtrl;
class wxListEvent;
class wxSizeEvent;

// A report list's last column takes the width the other columns leave, and
// keeps the width it started with as its least. It follows the list's size
// and the user's dragging of the other columns.
class LastColumnFill {
public:
    explicit LastColumnFill(wxListCtrl* list);
    ~LastColumnFill();
    LastColumnFill(const LastColumnFill&) = delete;
    LastColumnFill& operator=(const LastColumnFill&) = delete;

    void Fit();

private:
    void OnSize(wxSizeEvent& event);
    void OnColumnDragged(wxListEvent& event);

    wxListCtrl* m_list;
    int m_least;
};
