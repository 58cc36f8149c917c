// The Rizu Vuva's spoken zones: invisible accessibility zones over the master keys, the pad
// of each visible channel and its slot pills, rebuilt from the timer while a screen reader
// wants them. Pressing a zone clicks the panel at the zone's centre.
#include "daw/launcher/LauncherPanel.h"

#include "daw/session/DawLauncherModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/Clip.h"

namespace te = tracktion::engine;

namespace launcher_panel_zones
{
    // Indexed by key position in syncSpokenZones(), so the order must match the keys and
    // masterKeyCount() must not exceed four.
    const char* const masterKeyNames[] = { "Play all", "Stop all", "Snapshot", "Capture to arrangement" };

    /** A left click at the point, replayed on the panel while it exists. */
    std::function<void()> clickAt (LauncherPanel& panel, juce::Point<int> point)
    {
        // The returned closure can outlive the panel, so it holds a pointer that turns null when
        // the component is deleted.
        juce::Component::SafePointer<LauncherPanel> safe (&panel);

        return [safe, point]
        {
            auto* p = safe.getComponent();

            if (p == nullptr)
                return;

            const auto now = juce::Time::getCurrentTime();
            // Current and mouse-down positions are the same point, with one click and no drag, so
            // the handlers see a still press.
            const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), point.toFloat(),
                                      juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                      0.0f, 0.0f, 0.0f, 0.0f, p, p, now, point.toFloat(), now, 1, false);
            p->mouseDown (e);

            // Handling the press may delete the panel, which would leave p dangling, so the safe
            // pointer is tested again before the release.
            if (safe != nullptr)
                safe->mouseUp (e);
        };
    }

    juce::Point<int> centreOf (juce::Rectangle<int> r)
    {
        return { r.getX() + r.getWidth() / 2, r.getY() + r.getHeight() / 2 };
    }
}

void LauncherPanel::syncSpokenZones()
{
    using namespace launcher_panel_zones;
    // Counted before the early return, so passes with no zones wanted count too.
    ++spokenSyncs;

    if (! dawui::spokenZonesWanted())
    {
        // Drops leftover zones once; later passes find the list empty and skip the sync.
        if (spokenZones.size() > 0)
            spokenZones.sync (*this, {});

        return;
    }

    const ScopedFrameCache cached (*this);
    const int w = getWidth();
    const int top = channelsTop();
    const int bottom = loopsBottom();
    std::vector<dawui::SpokenZone> zones;

    const int x0 = masterKeysX();
    const bool capturing = isCapturing && isCapturing();

    // Keys are 30 wide with a gap of 3: key 2 spans x0 + 66 to x0 + 96 and is clicked at its
    // middle, x0 + 81.
    for (int j = 0; j < masterKeyCount(); ++j)
        zones.push_back ({ { x0 + 33 * j, 4, 30, 22 },
                           j == 3 && capturing ? juce::String ("Capturing, press to print") : juce::String (masterKeyNames[j]),
                           "Rizu Vuva",
                           clickAt (*this, { x0 + 15 + 33 * j, 15 }) });

    // Only what lies inside the channel area, cut to it.
    auto visible = [top, bottom, w] (int left, int right, int y0, int y1) -> juce::Rectangle<int>
    {
        left = juce::jmax (0, left);
        right = juce::jmin (w, right);
        y0 = juce::jmax (top, y0);
        y1 = juce::jmin (bottom, y1);
        // A span wholly outside comes back empty, which callers skip. With top 40, a pad from 30
        // to 118 becomes 40 to 118.
        return right > left && y1 > y0 ? juce::Rectangle<int>::leftTopRightBottom (left, y0, right, y1) : juce::Rectangle<int>();
    };

    const int knobColumn = w > 360 ? 140 : 0;

    for (auto* track : gridTracks())
    {
        const auto name = track->getName();
        const auto r = chanRowRect (name);

        if (r.isEmpty() || r.getBottom() <= top || r.getY() >= bottom)
            continue;

        const int active = dawsession::activeAltSlot (*track);
        auto clipName = [track] (int slot, const char* whenEmpty)
        {
            if (auto* clip = slotClipAt (track, slot))
                return clip->getName().isNotEmpty() ? clip->getName() : juce::String ("loop");

            return juce::String (whenEmpty);
        };

        // A row at x 0, 600 wide, in a panel over 360 gives 584 - 140 + 8 = 452. The clamps stop a
        // narrow row from yielding a negative width.
        const int padRight = r.getX() + 8 + juce::jmax (0, juce::jmax (0, r.getWidth() - 16) - knobColumn);

        // The click uses the centre of the cut rectangle, so it lands on a part that is showing
        // even when the row is half scrolled away.
        if (const auto pad = visible (r.getX() + 8, padRight, r.getY() + 6, r.getY() + 94); ! pad.isEmpty())
            zones.push_back ({ pad, name + ": " + clipName (active, "empty pad"), "Rizu Vuva pad. Press to launch or stop.",
                               clickAt (*this, centreOf (pad)) });

        const auto filled = filledSlots (track);

        if (filled.size() < 2)
            continue;

        for (int i = 0; i < filled.size(); ++i)
        {
            // Right edge of the pill: 108 wide, 5 apart, so from x 0 they end at 116, 229, 342.
            const int e = r.getX() + 116 + 113 * i;

            // Edges only grow, so once one pill fails to fit, no later one can.
            if (e > w - 8)
                break;

            // The spoken number is the position among filled slots, not the slot index: slots 0
            // and 3 are read as loops 1 and 2.
            if (const auto pill = visible (e - 108, e, r.getY() + 98, r.getY() + 124); ! pill.isEmpty())
                zones.push_back ({ pill,
                                   name + ", loop " + juce::String (i + 1) + ": " + clipName (filled[i], "loop")
                                       + (filled[i] == active ? " (on the pad)" : ""),
                                   "One of this channel's loops. Press to put it on the pad.", clickAt (*this, centreOf (pill)) });
        }
    }

    spokenZones.sync (*this, zones);
}
