// The lane colour palette: its swatches, painting and clicks, and what a pick recolours.
#include "daw/session/DawTrackPalette.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"

namespace track_palette_detail
{
    constexpr juce::uint32 colours[TrackColourPalette::swatches] {
        0xffff94a6, 0xffffa529, 0xffcc9927, 0xfff7f47c, 0xffbffb00, 0xff1aff2f, 0xff25ffa8, 0xff5cffe8, 0xff8bc5ff, 0xff5480e4, 0xff92a7ff, 0xffd86ce4, 0xffe553a0, 0xffffffff,
        0xffff3636, 0xfff66c03, 0xff99724b, 0xfffff034, 0xff87ff67, 0xff3dc300, 0xff00bfaf, 0xff19e9ff, 0xff10a4ee, 0xff007dc0, 0xff886ce4, 0xffb677c6, 0xffff39d4, 0xffd0d0d0,
        0xffe2675a, 0xffffa374, 0xffd3ad71, 0xffedffae, 0xffd2e498, 0xffbad074, 0xff9bc48d, 0xffd4fde1, 0xffcdf1f8, 0xffb9c1e3, 0xffcdbbe4, 0xffae98e5, 0xffe5dce1, 0xffa9a9a9,
        0xffc6928b, 0xffb78256, 0xff99836a, 0xffbfba69, 0xffa6be00, 0xff7db04d, 0xff88c2ba, 0xff9bb3c4, 0xff85a5c2, 0xff8393cc, 0xffa595b5, 0xffbf9fbe, 0xffbc7196, 0xff7b7b7b,
        0xffaf3333, 0xffa95131, 0xff724f41, 0xffdbc300, 0xff85961f, 0xff539f31, 0xff0a9c8e, 0xff236384, 0xff1a2f96, 0xff2f52a2, 0xff624bad, 0xffa34bad, 0xffcc2e6e, 0xff3c3c3c,
        0xff20bd86, 0xffa0dc38, 0xff3d9ae8, 0xffe05548, 0xff9c6be8, 0xfff07430, 0xffdae6ed,
    };

    constexpr int stripHeight = 28;
}

TrackColourPalette::TrackColourPalette (juce::Colour currentColour, int family) : current (currentColour), familyCount (family)
{
    setSize (396, familyCount < 2 ? 182 : 210);
}

juce::Colour TrackColourPalette::swatchColour (int index)
{
    return juce::Colour (track_palette_detail::colours[juce::jlimit (0, swatches - 1, index)]);
}

juce::Rectangle<int> TrackColourPalette::swatchBounds (int index)
{
    const int column = index % perRow, row = index / perRow;
    return { 28 * column + 4, 28 * row + (index < trackSwatches ? 4 : 14), 24, 24 };
}

int TrackColourPalette::swatchAt (juce::Point<int> p) const
{
    for (int i = 0; i < swatches; ++i)
        if (swatchBounds (i).contains (p))
            return i;

    return -1;
}

bool TrackColourPalette::onFamilyStrip (juce::Point<int> p) const
{
    const int h = juce::jmin (getHeight(), track_palette_detail::stripHeight);
    return familyCount >= 2 && p.x >= 0 && p.x < getWidth() && p.y >= getHeight() - h && p.y < getHeight();
}

void TrackColourPalette::mouseMove (const juce::MouseEvent& e)
{
    const int swatch = swatchAt (e.getPosition());
    const bool strip = onFamilyStrip (e.getPosition());

    if (swatch != hovered || strip != stripHovered)
    {
        hovered = swatch;
        stripHovered = strip;
        repaint();
    }
}

void TrackColourPalette::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    stripHovered = false;
    repaint();
}

void TrackColourPalette::mouseDown (const juce::MouseEvent& e)
{
    if (familyCount > 1 && onFamilyStrip (e.getPosition()))
    {
        applyToFamily = ! applyToFamily;
        repaint();
        return;
    }

    const int swatch = swatchAt (e.getPosition());

    if (swatch < 0)
        return;

    if (onPick != nullptr)
        onPick (swatchColour (swatch), applyToFamily);

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void TrackColourPalette::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::PopupMenu::backgroundColourId));

    for (int i = 0; i < swatches; ++i)
    {
        const auto r = swatchBounds (i).toFloat();
        g.setColour (swatchColour (i));
        g.fillRoundedRectangle (r, 2.0f);

        if (swatchColour (i) == current)
        {
            g.setColour (PelPalette::text);
            g.drawRoundedRectangle (r.expanded (1.5f), 3.0f, 1.6f);
        }
        else if (i == hovered)
        {
            g.setColour (PelPalette::text.withAlpha (0.7f));
            g.drawRoundedRectangle (r.expanded (1.0f), 3.0f, 1.2f);
        }
    }

    g.setColour (PelPalette::border);
    g.drawHorizontalLine (149, 6.0f, (float) getWidth() - 6.0f);

    g.setColour (PelPalette::textFaint);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    g.drawText ("SKIN COLOURS", juce::Rectangle<int> (206, 154, juce::jmax (getWidth() - 212, 0), 24),
                juce::Justification::centredLeft, false);

    if (familyCount < 2)
        return;

    const int h = juce::jmin (getHeight(), track_palette_detail::stripHeight);
    const int y = getHeight() - h;
    g.setColour (PelPalette::border);
    g.drawHorizontalLine (y, 6.0f, (float) getWidth() - 6.0f);
    g.setColour (applyToFamily ? PelPalette::accent : stripHovered ? PelPalette::text : PelPalette::textDim);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (stripText(), juce::Rectangle<int> (0, y, getWidth(), h), juce::Justification::centred, true);
}

juce::String TrackColourPalette::stripText() const
{
    if (familyCount < 2)
        return {};

    return (applyToFamily ? juce::String::fromUTF8 ("\xe2\x9c\x93 ") : juce::String()) + "Color all " + juce::String (familyCount)
           + " tracks in group";
}

void dawsession::chooseTrackColour (DawComponent& window, const juce::String& name)
{
    if (window.noDialogs)
    {
        ++window.dialogsSkipped;
        return;
    }

    const auto family = groupFamilyNames (window, name);
    auto palette = std::make_unique<TrackColourPalette> (window.effectiveTrackColour (name), family.size());
    juce::Component::SafePointer<DawComponent> self (&window);

    palette->onPick = [self, name, family] (juce::Colour colour, bool applyToFamily)
    {
        if (self != nullptr)
            applyPickedColour (*self, name, family, colour, applyToFamily);
    };

    const auto mouse = juce::Desktop::getMousePosition();
    juce::CallOutBox::launchAsynchronously (std::move (palette), juce::Rectangle<int> (mouse, mouse + juce::Point<int> (1, 1)), nullptr);
}

void dawsession::applyPickedColour (DawComponent& window, const juce::String& name, const juce::StringArray& family,
                                    juce::Colour colour, bool applyToFamily)
{
    auto* edit = window.getEdit();

    if (edit == nullptr)
        return;

    if (applyToFamily)
    {
        // One step, as the selection's path.
        openUserEditStep (edit->getUndoManager(), "recolour tracks");

        for (const auto& member : family)
            if (auto* track = freezeTargetByName (*edit, member))
                track->setColour (colour);

        recolourRepaint (window);
        return;
    }

    const auto& selected = window.selectedTrackNames;
    const auto targets = selected.size() > 1 && selected.contains (name) ? selected : juce::StringArray (name);

    if (targets.size() >= 2)
        openUserEditStep (edit->getUndoManager(), "recolour tracks");

    for (const auto& target : targets)
        recolourTrack (window, target, colour, targets.size() < 2);
}
