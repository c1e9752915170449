/*
 * Builds image lists of 16x16 theme icons, scaled for the display, in the fixed order of Images.
 * An index from Index is therefore the image's position in any list Make returns.
 */
#include "ui/main/ListImages.h"

#include "ui/common/Icons.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/window.h>

#include <iterator>

namespace {

struct NamedImage {
    const char* name;
    wxArtID art;
};
const NamedImage Images[] = {
    {"sortup", wxART_GO_UP},
    {"sortdown", wxART_GO_DOWN},
    {"def", wxART_NORMAL_FILE},
    {"all", wxART_FOLDER},
    {"fav", wxART_ADD_BOOKMARK},
    {"sec", wxART_HELP_BOOK},
    {"gen", wxART_EXECUTABLE_FILE},
    {"nev", wxART_CROSS_MARK},
    {"ser", wxART_FIND},
};

}  // namespace

int ListImages::Index(const std::string& name)
{
    // A linear search over the names; example: "def" gives 2.
    for (size_t i = 0; i < std::size(Images); ++i) {
        if (name == Images[i].name)
            return static_cast<int>(i);
    }
    return -1;
}

// An image the theme lacks, or has in another size, is a transparent blank.
std::unique_ptr<wxImageList> ListImages::Make(wxWindow* owner)
{
    // FromDIP scales 16 for the window's display, for example to 32 at double scale.
    const wxSize size = owner->FromDIP(wxSize(16, 16));
    auto images = std::make_unique<wxImageList>(size.x, size.y, true);
    for (const NamedImage& image : Images) {
        wxBitmap bitmap = Icons::Art(image.art, wxART_LIST).GetBitmap(size);
        if (!bitmap.IsOk() || bitmap.GetSize() != size) {
            // The blank keeps the image's slot, so the indices after it do not shift.
            bitmap = wxBitmap(size);
            bitmap.SetMask(new wxMask(bitmap, *wxBLACK));
        }
        images->Add(bitmap);
    }
    return images;
}
