#pragma once

#include <functional>

class wxComboBox;
class wxWindow;

// Keyboard behaviour the toolkit does not give our windows by itself.
class KeyboardNavigation {
public:
    // Escape anywhere in window runs action (Cancel, or the close box); other
    // keys go on as usual. An open drop-down list takes its Escape first.
    static void OnEscape(wxWindow* window, std::function<void()> action);

    // Takes the drop-down arrow of an editable combo box out of the Tab
    // order: GTK makes it a stop of its own, drawn without a focus ring, as
    // soon as the list has entries. The list still opens with Alt+Down or a
    // click.
    static void SkipComboArrow(wxComboBox* combo);
};
