#pragma once

#include <functional>
#include <utility>
#include <vector>

// Calls onInput for every key press, pointer button, pointer motion and
// scroll that GTK delivers to any widget of the process while this exists,
// native dialogs included (a file chooser, a message box): their widgets are
// not wxWidgets windows, so wxEventFilter never sees that input. Runs on the
// GUI thread, as GTK delivers it.
class NativeInputWatch {
public:
    explicit NativeInputWatch(std::function<void()> onInput);
    ~NativeInputWatch();
    NativeInputWatch(const NativeInputWatch&) = delete;
    NativeInputWatch& operator=(const NativeInputWatch&) = delete;

private:
    std::function<void()> m_onInput;
    // Signal id and emission hook id of each signal watched.
    std::vector<std::pair<unsigned int, unsigned long>> m_hooks;
};
