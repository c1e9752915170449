/*
 * Keeps a window from being shown before the window it belongs over is on screen, and returns
 * focus to a form's field. Map state is GTK object data set by map and unmap handlers; ShowOver
 * shows at once or waits through a one-shot map-event handler.
 */
#include "ui/common/WindowStacking.h"

#include "ui/common/FieldFocus.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace {

const char WatchedKey[] = "fobbet-map-watched";
const char MappedKey[] = "fobbet-mapped";

gboolean OnMapChange(GtkWidget* widget, GdkEvent*, gpointer mapped)
{
    // Stores 1 or 0 as a pointer, the value given at connect time; returning FALSE lets the
    // widget's other handlers run.
    g_object_set_data(G_OBJECT(widget), MappedKey, mapped);
    return FALSE;
}

// What the one-shot map handler needs; freed by GTK with the handler.
struct PendingShow {
    wxWeakRef<wxTopLevelWindow> window;
    gulong handler = 0;
};

void ShowAndFocus(wxTopLevelWindow* window)
{
    // Centred again now that the window below has its final size.
    if (window->GetParent())
        window->CentreOnParent(wxBOTH);
    window->Show();
    WindowStacking::FocusField(window);
}

gboolean OnBelowMapped(GtkWidget* below, GdkEvent*, gpointer data)
{
    auto* pending = static_cast<PendingShow*>(data);
    // The window is read before the disconnect, since disconnecting releases the handler whose
    // destroy notify deletes pending.
    wxTopLevelWindow* window = pending->window;
    g_signal_handler_disconnect(below, pending->handler);
    // The weak reference is null when the window was destroyed while waiting, and then nothing is
    // shown.
    if (window)
        ShowAndFocus(window);
    return FALSE;
}

void FreePending(gpointer data, GClosure*)
{
    delete static_cast<PendingShow*>(data);
}

}  // namespace

void WindowStacking::WatchMapping(wxWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    g_object_set_data(G_OBJECT(widget), WatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(widget, "map-event", G_CALLBACK(OnMapChange), GINT_TO_POINTER(1));
    g_signal_connect(widget, "unmap-event", G_CALLBACK(OnMapChange), GINT_TO_POINTER(0));
}

// GTK and GDK count a top-level window as mapped as soon as they asked for
// the map; only the map event says the display server has done it.
bool WindowStacking::IsMapped(wxWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return false;
    // Only watched windows have the event-based answer; others fall back to GTK's own, earlier
    // flag.
    if (g_object_get_data(G_OBJECT(widget), WatchedKey))
        return g_object_get_data(G_OBJECT(widget), MappedKey) != nullptr;
    return gtk_widget_get_mapped(widget);
}

void WindowStacking::ShowOver(wxTopLevelWindow* window, wxWindow* below)
{
    // A missing, hidden or already mapped window below gives no map event to wait for.
    if (!below || !below->IsShown() || IsMapped(below)) {
        ShowAndFocus(window);
        return;
    }
    auto* pending = new PendingShow;
    pending->window = window;
    pending->handler = g_signal_connect_data(
        below->GetHandle(), "map-event", G_CALLBACK(OnBelowMapped), pending, FreePending, GConnectFlags(0));
}

void WindowStacking::SendRequests()
{
    gdk_display_flush(gdk_display_get_default());
}

void WindowStacking::Present(wxWindow* window)
{
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window);
    if (!topLevel || !topLevel->IsShown())
        return;
    topLevel->Raise();
    FocusField(topLevel);
}

void WindowStacking::FocusField(wxWindow* window)
{
    auto* form = dynamic_cast<FieldFocus*>(window);
    wxWindow* field = form ? form->FieldNeedingAttention() : nullptr;
    // Windows that are not FieldFocus forms, and a null or destroyed window, leave the focus
    // alone; a hidden or disabled field cannot take it.
    if (field && field->IsShownOnScreen() && field->IsEnabled())
        field->SetFocus();
}
