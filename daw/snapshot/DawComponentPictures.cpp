// Pictures of the session window for the assistant ("view.snapshot" and the engineer
// panel's picture menu).

#include "daw/window/DawComponent.h"

juce::Rectangle<int> DawComponent::snapshotRect (const juce::String& area, juce::String& error) const
{
    error.clear();

    if (area.isEmpty() || area == "window")
        return getLocalBounds();

    // The arrangement, the dock, the piano roll and the engineer panel are not built as
    // components of this window yet, so none of them is on screen.
    if (area == "arrangement" || area == "dock" || area == "piano_roll" || area == "engineer")
        return {};

    if (area == "mixer")
    {
        error = "the mixer is not on screen";
        return {};
    }

    error = "there is no area \"" + area + "\" - name one of: window, arrangement, mixer, dock, piano_roll, engineer";
    return {};
}

agentpictures::Prepared DawComponent::snapshotArea (const juce::String& area)
{
    juce::String error;
    const auto rect = snapshotRect (area, error).getIntersection (getLocalBounds());

    if (rect.isEmpty())
    {
        agentpictures::Prepared none;
        none.error = error.isNotEmpty() ? error : juce::String ("there is nothing on screen to take a picture of");
        return none;
    }

    const auto name = area.isEmpty() ? juce::String ("window") : area;
    const auto image = createComponentSnapshot (rect, true, 2.0f);
    return agentpictures::prepareImage (image, "snapshot-" + name, juce::String::fromUTF8 ("snapshot \xc2\xb7 ") + name);
}

void DawComponent::takePreparedPicture (const agentpictures::Prepared& picture)
{
    // The picture goes to the engineer panel's composer; a window without that panel
    // has nowhere to show it or its error.
    juce::ignoreUnused (picture);
}
