/*
 * Draws the launcher panel and works out the colours, labels and playback states that it shows.
 * paint fills the header, then the channel rows or the empty-deck invitation, then the snapshot
 * keys, master keys and drop zone, and calls paintChannel for each row in view. paintChannel reads
 * the active slot's clip afresh each time, so the picture follows the model as long as something
 * triggers repaints. Drag state set by the mouse handlers, such as knobValue and regionEdge, is
 * read here to show a gesture in progress. Positions match the ones hitTest uses.
 */
#include "daw/launcher/LauncherPanel.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/LookPainters.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/timeline/ClipPaint.h"
#include "daw/timeline/WavePaint.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace launcher_panel_paint
{
    const juce::Colour captureRed { 0xffd24b4b };
    const juce::Colour queuedOrange { 0xffe8913a };
    const juce::Colour snapshotGreen { 0xff7be0a0 };
    const juce::Colour displayFrame { 0xff060808 };
    const juce::Colour socketTop { 0xff171a1c }, socketBottom { 0xff0f1213 }, socketOutline { 0xff0a0c0d };
    const juce::Colour pillFill { 0xff14171a }, pillIdleOutline { 0xff0c0e10 };
    const juce::Colour meterOff { 0xff20262a };

    juce::Font font (float height, bool bold, float kerning = 0.0f)
    {
        auto f = juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
        return kerning != 0.0f ? f.withExtraKerningFactor (kerning) : f;
    }

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Colour colour, const juce::Font& f,
               juce::Justification j, bool ellipsis)
    {
        g.setColour (colour);
        g.setFont (f);
        g.drawText (s, area, j, ellipsis);
    }

    // A snapshot of one clip's launch state. Playing and queued are separate, since a clip can be
    // playing while its stop is queued; active() is true for either.
    struct PadState
    {
        bool playing = false, queuedLaunch = false, queuedStop = false;
        bool active() const { return playing || queuedLaunch || queuedStop; }
    };

    PadState stateOf (te::Clip& clip)
    {
        PadState s;

        // A clip without an active launch handle reads as idle, with all three flags false.
        if (! clip.hasActiveLaunchHandle())
            return s;

        if (auto handle = clip.getLaunchHandle())
        {
            s.playing = handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing;

            // The queued state is optional. When nothing is queued both queue flags keep their
            // false default.
            if (const auto q = handle->getQueuedStatus())
            {
                s.queuedLaunch = *q == te::LaunchHandle::QueueState::playQueued;
                s.queuedStop = *q == te::LaunchHandle::QueueState::stopQueued;
            }
        }

        return s;
    }

    // Converts both ends through the tempo sequence and subtracts, because a length in seconds has
    // no fixed number of beats when the tempo changes along the way. At a steady 120 BPM in 4/4,
    // two seconds give 4 beats.
    double clipBeats (te::Clip& clip)
    {
        return clip.edit.tempoSequence.toBeats (clip.getEnd()).inBeats() - clip.edit.tempoSequence.toBeats (clip.getStart()).inBeats();
    }

    // Keeps captions short: 7.0 is shown as 7, -2.003 as -2 and 7.5 as 7.5.
    juce::String oneDecimalOrWhole (double v)
    {
        if (std::abs (v - std::trunc (v)) < 0.005)
            return juce::String ((int) std::trunc (v));

        return juce::String (v, 1);
    }
}

//==============================================================================
juce::Colour LauncherPanel::displayColour (te::AudioTrack* track) const
{
    if (track == nullptr)
        return PelPalette::trackColour (0);

    juce::Colour colour = track->getColour();

    // A transparent colour means the track has none of its own, so one is derived from its output
    // bus or from its position.
    if (colour.isTransparent())
    {
        auto* dest = track->getOutput().getDestinationTrack();

        if (dest != nullptr && dest->getName().startsWith ("bus:"))
        {
            colour = dest->getColour();

            if (colour.isTransparent())
            {
                // The text after the four characters of "bus:" is hashed, so tracks feeding the
                // same uncoloured bus share a colour. An empty name uses 1. The bus colour is
                // darkened afterwards to set its members apart from the bus itself.
                const auto family = dest->getName().substring (4);
                colour = PelPalette::trackColour (family.isEmpty() ? 1 : family.hashCode());
            }

            colour = colour.darker (0.15f);
        }
        else
        {
            int n = 0;

            // Counts the ordinary tracks ahead of this one, skipping buses and returns so that
            // adding one doesn't shift the palette. In the order kick, bus:drums, snare, the snare
            // gets index 1.
            for (auto* other : te::getAudioTracks (edit))
            {
                if (other == track)
                    break;

                if (! other->getName().startsWith ("bus:") && ! other->getName().startsWith ("return:"))
                    ++n;
            }

            colour = PelPalette::trackColour (n);
        }
    }

    // Applied last, so a track that isn't processing looks grey and dark whichever way its colour
    // was found.
    if (! track->isProcessing (false))
        colour = colour.withMultipliedSaturation (0.1f).withMultipliedBrightness (0.42f);

    return colour;
}

// Counts playing clips over all audio tracks of the edit, not just those in the grid. Clips that
// are merely queued don't count.
int LauncherPanel::liveSlotCount() const
{
    int count = 0;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* slot : track->getClipSlotList().getClipSlots())
            if (auto* clip = slot->getClip(); clip != nullptr && launcher_panel_paint::stateOf (*clip).playing)
                ++count;

    return count;
}

// Decides whether a snapshot key is lit. Each grid track must be playing exactly the scene the
// snapshot lists for it, and a track the snapshot doesn't list must be silent. If the snapshot
// holds track A at scene 2 and nothing else, it matches while A plays 2, and stops matching once B
// starts too.
bool LauncherPanel::snapMatchesLive (int j) const
{
    const auto list = snapshotList();

    if (! list.isArray() || j < 0 || j >= list.size() || ! list[j]["on"].isArray())
        return false;

    const auto on = list[j]["on"];
    const auto tracks = gridTracks();
    bool anyPlays = false;

    for (auto* track : tracks)
    {
        const int playing = dawsession::playingSlotIndex (*track);
        int expected = -1;

        for (int k = 0; k < on.size(); ++k)
            if (on[k]["track"].toString() == track->getName())
            {
                // An entry without a scene means silence, the same as a track with no entry. The
                // first entry for a track decides.
                expected = on[k].hasProperty ("scene") ? (int) on[k]["scene"] : -1;
                break;
            }

        if (playing != expected)
            return false;

        anyPlays = anyPlays || playing >= 0;
    }

    // Something must be playing. Without this test a snapshot of silence would light up whenever
    // the deck is stopped.
    return ! tracks.isEmpty() && anyPlays;
}

// Gives the position within the current pass as a fraction from 0 up to 1, or -1 when there is
// nothing to draw. Callers must test for the negative value before using it.
float LauncherPanel::launchProgress (te::Clip& clip) const
{
    if (! clip.hasActiveLaunchHandle())
        return -1.0f;

    auto handle = clip.getLaunchHandle();
    const auto played = handle != nullptr ? handle->getPlayedRange() : std::nullopt;

    if (! played.has_value())
        return -1.0f;

    double length = clip.getLoopLengthBeats().inBeats();

    // A clip that doesn't loop, or whose loop length is practically zero, is measured by its
    // length on the timeline instead.
    if (! clip.isLooping() || length <= 0.001)
        length = launcher_panel_paint::clipBeats (clip);

    // Guards the division and the fmod below against a length of zero.
    if (length <= 0.001)
        return -1.0f;

    // The played length keeps growing over repeats, so it is wrapped to the loop. After 18 beats
    // of an 8 beat loop, 2 beats are left over and the result is 0.25.
    return (float) (std::fmod (played->getLength().inBeats(), length) / length);
}

// Takes the length from the first source that has one: the clip's own loop, the beat count stored
// with the audio, then the clip's timeline length with a floor of one beat. The GRID prefix marks
// a clip that has no length override of its own.
juce::String LauncherPanel::channelLoopLabel (te::Clip& clip) const
{
    double beats = 0.0;

    if (clip.isLooping() && clip.getLoopLengthBeats().inBeats() > 0.0)
        beats = clip.getLoopLengthBeats().inBeats();
    else if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip); audio != nullptr && audio->getLoopInfo().getNumBeats() > 0.0)
        beats = audio->getLoopInfo().getNumBeats();
    else
        beats = juce::jmax (1.0, launcher_panel_paint::clipBeats (clip));

    const auto label = beatsLabel (beats);
    return dawsession::slotLoopLenOverrideBeats (clip) > 0.0 ? label : juce::String::fromUTF8 ("GRID \xc2\xb7 ") + label;
}

// Stored on the edit's state in bars. A missing property reads as 0, which loopLenLabel shows as
// Free.
double LauncherPanel::loopLenBars() const
{
    return (double) edit.state.getProperty (storedids::launcherLoopBars, 0.0);
}

juce::String LauncherPanel::loopLenLabel (bool withPrefix) const
{
    const double b = loopLenBars();
    juce::String label;

    if (b <= 0.0)
        label = "Free";
    else if (b == 0.5)
        label = "1/2 Bar";
    else
        label = juce::String ((juce::int64) b) + (b > 1.0 ? " Bars" : " Bar");

    return withPrefix ? "LOOP " + label : label;
}

// Prefers whole bars, then whole beats, then one decimal. With 4 beats to the bar, 8 gives "2
// BARS", 6 gives "6 BEATS" and 2.5 gives "2.5 BEATS". The 0.01 tolerance lets values with small
// rounding errors still read as whole.
juce::String LauncherPanel::beatsLabel (double x) const
{
    const double perBar = dawsession::deckBeatsPerBar (edit);
    const double b = x / perBar;
    const double nb = std::round (b);

    if (std::abs (b - nb) < 0.01)
        return juce::String ((juce::int64) nb) + (b > 1.01 ? " BARS" : " BAR");

    const double nx = std::round (x);

    if (std::abs (x - nx) < 0.01)
        return juce::String ((juce::int64) nx) + " BEATS";

    return juce::String (x, 1) + " BEATS";
}

// Returns the clip's cached waveform, creating it on first use. The whole cache is dropped once it
// holds 257 entries, which destroys thumbnails handed out earlier, so a returned reference must
// not be kept past the next call.
te::SmartThumbnail& LauncherPanel::thumbFor (te::AudioClipBase& clip)
{
    if (thumbnails.size() >= 257)
        thumbnails.clear();

    // The index operator inserts an empty pointer for a clip id not seen before, and the null test
    // below fills it.
    auto& slot = thumbnails[clip.itemID];

    if (slot == nullptr)
        slot = std::make_unique<te::SmartThumbnail> (edit.engine, clip.getAudioFile(), *this, &edit);

    return *slot;
}

void LauncherPanel::paintSocket (juce::Graphics& g, juce::Rectangle<int> r, float opacity)
{
    using namespace launcher_panel_paint;
    juce::Graphics::ScopedSaveState saved (g);

    // The layer makes the socket fade as one piece, so its overlapping strokes don't show through
    // each other. Begin and end must stay paired under the same condition.
    if (opacity < 1.0f)
        g.beginTransparencyLayer (opacity);

    const auto f = r.toFloat();
    g.setGradientFill (juce::ColourGradient (socketTop, 0.0f, f.getY(), socketBottom, 0.0f, f.getBottom(), false));
    g.fillRoundedRectangle (f, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawLine (f.getX() + 4.0f, f.getY() + 1.2f, f.getRight() - 4.0f, f.getY() + 1.2f, 1.8f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawLine (f.getX() + 4.0f, f.getBottom() - 1.0f, f.getRight() - 4.0f, f.getBottom() - 1.0f, 1.0f);
    g.setColour (socketOutline);
    g.drawRoundedRectangle (f.getX() + 0.5f, f.getY() + 0.5f, juce::jmax (0.0f, f.getWidth() - 1.0f), f.getHeight() - 1.0f, 4.0f, 1.0f);

    if (opacity < 1.0f)
        g.endTransparencyLayer();
}

//==============================================================================
void LauncherPanel::paint (juce::Graphics& g)
{
    using namespace launcher_panel_paint;
    // Held until the end of paint, as hitTest does for its own lookups.
    const ScopedFrameCache cached (*this);
    const int w = getWidth(), h = getHeight();
    const auto mouse = pointer();
    // The callback may be unset, so it is tested before it is called; without one the panel shows
    // the non-capturing look.
    const bool capturing = isCapturing && isCapturing();

    g.fillAll (PelPalette::bg);
    g.setColour (PelPalette::lcd);
    g.fillRect (0, 0, w, 30);
    g.setColour (juce::Colours::white.withAlpha (0.03f));
    g.fillRect (0, 0, w, 1);

    if (w > 395)
        text (g, capturing ? "CAPTURING" : "RIZU VUVA", { 10.0f, 0.0f, 82.0f, 30.0f }, capturing ? captureRed : PelPalette::text,
              font (11.5f, true, 0.06f), juce::Justification::centredLeft, true);

    // The loop-length display.
    if (const auto box = loopLenRect(); ! box.isEmpty())
    {
        const auto bf = box.toFloat();
        g.setColour (PelPalette::lcd);
        g.fillRoundedRectangle (bf, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawLine (bf.getX() + 3.0f, 6.0f, bf.getRight() - 3.0f, 6.0f, 1.6f);
        g.setColour (displayFrame);
        g.drawRoundedRectangle (bf.getX() + 0.5f, 5.5f, bf.getWidth() - 1.0f, 18.0f, 3.0f, 1.0f);
        const int live = liveSlotCount();
        const int bw = box.getWidth(), bx = box.getX();

        // The live count needs room beside the length. With nothing playing, or a panel narrower
        // than 454, the display shows the loop length alone with its prefix.
        if (live < 1 || w < 454)
        {
            hw::lcdValue (g, loopLenLabel (true), { bx + 6, 5, bw - 12, 19 }, 11.0f, true, juce::Justification::centred,
                          juce::Colours::transparentBlack);
        }
        else
        {
            // Splits the box into a length part, a divider and the live count. For a box 140 wide,
            // a is 56, the divider stands 62 from the left edge, and the count starts at 68 with
            // rest = 66, leaving a margin of 6 on the right.
            const int a = juce::jmin (68, juce::jmax (12, bw)) - 12;
            hw::lcdValue (g, loopLenLabel (false), { bx + 6, 5, a, 19 }, 11.0f, true, juce::Justification::centredLeft,
                          juce::Colours::transparentBlack);
            g.setColour (PelPalette::grid);
            g.fillRect (bx + 6 + a, 8, 1, 13);
            const int rest = juce::jmax (6, juce::jmax (12, bw) - juce::jmin (68, juce::jmax (12, bw))) - 6;
            hw::lcdValue (g, juce::String (live) + " LIVE", { bx + 12 + a, 5, rest, 19 }, 11.0f, false,
                          juce::Justification::centredLeft, juce::Colours::transparentBlack);
        }

        // The hover outline appears for y 3 to 25, the same vertical band in which hitTest reports
        // the loop display.
        if (mouse.x >= bx - 2 && mouse.x < bx + bw + 2 && mouse.y >= 3 && mouse.y < 26)
        {
            g.setColour (PelPalette::accent.withAlpha (0.6f));
            g.drawRoundedRectangle (bf.getX() + 0.5f, 5.5f, bf.getWidth() - 1.0f, 18.0f, 3.0f, 1.0f);
        }
    }

    // Back to the arrangement.
    if (const auto back = backToArrRect(); ! back.isEmpty())
    {
        const float x = (float) back.getX(), y = (float) back.getY(), bw = (float) back.getWidth(), bh = (float) back.getHeight();
        // s is the room given to the arrow, 14 pixels or the whole width if the button is
        // narrower. The caption gets what is left.
        const float m = y + bh / 2.0f, s = juce::jmin (bw, 14.0f);
        g.setColour (PelPalette::accent);
        g.fillRect (x, y + 1.0f, 1.8f, bh - 2.0f);
        g.fillRect (x + 4.5f, m - 0.9f, s - 5.0f, 1.8f);
        juce::Path head;
        head.addTriangle (x + 3.0f, m, x + 9.0f, m - 4.2f, x + 9.0f, m + 4.2f);
        g.fillPath (head);
        text (g, "ARRANGE", { x + s + 4.0f, y, juce::jmax (4.0f, bw - s) - 4.0f, bh }, PelPalette::accent, font (10.0f, true),
              juce::Justification::centredLeft, true);
        g.fillRect (x, y + bh + 1.0f, bw, 2.0f);
    }

    const auto tracks = gridTracks();
    const int top = channelsTop();

    if (tracks.isEmpty())
    {
        // The empty deck's invitation.
        const float t = top == 66 ? 76.0f : 44.0f;
        // The box is 20 pixels shorter than the channel band, and the jmax calls here keep sizes
        // from going negative on a very small panel.
        const float b = (float) juce::jmax (0, loopsBottom() - top - 20);
        g.setColour (PelPalette::deck.darker (0.35f));
        g.fillRoundedRectangle (10.0f, t, (float) juce::jmax (0, w - 20), b, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (14.0f, t + 0.8f, (float) w - 14.0f, t + 0.8f, 1.2f);
        g.setColour (PelPalette::border);
        g.drawRoundedRectangle (10.5f, t + 0.5f, (float) juce::jmax (0, w - 21), b - 1.0f, 4.0f, 1.0f);

        // Centres the 38 pixel ring in the panel. For a width of 300, c is (280 - 16) / 2 - 1 =
        // 131, so the ring spans 131 to 169 around x 150.
        const float c = (float) ((juce::jmax (16, w - 20) - 16) / 2 - 1);
        // The ring pulses by the clock: the phase runs from 0 to 1 over 2200 units of nowMs and
        // swings the opacity between 0.2 and 0.9. The drawing asks for no further frames itself.
        const double phase = (double) (nowMs() % 2200u) / 2200.0;
        g.setColour (PelPalette::accent.withAlpha ((float) (0.55 + 0.35 * std::sin (juce::MathConstants<double>::twoPi * phase))));
        g.drawEllipse (c, t + 16.0f, 38.0f, 38.0f, 1.7f);
        text (g, "+", { c, t + 16.0f, 38.0f, 38.0f }, PelPalette::accent, font (19.0f, false), juce::Justification::centred, false);

        if (w > 149)
        {
            const int band = loopsBottom() - top;
            // The heading takes up to 17 pixels of what the band has beyond 93, and the hint below
            // gets up to 26 of the rest. A band of 120 gives the heading 17 and the hint 10; at 93
            // or less both get zero height.
            const int d = juce::jmin (17, juce::jmax (0, band - 93));
            const int it = (int) t;
            text (g, "DROP A LOOP", juce::Rectangle<int> (18, it + 65, juce::jmax (16, w - 20) - 16, d).toFloat(), PelPalette::textDim,
                  font (12.0f, true, 0.2f), juce::Justification::centredTop, false);
            g.setColour (PelPalette::textFaint);
            g.setFont (font (11.0f, false));
            g.drawFittedText (juce::String::fromUTF8 ("from the browser or the arrangement \xe2\x80\x94 more loops stack as layers"),
                              { 22, it + 65 + d, juce::jmax (24, w - 20) - 24, juce::jmin (26, juce::jmax (0, band - 93 - d)) },
                              juce::Justification::centredTop, 2);
        }

        if (dropHoverSlot >= 0 || dropNewChannel)
        {
            g.setColour (PelPalette::accent);
            g.drawRoundedRectangle (11.0f, t + 1.0f, (float) juce::jmax (0, w - 22), b - 2.0f, 4.0f, 2.0f);
        }
    }
    else
    {
        {
            juce::Graphics::ScopedSaveState saved (g);
            // Rows at the edge of the scrolled area are drawn whole, so the clip region keeps them
            // from painting over the header and the area below. The saved state ends with this
            // block, which lets the scroll bar and keys draw unclipped.
            g.reduceClipRegion (0, top, w, juce::jmax (0, loopsBottom() - top));
            int y = top - vScroll;

            for (auto* track : tracks)
            {
                const int rh = filledSlots (track).size() >= 2 ? 130 : 100;

                // Rows outside the band are skipped to save drawing, but y must still advance past
                // them or the later rows would move up.
                if (y + rh >= top && y <= loopsBottom())
                    paintChannel (g, track, { 0, y, w, rh });

                y += rh;
            }
        }

        if (const auto bar = scrollBarRect(); ! bar.isEmpty())
        {
            g.setColour (PelPalette::bg.withAlpha (0.55f));
            g.fillRoundedRectangle (bar.toFloat(), 4.0f);
            const auto thumb = scrollThumbRect();
            // The thumb stays lit for the whole drag, even when the pointer leaves it. The 3 pixel
            // margin matches the one mouseDown allows beside the bar.
            const bool lit = scrollDragging || thumb.expanded (3, 0).contains (mouse);
            g.setColour (lit ? PelPalette::textDim : PelPalette::panelHi);
            g.fillRoundedRectangle (thumb.toFloat().reduced (1.5f), 3.0f);
        }
    }

    // The snapshot keys.
    const int snaps = snapshotCount();

    // Uses the same start, widths and gaps as the loop in hitTest. The step at the end of the body
    // runs for undrawn keys too, which keeps later positions correct.
    for (int j = 0, x = 8; j < snaps; ++j)
    {
        const int kw = snapKeyW (j);

        if (kw > 0 && x <= w)
        {
            const bool hovered = mouse.x >= x && mouse.x < x + kw && mouse.y >= 35 && mouse.y <= 57;
            const bool lit = snapMatchesLive (j);
            const float fx = (float) x;
            hw::raisedButton (g, { fx, 35.0f, (float) kw, 23.0f }, hovered, false, lit, 3.0f);

            const float tw = (float) juce::jmin (10, juce::jmax (0, kw - 16));
            juce::Path tri;
            tri.addTriangle (fx + 8.5f, 43.1f, fx + 8.5f, 49.9f, fx + 8.5f + juce::jmax (0.0f, tw - 1.0f), 46.5f);
            g.setColour (lit ? snapshotGreen : PelPalette::accent.withAlpha (hovered ? 1.0f : 0.75f));
            g.fillPath (tri);

            // Shares the key's inner width between triangle, follow mark and name. For a key 80
            // wide, r is 64, the triangle takes 10, the mark 26 and the name 24; without a mark
            // the name gets 50.
            const float r = (float) juce::jmax (0, kw - 16);
            const float f = juce::jmin (26.0f, r - tw);
            const auto mark = snapFollowMark (j);

            if (mark.isNotEmpty())
                text (g, mark, { fx + 8.0f + r - f, 38.0f, f, 17.0f }, lit ? snapshotGreen : PelPalette::textFaint, font (10.0f, true),
                      juce::Justification::centredRight, false);

            // The rename editor is matched to a key by where its centre lies. That key's name is
            // left out while the editor is visible, so the old text doesn't show around the field.
            const auto centre = rename.getBounds().getCentre();
            const bool renaming = rename.isVisible() && centre.x >= x && centre.x < x + kw && centre.y >= 35 && centre.y <= 57;

            if (! renaming)
            {
                const float fPrime = mark.isNotEmpty() ? f : 0.0f;
                g.setColour (lit || hovered ? PelPalette::text : PelPalette::textDim);
                g.setFont (font (11.0f, true));
                g.drawFittedText (snapName (j).toUpperCase(),
                                  juce::Rectangle<float> (fx + tw + 12.0f, 38.0f, juce::jmax (4.0f, r - tw - fPrime) - 4.0f, 17.0f)
                                      .toNearestInt(),
                                  juce::Justification::centredLeft, 1, 0.7f);
            }
        }

        x += kw + 6;
    }

    // The master keys.
    const int x0 = masterKeysX();
    const int hoveredKey = masterKeyAt (mouse);

    for (int j = 0; j < masterKeyCount(); ++j)
    {
        // Key centres are 33 pixels apart. The order of the symbols must agree with the switch in
        // hitTest: play, stop, save snapshot, capture.
        const float cx = (float) (x0 + 15 + 33 * j);
        const bool hovered = hoveredKey == j;
        g.setColour (PelPalette::lcdText.withAlpha (hovered ? 1.0f : 0.7f));

        if (j == 0)
        {
            juce::Path tri;
            tri.addTriangle (cx - 4.0f, 10.0f, cx - 4.0f, 20.0f, cx + 5.5f, 15.0f);
            g.fillPath (tri);
        }
        else if (j == 1)
        {
            g.fillRoundedRectangle (cx - 4.5f, 10.5f, 9.0f, 9.0f, 1.5f);
        }
        else if (j == 2)
        {
            g.fillRect (cx - 5.0f, 14.1f, 10.0f, 1.8f);
            g.fillRect (cx - 0.9f, 10.0f, 1.8f, 10.0f);
        }
        else if (! capturing)
        {
            g.setColour (captureRed.withAlpha (hovered ? 1.0f : 0.75f));
            g.fillEllipse (cx - 4.5f, 10.5f, 9.0f, 9.0f);
        }
        else
        {
            // While capturing, three translucent discs form a glow around the dot. Their opacities
            // are 0.3, 0.2 and 0.1, and since they overlap the glow is strongest in the middle.
            const float a = hovered ? 0.14f : 0.1f;
            const float sizes[] = { 12.2f, 15.4f, 18.6f };
            const float alphas[] = { 3.0f * a, 2.0f * a, a };

            for (int k = 0; k < 3; ++k)
            {
                g.setColour (captureRed.withAlpha (alphas[k]));
                g.fillEllipse (cx - sizes[k] / 2.0f, 15.0f - sizes[k] / 2.0f, sizes[k], sizes[k]);
            }

            g.setColour (hovered ? captureRed.brighter (0.25f) : captureRed);
            g.fillEllipse (cx - 4.5f, 10.5f, 9.0f, 9.0f);
        }
    }

    // The add-channel drop zone.
    if (dropNewChannel)
    {
        const int b = loopsBottom() + 2;
        // Fills the space below the loops with 2 pixels free above and below. With a height of 400
        // and loopsBottom at 360, the zone starts at 362 and is 36 high.
        const int hz = juce::jmax (2, h - b) - 2;
        const float fb = (float) b;
        g.setColour (PelPalette::deck.darker (0.3f));
        g.fillRoundedRectangle (6.0f, fb, (float) (w - 12), (float) hz, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.drawLine (10.0f, fb + 0.8f, (float) w - 10.0f, fb + 0.8f, 1.2f);
        g.setColour (PelPalette::border);
        g.drawRoundedRectangle (6.5f, fb + 0.5f, (float) juce::jmax (0, w - 13), (float) hz - 1.0f, 4.0f, 1.0f);
        g.setColour (PelPalette::accent);
        g.fillEllipse (18.0f, fb + (float) hz / 2.0f - 2.0f, 4.0f, 4.0f);
        text (g, "DROP TO ADD A CHANNEL", { 6.0f, fb, (float) (w - 12), (float) hz }, PelPalette::accent, font (9.5f, true, 0.2f),
              juce::Justification::centred, true);
        g.setColour (PelPalette::accent);
        g.drawRoundedRectangle (7.0f, fb + 1.0f, (float) juce::jmax (0, w - 14), (float) hz - 2.0f, 4.0f, 1.6f);
    }

    // The edge lines come last so that nothing drawn earlier covers them.
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRect (0, 29, w, 1);
    g.fillRect (w - 1, 0, 1, h);
}

//==============================================================================
void LauncherPanel::paintChannel (juce::Graphics& g, te::AudioTrack* track, juce::Rectangle<int> row)
{
    using namespace launcher_panel_paint;

    if (track == nullptr)
        return;

    const int x = row.getX(), y = row.getY(), w = row.getWidth(), h = row.getHeight();
    const auto name = track->getName();
    const auto dc = displayColour (track);
    const auto mouse = pointer();
    const int padW = padWidth();
    // The same rectangle that hitTest builds from the row's top. The waveform, rings and chips
    // below are placed from the same origin.
    const juce::Rectangle<int> padRect (x + 8, y + 6, padW, 88);
    const int heroSlot = dawsession::activeAltSlot (*track);
    auto* hero = slotClipAt (track, heroSlot);
    // Null both for an empty pad and for a MIDI clip, since casting a null pointer gives null.
    // Code below has to test hero to tell the two cases apart.
    auto* audio = dynamic_cast<te::AudioClipBase*> (hero);
    const auto filled = filledSlots (track);

    // Selected and focused tracks share the light tint. The focused one also gets a 2 pixel bar at
    // the left edge.
    if (selectedTracks.contains (name) || focusedTrack == name)
    {
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.fillRect (row);

        if (focusedTrack == name)
        {
            g.setColour (PelPalette::accent.withAlpha (0.9f));
            g.fillRect (x, y, 2, h);
        }
    }

    paintSocket (g, padRect, 1.0f);

    if (hero == nullptr)
    {
        // Divides the narrow space in turn between colour stripe, gap and name, so no width goes
        // negative. A pad of 200 gives 3, 6 and 171 pixels; a pad of 20 gives zero to all three.
        const int c = juce::jmin (3, juce::jmax (0, padW - 20));
        g.setColour (dc);
        g.fillRect (x + 18, y + 14, c, 12);
        const int r = juce::jmax (0, padW - 20) - c;
        const int gap = juce::jmin (6, r);
        text (g, name, juce::Rectangle<int> (x + 18 + c + gap, y + 13, r - gap, 14).toFloat(), PelPalette::textDim, font (11.0f, true),
              juce::Justification::centredLeft, true);
        text (g, juce::String::fromUTF8 ("DROP A LOOP \xc2\xb7 TAP TO LOAD"), padRect.toFloat(), PelPalette::textFaint,
              font (10.0f, true, 0.22f), juce::Justification::centred, true);
    }
    else
    {
        const auto state = stateOf (*hero);
        // Hover controls need a pad at least 150 wide, the limit hitTest applies before it reports
        // them.
        const bool hovered = padRect.contains (mouse) && padW >= 150;
        auto body = dc.withMultipliedSaturation (0.78f).withMultipliedBrightness (0.84f);

        // Queued clips are brightened as well as playing ones, so a press shows before the launch
        // takes effect.
        if (state.active())
            body = body.withMultipliedBrightness (1.12f);

        juce::Path outline;
        outline.addRoundedRectangle (padRect.toFloat(), 4.0f);

        {
            // The clip to the rounded outline lasts for this fill alone. The title band and
            // waveform that follow are drawn without it.
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (outline);
            g.setColour (body);
            g.fillRect (padRect);
        }

        clippaint::titleBand (g, padRect, dc, hero->getName(), state.active(), 4.0f, hovered ? 100 : 0, 0, {}, 0);

        if (hovered)
        {
            const char* captions[] = { "", "ARRANGE", "\xc3\x97" };

            for (int key = 0; key < 3; ++key)
            {
                const auto kr = hoverKeyRect (padRect, key).withY (y + 7);
                const bool over = mouse.x >= kr.getX() && mouse.x < kr.getRight() && mouse.y >= y + 7 && mouse.y < y + 19;
                auto colour = juce::Colours::black.withAlpha (over ? 0.95f : 0.62f);

                if (key == 0)
                {
                    // The headphones are dimmed for a clip that isn't audio, for which mouseDown
                    // sends no audition command. They take the accent colour while the previewed
                    // file is this clip's file.
                    if (audio == nullptr)
                        colour = juce::Colours::black.withAlpha (0.3f);
                    else if (previewFile && previewFile() == audio->getAudioFile().getFile())
                        colour = PelPalette::accent.darker (0.4f);

                    hw::headphones (g, { (float) kr.getX() + 4.0f, (float) y + 8.0f, 14.0f, 10.0f }, colour);
                }
                else
                {
                    text (g, juce::String::fromUTF8 (captions[key]), kr.toFloat(), colour, font (9.0f, true, 0.06f),
                          juce::Justification::centred, false);
                }
            }
        }

        // Decides both the region markers and the loop chip, under the condition hitTest uses to
        // make them respond.
        const bool loopingRegion = hero->isLooping() && padW >= 150;
        const auto fracs = regionFracs (*hero, name, heroSlot);

        if (audio != nullptr && audio->getAudioFile().getLength() > 0.0)
        {
            // The waveform is inset by 2 pixels on each side of the pad. hitTest and mouseDrag
            // turn x into a fraction of this same strip, so a change to the offset of 10 or the
            // width must be made there as well.
            const juce::Rectangle<int> area (x + 10, y + 21, juce::jmax (0, padW - 4), 70);
            const double gainDb = audio->getGainDB();
            // Clip gain scales the drawn waveform. Gains of -100 dB or less are drawn as silence.
            const float gain = gainDb > -100.0 ? juce::Decibels::decibelsToGain ((float) gainDb, -1000.0f) : 0.0f;
            const auto wave = dc.withMultipliedSaturation (1.1f).withMultipliedBrightness (0.22f);
            auto& thumb = thumbFor (*audio);
            const double length = audio->getAudioFile().getLength();

            const auto drawWave = [&] (juce::Colour colour)
            {
                // Until the thumbnail has channel data the envelope is skipped and the background
                // stays plain.
                if (thumb.getNumChannels() > 0)
                {
                    g.setColour (colour);
                    wavepaint::drawMonoEnvelope (g, thumb, area, 0.0, length, gain, nullptr, wavepaint::defaultBinSeconds);
                }
            };

            if (loopingRegion)
            {
                // The whole file is drawn dimmed first, then the looped part again at full
                // strength through a clip region. On a 300 pixel strip with fractions 0.25 and
                // 0.75, the bright part runs from 75 to 225.
                g.setColour (body.withMultipliedBrightness (0.55f));
                g.fillRect (area);
                drawWave (wave.withAlpha (0.5f));
                const int s0 = juce::roundToInt (fracs.first * (float) area.getWidth());
                const int e0 = juce::roundToInt (fracs.second * (float) area.getWidth());

                {
                    juce::Graphics::ScopedSaveState saved (g);
                    // At least one pixel column stays bright, so a very short region can still be
                    // seen.
                    g.reduceClipRegion (area.getX() + s0, area.getY(), juce::jmax (1, e0 - s0), 70);
                    g.setColour (body);
                    g.fillRect (area);
                    drawWave (wave);
                }

                const bool dragging = regionEdge >= 0 && regionChannel == name && regionSlot == heroSlot;
                g.setColour (dragging ? PelPalette::accent.brighter (0.25f) : PelPalette::accent.withAlpha (0.85f));

                for (int end = 0; end < 2; ++end)
                {
                    const float xm = (float) (area.getX() + (end == 0 ? s0 : e0));
                    g.fillRect (xm - 0.75f, (float) y + 18.0f, 1.5f, 73.0f);
                    // The flags point inwards, the start's to the right and the end's to the left.
                    // When both edges fall on the same pixel both point right.
                    const float dir = (end == 0 || s0 == e0) ? 5.0f : -5.0f;
                    juce::Path flag;
                    flag.addTriangle (xm, (float) y + 18.0f, xm, (float) y + 25.0f, xm + dir, (float) y + 18.0f);
                    g.fillPath (flag);
                }
            }
            else
            {
                g.setColour (body);
                g.fillRect (area);
                drawWave (wave);
            }
        }

        if (state.playing)
        {
            // A negative result means there is no progress to show, and the overlay is left out.
            if (const float p = launchProgress (*hero); p >= 0.0f)
            {
                const float w4 = (float) juce::jmax (0, padW - 4);
                const float left = (float) x + 10.0f;
                const float sx = hero->isLooping() ? left + fracs.first * w4 : left;
                const float ex = hero->isLooping() ? left + fracs.second * w4 : left + w4;
                // Maps progress onto the looped part when the clip loops, or onto the full strip
                // otherwise. With x at 0, a strip of 300 and fractions 0.25 and 0.75, the region
                // spans 85 to 235 and half-way progress puts the line at 160.
                const float px = sx + juce::jmax (0.0f, ex - sx) * p;
                juce::Graphics::ScopedSaveState saved (g);
                g.reduceClipRegion (outline);
                g.setColour (dc.withAlpha (0.16f));
                g.fillRect (sx, (float) y + 6.0f, juce::jmax (0.0f, px - sx), 88.0f);
                g.setColour (dc.brighter (0.35f).withAlpha (0.9f));
                g.fillRect (px - 1.5f, (float) y + 6.0f, 1.5f, 88.0f);
            }
        }

        if (loopingRegion)
        {
            const juce::Rectangle<float> chip ((float) (x + padW - 104), (float) y + 71.0f, 104.0f, 16.0f);
            // An accent-coloured chip shows that the clip has its own loop length; a grey one goes
            // with the GRID prefix from channelLoopLabel.
            const bool own = dawsession::slotLoopLenOverrideBeats (*hero) > 0.0;
            g.setColour (PelPalette::bg.withAlpha (0.88f));
            g.fillRect (chip);
            g.setColour (own ? PelPalette::accent.withAlpha (0.85f) : PelPalette::border);
            g.drawRect (chip, 1.0f);
            text (g, channelLoopLabel (*hero), chip, own ? PelPalette::accent : PelPalette::textDim, font (7.5f, true, 0.1f),
                  juce::Justification::centred, false);
        }

        // The width limit keeps this chip clear of the loop chip. It ends at 86 from the row's
        // left edge, and on a pad of 205 the loop chip starts at 101.
        if (audio != nullptr && padW > 204)
        {
            const juce::Rectangle<float> chip ((float) x + 16.0f, (float) y + 71.0f, 70.0f, 16.0f);
            g.setColour (PelPalette::bg.withAlpha (0.88f));
            g.fillRect (chip);
            g.setColour (queuedOrange.withAlpha (0.85f));
            g.drawRect (chip, 1.0f);
            text (g, "MATCH KEY", chip, queuedOrange, font (7.5f, true, 0.1f), juce::Justification::centred, false);
        }

        // The badge counts down to a beat, which makes sense just while the transport is moving.
        if ((state.queuedLaunch || state.queuedStop) && edit.getTransport().isPlaying())
        {
            // The badge moves to the left end while the hover keys are shown.
            const float bx = hovered ? (float) x + 16.0f : (float) (x + padW - 40);
            const juce::Rectangle<float> badge (bx, (float) y + 10.0f, 44.0f, 14.0f);
            g.setColour (PelPalette::bg.withAlpha (0.8f));
            g.fillRoundedRectangle (badge, 2.0f);
            const double b = edit.tempoSequence.toBeats (edit.getTransport().getPosition()).inBeats();
            // Beats left until the next launch point. At beat 5.5 with a one bar quantisation in
            // 4/4 the next point is 8, so the badge reads 2.5. The jmax keeps it from going below
            // zero.
            const double q = edit.getLaunchQuantisation().getNext (te::BeatPosition::fromBeats (b)).inBeats();
            const auto prefix = juce::String::fromUTF8 (state.queuedLaunch ? "\xe2\x96\xb8 " : "\xe2\x96\xa0 ");
            text (g, prefix + juce::String (juce::jmax (0.0, q - b), 1), badge, queuedOrange, font (10.0f, true),
                  juce::Justification::centred, false);
        }

        // An arrow against a bar marks a clip that plays through once instead of looping.
        if (! hero->isLooping())
        {
            const float gx = (float) (x + padW - 8), gy = (float) y + 80.0f;
            g.setColour (dc.withAlpha (0.75f));
            juce::Path tri;
            tri.addTriangle (gx, gy, gx, gy + 8.0f, gx + 6.5f, gy + 4.0f);
            g.fillPath (tri);
            g.fillRect (gx + 8.0f, gy, 1.6f, 8.0f);
        }
    }

    if (keySelChannel == name && keySelSlot >= 0)
    {
        g.setColour (PelPalette::accent.withAlpha (0.9f));
        g.drawRoundedRectangle ((float) x + 8.5f, (float) y + 6.5f, (float) juce::jmax (0, padW - 1), 87.0f, 4.0f, 1.5f);
    }

    // Hidden while the drop would create a new channel, so the panel doesn't point at two targets
    // at once.
    if (dropHoverChannel == name && dropHoverSlot >= 0 && ! dropNewChannel)
    {
        g.setColour (PelPalette::accent);
        g.drawRoundedRectangle ((float) x + 9.0f, (float) y + 7.0f, (float) juce::jmax (0, padW - 2), 86.0f, 4.0f, 2.0f);
    }

    if (w > 360)
    {
        double tune = 0.0, gainDb = 0.0;

        // During a drag the knob shows knobValue, which is the value being set, in place of what
        // the clip reports.
        if (knobKind == 0 && knobChannel == name)
            tune = knobValue;
        else if (audio != nullptr)
            tune = audio->getPitchChange();
        else if (hero != nullptr)
            tune = dawsession::slotMidiTranspose (*hero);

        if (knobKind == 1 && knobChannel == name)
            gainDb = knobValue;
        else if (audio != nullptr)
            gainDb = audio->getGainDB();

        for (int i = 0; i < 2; ++i)
        {
            const bool enabled = i == 0 ? hero != nullptr : audio != nullptr;
            // Both ranges are mapped to 0 to 1. Tune runs from -48 to 48, so +12 gives 0.625. Gain
            // runs from -60 to 24 dB, so -6 dB gives 54 / 84, about 0.64, and anything under -60
            // sits at 0.
            const float value = i == 0 ? (float) (juce::jlimit (-48.0, 48.0, tune) / 96.0 + 0.5)
                                       : (gainDb >= -60.0 ? (float) ((juce::jmin (gainDb, 24.0) + 60.0) / 84.0) : 0.0f);
            // The origin is the knob position of the value zero: the middle for tune, and 60 / 84,
            // about 0.71, for 0 dB of gain.
            const float origin = i == 0 ? 0.5f : 60.0f / 84.0f;
            const bool dragged = knobKind == i && knobChannel == name;
            hw::knob (g, { (float) (x + w - 139 + 54 * i), (float) y + 22.0f, 42.0f, 42.0f }, value,
                      dragged ? PelPalette::accent.brighter (0.25f) : PelPalette::accent, enabled, origin, false);

            juce::String caption;

            if (i == 0)
                caption = hero == nullptr ? juce::String ("TUNE") : "TUNE " + juce::String (tune > 0.0 ? "+" : "") + oneDecimalOrWhole (tune);
            else
                caption = audio != nullptr ? "GAIN " + juce::String (gainDb > 0.0 ? "+" : "") + juce::String (gainDb, 1) : juce::String ("GAIN");

            text (g, caption, juce::Rectangle<int> (x + w - 144 + 54 * i, y + 78, 52, 14).toFloat(),
                  enabled ? PelPalette::textDim : PelPalette::textFaint, font (8.5f, true, 0.06f), juce::Justification::centred, false);
        }

        // The callback may be unset or may return null for a track, and then no meter is drawn at
        // all, not even unlit segments.
        if (auto* chain = nodeForTrack ? nodeForTrack (name) : nullptr)
        {
            const auto& snapshot = chain->getMeterSnapshot();
            const float level = juce::jmax (snapshot.peakDbL, snapshot.peakDbR);
            int lit = 0;

            // Each of the 12 segments stands for 5 dB above -60, taking the louder channel. A
            // level of -18 dB gives 8.4, so 8 light up, and levels above 0 dB are held at 12. A
            // missing metersActive callback counts as active.
            if (edit.getTransport().isPlaying() && (! metersActive || metersActive()) && level > -60.0f)
                lit = juce::jlimit (0, 12, (int) std::trunc ((level + 60.0f) / 60.0f * 12.0f));

            for (int k = 0; k < 12; ++k)
            {
                // Segments stack upwards from y + 81 in steps of 6. The lowest ten use the accent
                // colour and the top two turn orange, the first of them at about -5 dB.
                g.setColour (k < lit ? (k <= 9 ? PelPalette::accent : queuedOrange) : meterOff);
                g.fillRect (x + w - 24, y + 81 - 6 * k, 10, 4);
            }
        }
    }

    if (filled.size() >= 2)
    {
        for (int i = 0; i < filled.size(); ++i)
        {
            const int px = x + 8 + 113 * i;

            // Stops at the first pill that wouldn't fit, as hitTest does. A row 360 wide shows
            // three, the third ending at 342, because a fourth would end at 455.
            if (px + 108 > w - 8)
                break;

            const int slot = filled[i];
            auto* clip = slotClipAt (track, slot);
            // A slot whose clip can't be found uses the default idle state and draws a pill with
            // no name.
            const auto st = clip != nullptr ? stateOf (*clip) : PadState();
            const bool queued = st.queuedLaunch || st.queuedStop;
            const bool isHero = slot == heroSlot;
            const bool over = mouse.x >= px && mouse.x < px + 108 && mouse.y >= y + 98 && mouse.y < y + 124;
            g.setColour (pillFill);
            g.fillRoundedRectangle ((float) px, (float) y + 98.0f, 108.0f, 26.0f, 2.0f);
            // A queued launch or stop takes priority over the active slot's accent, so a pending
            // change stays visible on that pill too.
            g.setColour (queued ? queuedOrange.withAlpha (0.8f) : isHero ? PelPalette::accent.withAlpha (0.7f) : pillIdleOutline);
            g.drawRoundedRectangle ((float) px + 0.5f, (float) y + 98.5f, 107.0f, 25.0f, 2.0f, 1.0f);
            text (g, clip != nullptr ? clip->getName() : juce::String(), juce::Rectangle<int> (px + 6, y + 98, 96, 26).toFloat(),
                  queued ? queuedOrange : isHero ? PelPalette::accent : over ? PelPalette::textDim : PelPalette::textFaint,
                  font (9.0f, true), juce::Justification::centredLeft, true);
        }
    }

    // The divider lies on the row's last pixel line, inside its own height, so the next row
    // doesn't paint over it.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (x + 6, y + h - 1, w - 12, 1);
}
