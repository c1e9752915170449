#include "ui/common/NativeInputWatch.h"

#include <gtk/gtk.h>

namespace {

const char* const InputSignals[] = {"key-press-event", "button-press-event", "motion-notify-event", "scroll-event"};

// An emission hook runs for each emission of its signal on any widget,
// before the widget's own handlers; it stays while it answers TRUE.
gboolean OnInputSignal(GSignalInvocationHint*, guint, const GValue*, gpointer onInput)
{
    (*static_cast<const std::function<void()>*>(onInput))();
    return TRUE;
}

}  // namespace

NativeInputWatch::NativeInputWatch(std::function<void()> onInput) : m_onInput(std::move(onInput))
{
    // The widget class must exist before its signals can be looked up.
    gpointer widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
    for (const char* name : InputSignals) {
        const guint signal = g_signal_lookup(name, GTK_TYPE_WIDGET);
        if (signal != 0)
            m_hooks.emplace_back(signal, g_signal_add_emission_hook(signal, 0, OnInputSignal, &m_onInput, nullptr));
    }
    g_type_class_unref(widgetClass);
}

NativeInputWatch::~NativeInputWatch()
{
    for (const auto& hook : m_hooks)
        g_signal_remove_emission_hook(hook.first, hook.second);
}
