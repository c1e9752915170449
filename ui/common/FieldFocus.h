#pragma once

class wxWindow;

// A window with a form says which of its fields the keyboard focus belongs
// on when the window gets the focus back: the field whose error is shown,
// else the first field the user has to fill in.
class FieldFocus {
public:
    virtual ~FieldFocus() = default;
    virtual wxWindow* FieldNeedingAttention() = 0;
};
