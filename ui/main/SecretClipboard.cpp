#include "ui/main/SecretClipboard.h"

#include "crypto/SecureWipe.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace {

const char HintTarget[] = "x-kde-passwordManagerHint";
const char HintValue[] = "secret";

// GTK would turn line ends into CR LF for the text/plain targets, so the
// UTF-8 targets get the bytes as they are; STRING is converted to Latin-1.
enum TargetKind : guint { Utf8Target, LatinTarget, HintKind };

// The text on offer while the clipboard is ours, as UTF-8.
std::string& OfferedText()
{
    static std::string text;
    return text;
}

// Stands for us as the clipboard's owner: GTK tells whether it still is.
GObject* Owner()
{
    static GObject* owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    return owner;
}

GtkClipboard* Clipboard()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

void Provide(GtkClipboard*, GtkSelectionData* data, guint kind, gpointer)
{
    if (kind == HintKind) {
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>(HintValue),
            sizeof(HintValue) - 1);
        return;
    }
    const std::string& text = OfferedText();
    if (kind == LatinTarget) {
        gtk_selection_data_set_text(data, text.c_str(), static_cast<gint>(text.size()));
        return;
    }
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>(text.data()),
        static_cast<gint>(text.size()));
}

// Another program took the clipboard, or we gave it up.
void Forget(GtkClipboard*, gpointer)
{
    SecureWipe(OfferedText());
    OfferedText().clear();
}

bool OffersTextAndHint()
{
    GdkAtom* targets = nullptr;
    gint count = 0;
    if (!gtk_clipboard_wait_for_targets(Clipboard(), &targets, &count))
        return false;
    const GdkAtom hint = gdk_atom_intern_static_string(HintTarget);
    const bool hinted = std::find(targets, targets + count, hint) != targets + count;
    const bool text = gtk_targets_include_text(targets, count);
    g_free(targets);
    return hinted && text;
}

// Reads the UTF-8 target back as a pasting program does, byte for byte.
// GTK's own text read-back would turn CR and CR LF into LF, which no other
// program sees.
bool PastesAsOffered()
{
    GtkSelectionData* pasted =
        gtk_clipboard_wait_for_contents(Clipboard(), gdk_atom_intern_static_string("text/plain;charset=utf-8"));
    if (!pasted)
        return false;
    const guchar* bytes = gtk_selection_data_get_data(pasted);
    const gint length = gtk_selection_data_get_length(pasted);
    const std::string& offered = OfferedText();
    const bool same = bytes && length >= 0 && static_cast<size_t>(length) == offered.size() &&
        std::memcmp(offered.data(), bytes, offered.size()) == 0;
    if (bytes && length > 0)
        SecureWipe(const_cast<guchar*>(bytes), static_cast<size_t>(length));
    gtk_selection_data_free(pasted);
    return same;
}

bool OnWayland()
{
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
    return false;
#endif
}

// Counts the clipboard's owner changes the display server reports.
class OwnerChanges {
public:
    OwnerChanges() : m_handler(g_signal_connect(Clipboard(), "owner-change", G_CALLBACK(Count), &m_count)) {}
    ~OwnerChanges() { g_signal_handler_disconnect(Clipboard(), m_handler); }
    OwnerChanges(const OwnerChanges&) = delete;
    OwnerChanges& operator=(const OwnerChanges&) = delete;

    // Waits (a bounded time) for the compositor to have answered everything
    // asked so far and for GTK to have handled its events; true when an
    // owner change came.
    bool Reported()
    {
        gdk_display_sync(gdk_display_get_default());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (m_count == 0 && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(2000);
        }
        return m_count != 0;
    }

private:
    static void Count(GtkClipboard*, GdkEvent*, gpointer count) { ++*static_cast<int*>(count); }

    int m_count = 0;
    gulong m_handler;
};

}  // namespace

bool SecretClipboard::Put(const wxString& text)
{
    static const GtkTargetEntry targets[] = {
        {const_cast<gchar*>("text/plain;charset=utf-8"), 0, Utf8Target},
        {const_cast<gchar*>("UTF8_STRING"), 0, Utf8Target},
        {const_cast<gchar*>("text/plain"), 0, Utf8Target},
        {const_cast<gchar*>("STRING"), 0, LatinTarget},
        {const_cast<gchar*>(HintTarget), 0, HintKind},
    };
    // A Wayland compositor may refuse the offer (no recent input of ours, no
    // keyboard focus) without a word; GTK then still counts itself the owner.
    // An accepted offer comes back as the seat's new selection, which GTK
    // reports as an owner change.
    OwnerChanges changes;
    // Taking the clipboard over from ourselves forgets the earlier text first.
    if (!gtk_clipboard_set_with_owner(Clipboard(), targets, G_N_ELEMENTS(targets), Provide, Forget, Owner()))
        return false;
    OfferedText() = std::string(text.utf8_str());
    if (OnWayland() && !changes.Reported()) {
        gtk_clipboard_clear(Clipboard());
        return false;
    }
    return Holds(text) && OffersTextAndHint() && PastesAsOffered();
}

// GTK learns that another program took the clipboard only when it handles
// the display server's event; the owner is asked of the server itself (X11),
// so a copy made a moment ago elsewhere is never cleared.
bool SecretClipboard::Holds(const wxString& text)
{
    return gtk_clipboard_get_owner(Clipboard()) == Owner() &&
        gdk_selection_owner_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD) != nullptr &&
        !OfferedText().empty() && OfferedText() == std::string(text.utf8_str());
}

bool SecretClipboard::ClearIfHolding(const wxString& text)
{
    if (!Holds(text))
        return false;
    gtk_clipboard_clear(Clipboard());
    gdk_display_sync(gdk_display_get_default());
    return gtk_clipboard_get_owner(Clipboard()) != Owner();
}
