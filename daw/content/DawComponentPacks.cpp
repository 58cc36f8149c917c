// The window's side of the sample packs: their root joins the browser's places once.
#include "daw/app/WholeFile.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "daw/window/DawComponent.h"

bool DawComponent::showPacksPlaceOnce()
{
    const auto marker = FileBrowserPanel::dataDir().getChildFile ("sample_packs_place.txt");

    if (browser == nullptr || marker.existsAsFile())
        return false;

    const auto root = samplepacks::userRoot();

    // Without the folder nothing is noted, so that the pack that makes it tries again.
    if (! root.isDirectory())
        return false;

    browser->addPlace (root);
    marker.getParentDirectory().createDirectory();
    wholefile::write (marker, root.getFullPathName() + "\n", "\n");
    return true;
}
