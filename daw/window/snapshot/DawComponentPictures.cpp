// Pictures of the session window for the assistant ("view.snapshot" and the engineer
// panel's picture menu).

#include "daw/window/DawComponent.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/timeline/ArrangeView.h"

// Turns a named area of the window into a picture and hands prepared pictures to the engineer
// panel. snapshotRect maps the name to a rectangle in window coordinates or fills in an error, and
// snapshotArea renders that rectangle. Failures travel in the error field of Prepared, which
// takePreparedPicture shows as a status instead of adding a picture.
juce::Rectangle<int> DawComponent::snapshotRect (const juce::String& area, juce::String& error) const
{
    if (area.isEmpty() || area == "window")
        return getLocalBounds();

    if (area == "arrangement" || area == "dock" || area == "piano_roll" || area == "engineer")
    {
        // The casts give the branches one common pointer type, which the conditional operator
        // needs.
        const juce::Component* c = area == "arrangement" ? static_cast<const juce::Component*> (arrangeView.get())
                                 : area == "dock"        ? static_cast<const juce::Component*> (deviceView.get())
                                 : area == "piano_roll"  ? static_cast<const juce::Component*> (pianoRoll.get())
                                                         : static_cast<const juce::Component*> (engineerPanel.get());

        // The parent check also keeps the conversion below valid, since it needs a component
        // inside this window.
        if (c == nullptr || ! c->isVisible() || c->getWidth() <= 0 || c->getHeight() <= 0 || ! isParentOf (c))
        {
            error = snapshotAreaWords (area) + " is not on screen";
            return {};
        }

        // Clipped to the window, so a view partly outside it yields only the part inside.
        return getLocalArea (c, c->getLocalBounds()).getIntersection (getLocalBounds());
    }

    if (area == "mixer")
    {
        if (mixerViewport.isVisible() && mixerViewport.getWidth() >= 1 && mixerViewport.getHeight() >= 1)
            return mixerViewport.getBounds();

        error = "the mixer is not on screen";
        return {};
    }

    error = "there is no area \"" + area + "\" - name one of: " + snapshotAreas().joinIntoString (", ");
    return {};
}

agentpictures::Prepared DawComponent::snapshotArea (const juce::String& area)
{
    juce::String error;
    const auto rect = snapshotRect (area, error);

    // An empty rectangle can come without an error, when clipping leaves nothing, hence the
    // fallback text.
    if (rect.getWidth() < 1 || rect.getHeight() < 1)
    {
        agentpictures::Prepared none;
        none.error = error.isNotEmpty() ? error : juce::String ("there is nothing on screen to take a picture of");
        return none;
    }

    const auto name = area.isEmpty() ? juce::String ("window") : area;
    // Rendered at twice the size: a 400 by 300 area gives an 800 by 600 image.
    const auto image = createComponentSnapshot (rect, true, 2.0f);
    return agentpictures::prepareImage (image, "snapshot-" + name, juce::String::fromUTF8 ("snapshot \xc2\xb7 ") + name);
}

void DawComponent::takePreparedPicture (const agentpictures::Prepared& picture)
{
    if (engineerPanel == nullptr)
        return;

    if (picture.error.isNotEmpty())
    {
        engineerPanel->midTurnStatus (picture.error);
        return;
    }

    // A picture whose file is gone is dropped without a status.
    if (! picture.file.existsAsFile())
        return;

    engineerPanel->addPicture ({ picture.file, { picture.width, picture.height }, picture.name });
}
