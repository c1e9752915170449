/*
 * Queries and drives the X desktop beneath the GTK toolkit. Root-window properties give the window
 * manager's stacking list, the active window and the manager check. X window ids come from GTK
 * widgets, and pointer and key input goes through the xdotool command. Every property read goes
 * through WindowList, which returns an empty list on any failure, so callers see 0 or an empty
 * list for none.
 */
#include "tests/ui/support/DesktopProbe.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

// Last: Xlib's macros (None, Bool...) would break the headers above.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
// clang-format on

namespace {

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

Window Root()
{
    return DefaultRootWindow(XDisplay());
}

std::vector<unsigned long> WindowList(Window window, const char* property, Atom type)
{
    Display* display = XDisplay();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> windows;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False, type, &actualType,
            &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Reads at most 4096 items, and only format-32 data, which Xlib hands back as an array of
        // longs with count entries.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        windows.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return windows;
}

unsigned long First(const std::vector<unsigned long>& windows)
{
    // 0 stands for no window when the property was missing or empty.
    return windows.empty() ? 0 : windows.front();
}

void Run(const std::string& command)
{
    // A non-zero exit status fails the test but lets it continue.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

bool DesktopProbe::HasWindowManager()
{
    return First(WindowList(Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) != 0;
}

unsigned long DesktopProbe::WindowId(wxWindow* topLevel)
{
    return topLevel ? WidgetWindowId(topLevel->GetHandle()) : 0;
}

unsigned long DesktopProbe::WidgetWindowId(void* gtkWidget)
{
    GtkWidget* widget = static_cast<GtkWidget*>(gtkWidget);
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    return window ? gdk_x11_window_get_xid(window) : 0;
}

std::vector<unsigned long> DesktopProbe::Stacking()
{
    return WindowList(Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

unsigned long DesktopProbe::Top()
{
    const std::vector<unsigned long> stacking = Stacking();
    // The stacking list runs bottom to top, so its last entry is the topmost window.
    return stacking.empty() ? 0 : stacking.back();
}

unsigned long DesktopProbe::Active()
{
    return First(WindowList(Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW));
}

unsigned long DesktopProbe::TransientFor(unsigned long window)
{
    return First(WindowList(window, "WM_TRANSIENT_FOR", XA_WINDOW));
}

bool DesktopProbe::IsAbove(unsigned long upper, unsigned long lower)
{
    const std::vector<unsigned long> stacking = Stacking();
    const auto up = std::find(stacking.begin(), stacking.end(), upper);
    const auto low = std::find(stacking.begin(), stacking.end(), lower);
    // A later position in the stacking list is higher; when either window is missing from the
    // list, the result is false.
    return up != stacking.end() && low != stacking.end() && up > low;
}

void DesktopProbe::ClickAt(int x, int y)
{
    std::ostringstream command;
    command << "xdotool mousemove " << x << ' ' << y << " click 1";
    Run(command.str());
}

void DesktopProbe::PressKeys(const std::string& keys)
{
    Run("xdotool key --delay 20 " + keys);
}

void DesktopProbe::CloseWithCloseBox(unsigned long window)
{
    Display* display = XDisplay();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager: the user's request
    // The request goes to the root window, where the window manager listens with substructure
    // redirect, rather than to the window itself.
    XSendEvent(display, Root(), False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(display);
}

std::string DesktopProbe::Describe()
{
    std::ostringstream text;
    // Window ids are printed in hex, and Active() prints 0x0 when no window is active.
    text << std::hex << "stacking (bottom to top):";
    for (const unsigned long window : Stacking())
        text << " 0x" << window;
    text << "; active: 0x" << Active();
    return text.str();
}
