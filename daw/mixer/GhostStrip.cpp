// The ghost strip: a glass "+" key with a rotated label, a click that adds a track and the
// drop of an audio file from the file browser.
#include "daw/mixer/GhostStrip.h"
#include "daw/look/DragImage.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

namespace
{
    // Shared by fileOf and isInterestedInDragSource, so that what is accepted and what is parsed
    // stay in step.
    const juce::String ghostBrowserPrefix ("pelbrowser:file:");
}

GhostStrip::GhostStrip()
{
    setRepaintsOnMouseActivity (true);
}

void GhostStrip::paint (juce::Graphics& g)
{
    const bool hovered = dragHover || isMouseOverOrDragging();
    const bool down = isMouseButtonDown();
    const auto key = getLocalBounds().toFloat().reduced (1.0f);
    // While a file hovers, the ordinary hover and pressed states are passed as false, leaving the
    // drop state alone to set the look.
    hw::glassKey (g, key.withSize (std::max (0.0f, key.getWidth()), std::max (0.0f, key.getHeight())),
                  hovered && ! dragHover, down && ! dragHover, dragHover, PelPalette::accent, 4.0f);

    const auto ink = dragHover ? PelPalette::accent.brighter (0.4f) : (hovered ? PelPalette::text : PelPalette::textDim);
    g.setColour (ink);
    g.setFont (juce::Font (17.0f, juce::Font::bold));
    const int plusH = std::min (getHeight(), 24);
    g.drawText ("+", 0, 0, getWidth(), plusH, juce::Justification::centred, true);

    // The "+" has the top 24 px and the label needs at least 24 more, so a key 47 px high shows no
    // label and one 48 px high does.
    const int rest = getHeight() - 24;

    if (rest < 24)
        return;

    // The label runs up the rest of the strip, a quarter turn anticlockwise about its centre.
    const juce::Rectangle<float> area (0.0f, 24.0f, (float) getWidth(), (float) rest);
    const auto centre = area.getCentre();
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    const float length = (float) rest - 8.0f;
    // Laid out unrotated, with the strip's height as the text's length. A key 30 wide and 200 high
    // gives a box 168 by 30, which the turn about the shared centre makes 30 wide and 168 high.
    const juce::Rectangle<float> text (centre.x - length / 2.0f, centre.y - area.getWidth() / 2.0f, length, area.getWidth());
    g.drawText (label(), text, juce::Justification::centred, true);
}

void GhostStrip::mouseUp (const juce::MouseEvent& e)
{
    repaint();

    // A press that is released outside the key is dropped, and so is a popup-menu click.
    if (! e.mods.isPopupMenu() && getLocalBounds().contains (e.getPosition()) && onClick != nullptr)
        onClick();
}

juce::File GhostStrip::fileOf (const SourceDetails& details)
{
    // A file tree as the source wins over the description, even when nothing is selected in it.
    if (auto* tree = dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()))
        return tree->getSelectedFile (0);

    const auto text = details.description.toString();

    if (text.startsWith (ghostBrowserPrefix))
        return juce::File (text.substring (ghostBrowserPrefix.length()));

    return {};
}

bool GhostStrip::isInterestedInDragSource (const SourceDetails& details)
{
    // Only the kind of source is tested here; whether it names an existing file is checked in
    // itemDropped.
    return dynamic_cast<juce::FileTreeComponent*> (details.sourceComponent.get()) != nullptr
        || details.description.toString().startsWith (ghostBrowserPrefix);
}

void GhostStrip::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void GhostStrip::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void GhostStrip::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    // A drop ends the hover without a call to itemDragExit, so the flag must be cleared here or
    // the key would stay lit with "DROP AUDIO".
    dragHover = false;
    repaint();
    const auto file = fileOf (details);

    // Folders, missing files and the empty File from fileOf all stop here without a message.
    if (file.existsAsFile() && onDropFile != nullptr)
        onDropFile (file);
}
