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
    // Draws a grid of colour swatches in a call-out box and turns a click into a recolour of one
    // lane, the selected lanes or a whole group. The palette knows no tracks: it reports the
    // colour and the group choice through onPick, which chooseTrackColour binds to
    // applyPickedColour. Painting and hit testing share swatchBounds and this strip height, so
    // what is drawn and what is clickable stay aligned.
    constexpr int stripHeight = 28;
}

TrackColourPalette::TrackColourPalette (juce::Colour currentColour, int family) : current (currentColour), familyCount (family)
{
    // The taller size is 182 plus the 28 pixel group strip, which appears from two family members
    // up.
    setSize (396, familyCount < 2 ? 182 : 210);
}

juce::Colour TrackColourPalette::swatchColour (int index)
{
    // An index outside the range gives the nearest end swatch rather than reading past the
    // palette.
    const int i = juce::jlimit (0, swatches - 1, index);
    return i < trackSwatches ? PelPalette::swatchColour (i) : PelPalette::themeAccent (i - trackSwatches);
}

juce::Rectangle<int> TrackColourPalette::swatchBounds (int index)
{
    const int column = index % perRow, row = index / perRow;
    // Cells are 28 pixels apart and swatches 24 wide, leaving 4 pixel gaps. Column 2, row 1 lands
    // at (60, 32) among the track swatches; past them the extra 10 pixels for the divider make it
    // (60, 42).
    return { 28 * column + 4, 28 * row + (index < trackSwatches ? 4 : 14), 24, 24 };
}

int TrackColourPalette::swatchAt (juce::Point<int> p) const
{
    for (int i = 0; i < swatches; ++i)
        if (swatchBounds (i).contains (p))
            return i;

    // Points in the gaps between swatches land here too, so they neither hover nor pick.
    return -1;
}

bool TrackColourPalette::onFamilyStrip (juce::Point<int> p) const
{
    const int h = juce::jmin (getHeight(), track_palette_detail::stripHeight);
    // The far edges are excluded: at height 210 the strip covers y 182 to 209.
    return familyCount >= 2 && p.x >= 0 && p.x < getWidth() && p.y >= getHeight() - h && p.y < getHeight();
}

void TrackColourPalette::mouseMove (const juce::MouseEvent& e)
{
    const int swatch = swatchAt (e.getPosition());
    const bool strip = onFamilyStrip (e.getPosition());

    // Repaints only when the hovered target changes, not on each pixel of movement.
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
    // The strip is a toggle that leaves the palette open; the choice takes effect with the next
    // swatch click.
    if (familyCount > 1 && onFamilyStrip (e.getPosition()))
    {
        applyToFamily = ! applyToFamily;
        repaint();
        return;
    }

    const int swatch = swatchAt (e.getPosition());

    if (swatch < 0)
        return;

    // The pick is delivered before the box is dismissed, because the box owns this palette and
    // takes it down with it.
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

        // The current colour's ring wins over the hover ring.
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
    // The divider and caption sit at fixed heights that must move with the grid: a swatch past the
    // track colours on row 5 has its top at 28 * 5 + 14 = 154, the caption's y.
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

    // With four lanes this reads "Color all 4 tracks in group", with a tick in front while the
    // toggle is on.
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

    // The family is read once and copied into the callback, so the pick applies to the names
    // counted on the strip even if the group changes meanwhile.
    const auto family = groupFamilyNames (window, name);
    auto palette = std::make_unique<TrackColourPalette> (window.effectiveTrackColour (name), family.size());
    juce::Component::SafePointer<DawComponent> self (&window);

    palette->onPick = [self, name, family] (juce::Colour colour, bool applyToFamily)
    {
        // The box outlives this call, so the window may be gone by the time a colour is picked.
        if (self != nullptr)
            applyPickedColour (*self, name, family, colour, applyToFamily);
    };

    const auto mouse = juce::Desktop::getMousePosition();
    // With no parent component the box opens on the desktop, so its one-pixel target is in screen
    // coordinates.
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

        // Colours are set directly, inside the step opened above; a name that no longer finds a
        // track is skipped.
        for (const auto& member : family)
            if (auto* track = freezeTargetByName (*edit, member))
                track->setColour (colour);

        recolourRepaint (window);
        return;
    }

    const auto& selected = window.selectedTrackNames;
    // The selection counts only if it holds several lanes and includes the one asked about. With A
    // and B selected, a pick for C recolours C alone.
    const auto targets = selected.size() > 1 && selected.contains (name) ? selected : juce::StringArray (name);

    if (targets.size() >= 2)
        openUserEditStep (edit->getUndoManager(), "recolour tracks");

    // A single target opens its own undo step. With three, the step opened above covers them, so
    // each call is told not to open another.
    for (const auto& target : targets)
        recolourTrack (window, target, colour, targets.size() < 2);
}
