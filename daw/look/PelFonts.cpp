// The compiled-in resources: the generated table, with a lookup that checks the name.
#include "daw/look/PelFonts.h"

#include "PelFontsData.h"

#include <cstring>

namespace pelfonts
{

const char* const* const namedResourceList = pelfontsdata::namedResourceList;
const char* const* const originalFilenames = pelfontsdata::originalFilenames;
const int namedResourceListSize = pelfontsdata::namedResourceListSize;

const char* const& RajdhaniMedium_ttf = pelfontsdata::RajdhaniMedium_ttf;
const int RajdhaniMedium_ttfSize = pelfontsdata::RajdhaniMedium_ttfSize;
const char* const& RajdhaniSemiBold_ttf = pelfontsdata::RajdhaniSemiBold_ttf;
const int RajdhaniSemiBold_ttfSize = pelfontsdata::RajdhaniSemiBold_ttfSize;
const char* const& QuorvelMark_png = pelfontsdata::QuorvelMark_png;
const int QuorvelMark_pngSize = pelfontsdata::QuorvelMark_pngSize;
const char* const& QuorvelMarkGlass_png = pelfontsdata::QuorvelMarkGlass_png;
const int QuorvelMarkGlass_pngSize = pelfontsdata::QuorvelMarkGlass_pngSize;
const char* const& QuorvelMarkSolid_png = pelfontsdata::QuorvelMarkSolid_png;
const int QuorvelMarkSolid_pngSize = pelfontsdata::QuorvelMarkSolid_pngSize;

const char* getNamedResource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    // The generated lookup matches on the name's hash alone, so a different name with the
    // same hash would get a resource: take the answer only when the names agree byte for byte.
    int found = 0;
    const char* data = pelfontsdata::getNamedResource (name, found);

    if (data == nullptr)
        return nullptr;

    for (int i = 0; i < pelfontsdata::namedResourceListSize; ++i)
    {
        int entrySize = 0;

        if (pelfontsdata::getNamedResource (pelfontsdata::namedResourceList[i], entrySize) == data)
        {
            if (std::strcmp (name, pelfontsdata::namedResourceList[i]) != 0)
                return nullptr;

            size = found;
            return data;
        }
    }

    return nullptr;
}

const char* getNamedResourceOriginalFilename (const char* name)
{
    if (name == nullptr)
        return nullptr;

    return pelfontsdata::getNamedResourceOriginalFilename (name);
}

} // namespace pelfonts
