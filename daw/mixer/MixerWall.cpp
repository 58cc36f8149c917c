// The mixer wall's two bands under the strips: group brackets and VCA rails, the group
// focus that follows the pointer and the bracket click that folds a group.
#include "daw/mixer/MixerWall.h"

#include "daw/mixer/ChannelStrip.h"
#include "daw/snapshot/SnapshotOrganisation.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"

juce::Colour MixerWall::bandColourOf (const ChannelStrip& strip)
{
    return strip.headColourShown();
}

// Reads the strips' positions, so it must run after they have been placed. A slot is one strip
// plus the 4 px gap behind it. Nothing is repainted here.
void MixerWall::rebuildBands (const juce::Array<ChannelStrip*>& trackStrips, int slot, tracktion::engine::Edit* edit,
                              int heightOfStrips, int bracketBand)
{
    brackets.clear();
    rails.clear();
    stripHeight = heightOfStrips;
    railTop = heightOfStrips + bracketBand;

    for (int i = 0; i < trackStrips.size(); ++i)
    {
        auto* bus = trackStrips[i];

        if (! bus->key.startsWith ("bus:"))
            continue;

        int n = 0;

        for (int j = i + 1; j < trackStrips.size(); ++j)
        {
            auto* next = trackStrips[j];

            // Members are the unbroken run of strips right after their bus, so the order of the
            // strips matters. The null test keeps a bus without a track from claiming ungrouped
            // strips.
            if (next->key.startsWith ("bus:") || next->groupTrack == nullptr || next->groupTrack != bus->track)
                break;

            ++n;
        }

        Bracket b;
        b.busId = bus->key.fromFirstOccurrenceOf (":", false, false);
        b.x = bus->getX();
        b.membersX = b.x + slot;
        // The last member's gap is left out: three members in slots of 60 give 176. Without
        // members this is -4, which is why the empty flag is tested before the width is used.
        b.membersWidth = n * slot - 4;
        b.busWidth = slot - 4;
        b.memberCount = n;
        b.colour = bandColourOf (*bus);
        b.empty = n == 0;
        brackets.push_back (b);
    }

    const bool anyVca = std::any_of (trackStrips.begin(), trackStrips.end(),
                                     [] (ChannelStrip* s) { return s->key.startsWith ("vca:"); });

    // The brackets are complete by now; only the rails need the edit.
    if (edit == nullptr || ! anyVca)
        return;

    const auto folders = dawsession::vcaFolders (*edit);

    for (auto* vcaStrip : trackStrips)
    {
        if (! vcaStrip->key.startsWith ("vca:"))
            continue;

        const auto name = vcaStrip->key.fromFirstOccurrenceOf (":", false, false);
        VcaRail rail;
        rail.vcaX = vcaStrip->getX();
        rail.vcaWidth = 56;
        rail.minX = rail.vcaX;
        rail.colour = bandColourOf (*vcaStrip);

        for (auto* folder : folders)
        {
            // Folders are matched by name, and the first match ends the search, so of two VCAs
            // with the same name only one folder is read.
            if (folder->getName() != name)
                continue;

            for (const auto& member : dawsession::vcaMembers (*folder))
            {
                for (auto* s : trackStrips)
                {
                    // A member without a strip on the wall adds nothing to the rail.
                    if (s->key != member)
                        continue;

                    // The centre of the whole slot, gap included, so the tick lines up with the
                    // bracket's: a 56 px strip at 120 gives 150.
                    rail.memberCentres.push_back (s->getX() + (s->getWidth() + 4) / 2);
                    rail.memberInBus.push_back (s->key.startsWith ("bus:") || s->groupTrack != nullptr);
                    rail.minX = std::min (rail.minX, s->getX());
                    break;
                }
            }

            break;
        }

        rails.push_back (rail);
    }
}

juce::String MixerWall::bracketAtX (int x) const
{
    for (const auto& b : brackets)
        if (x >= b.x && x <= std::max (b.x + 20, b.membersX + b.membersWidth))
            return b.busId;

    return {};
}

void MixerWall::paint (juce::Graphics& g)
{
    const float top = (float) stripHeight - 2.0f, bottom = (float) stripHeight + 12.0f;
    const juce::PathStrokeType stroke (1.5f);

    for (const auto& b : brackets)
    {
        // With no focus all brackets are equally strong; otherwise the focused one is full and the
        // others fade back.
        const float alpha = focusedGroup.isEmpty() ? 0.72f : (b.busId == focusedGroup ? 1.0f : 0.22f);
        g.setColour (b.colour.withAlpha (alpha));
        const float x = (float) b.x;
        juce::Path p;

        // Too narrow for a bracket with ticks. Leaving here also keeps a member count of zero out
        // of the division below.
        if (b.empty || b.membersWidth <= 20)
        {
            // A hook under the bus strip alone.
            const float w = (float) b.busWidth;
            p.startNewSubPath (x + 2.0f, top);
            p.lineTo (x + 2.0f, bottom - 3.0f);
            p.quadraticTo (x + 2.0f, bottom, x + 5.0f, bottom);
            p.lineTo (x + w - 5.0f, bottom);
            p.quadraticTo (x + w - 2.0f, bottom, x + w - 2.0f, bottom - 3.0f);
            p.lineTo (x + w - 2.0f, bottom - 5.0f);
            g.strokePath (p, stroke);
            continue;
        }

        const float right = (float) (b.membersX + b.membersWidth) - 2.0f;
        p.startNewSubPath (x + 4.0f, top);
        p.lineTo (x + 4.0f, bottom - 3.0f);
        p.quadraticTo (x + 4.0f, bottom, x + 7.0f, bottom);
        p.lineTo (right - 3.0f, bottom);
        p.quadraticTo (right, bottom, right, bottom - 3.0f);
        p.lineTo (right, top);
        g.strokePath (p, stroke);

        // Recovers the slot width: 176 + 4 over three members is 60, which puts the ticks 30, 90
        // and 150 px from the first member's left edge.
        const float step = (float) (b.membersWidth + 4) / (float) b.memberCount;

        for (int i = 0; i < b.memberCount; ++i)
        {
            const float cx = (float) b.membersX + step * ((float) i + 0.5f);
            g.fillRect (juce::Rectangle<float> (cx - 0.75f, top, 1.5f, bottom - top));
        }
    }

    const float y0 = (float) stripHeight - 2.0f, y1 = (float) railTop + 10.0f;

    for (const auto& rail : rails)
    {
        // A VCA whose members are not on the wall keeps its entry but draws no rail.
        if (rail.memberCentres.empty())
            continue;

        g.setColour (rail.colour.withAlpha (0.85f));
        const float right = (float) (rail.vcaX + rail.vcaWidth) - 4.0f, left = (float) rail.minX;
        juce::Path p;
        p.startNewSubPath (right, y0);
        p.lineTo (right, y1 - 3.0f);
        p.quadraticTo (right, y1, right - 3.0f, y1);
        p.lineTo (left + 5.0f, y1);
        p.quadraticTo (left + 2.0f, y1, left + 2.0f, y1 - 3.0f);
        p.lineTo (left + 2.0f, y0);
        g.strokePath (p, stroke);

        for (size_t i = 0; i < rail.memberCentres.size(); ++i)
        {
            const float cx = (float) rail.memberCentres[i];
            // A member that is a bus or sits in a group already has the bracket beneath it, so its
            // tick starts at the bracket's lower line instead of at the strip.
            const float up = rail.memberInBus[i] ? (float) stripHeight + 12.0f : y0;
            g.fillRect (juce::Rectangle<float> (cx - 0.75f, up, 1.5f, y1 - up));
        }
    }
}

void MixerWall::mouseDown (const juce::MouseEvent& e)
{
    // The strips' own presses reach the wall as their listener: they are the strips' alone.
    if (e.eventComponent != this)
        return;

    // Tested before the height, so the menu opens anywhere on the bare wall and a menu click never
    // reaches the brackets.
    if (e.mods.isPopupMenu())
    {
        if (onBackgroundMenu != nullptr)
            onBackgroundMenu (e.getScreenPosition());

        return;
    }

    if (e.y < stripHeight)
        return;

    for (const auto& b : brackets)
    {
        if (e.x >= b.x && e.x <= (b.empty ? b.x + b.busWidth : b.membersX + b.membersWidth))
        {
            if (onBracketClick != nullptr)
                onBracketClick (b.busId);

            // Leaving at once keeps the loop from going on through brackets the handler may have
            // rebuilt.
            return;
        }
    }
}

void MixerWall::updateFocus()
{
    // Asks for the pointer's present place rather than relying on an event, and counts the child
    // strips as part of the wall.
    focusAt (getMouseXYRelative(), isMouseOverOrDragging (true));
}

void MixerWall::focusAt (juce::Point<int> at, bool over)
{
    // Over a group's strips the group is focused whatever the height; the hand only in the band.
    const auto found = over && getLocalBounds().contains (at) ? bracketAtX (at.x) : juce::String();

    // Set on every call, as moving down from a strip into the band changes the cursor but not the
    // group.
    setMouseCursor (at.y >= stripHeight && found.isNotEmpty() ? juce::MouseCursor::PointingHandCursor
                                                              : juce::MouseCursor::NormalCursor);

    // Only a change is reported and repainted; an empty id means no group. The new id is stored
    // before the callback, so a handler that asks for the focus again does not loop.
    if (found != focusedGroup)
    {
        focusedGroup = found;

        if (onGroupFocus != nullptr)
            onGroupFocus (found);

        repaint();
    }
}
