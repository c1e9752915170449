#pragma once

#include <memory>
#include <string>

class wxImageList;
class wxWindow;

// The images of the lists, from the desktop theme. Every list gets its own
// image list holding the same images in the same order, so an image has the
// same index in each.
class ListImages {
public:
    static std::unique_ptr<wxImageList> Make(wxWindow* owner);
    // The index of "sortup", "sortdown", "def", "all", "fav", "sec", "gen",
    // "nev" or "ser"; -1 for any other name.
    static int Index(const std::string& name);
};
