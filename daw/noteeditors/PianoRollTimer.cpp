// The piano roll's grid menu, its 30 Hz timer, the ruler tooltips, the spoken note zones and
// the late note-offs that outlive a closed roll.
#include "daw/noteeditors/PianoRollView.h"

#include "daw/look/PopupMenus.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace pianoroll_timer_detail
{
    /** Sends a note-off at 30 Hz for its ticks while its track is an audio track, then deletes
        itself. Each live one is in `live()`, so that shut-down can end those still running. */
    struct LateNoteOff : private juce::Timer
    {
        LateNoteOff (te::AudioTrack& t, int ch, int p, int n) : track (&t), channel (ch), pitch (p), ticks (n)
        {
            live().add (this);
            startTimerHz (30);
        }

        // Leaving the list here is what lets the loop in flushLateNoteOffs() come to an end.
        ~LateNoteOff() override
        {
            stopTimer();
            live().removeFirstMatchingValue (this);
        }

        static juce::Array<LateNoteOff*>& live()
        {
            static juce::Array<LateNoteOff*> list;
            return list;
        }

        /** Sends one note-off; false when the track is gone. */
        bool send()
        {
            // The weak reference reads as null once the track is deleted, and the cast of null is
            // null, so one test covers a dead track and one of another kind.
            auto* audio = dynamic_cast<te::AudioTrack*> (track.get());

            if (audio == nullptr)
                return false;

            audio->injectLiveMidiMessage (juce::MidiMessage::noteOff (channel, pitch));
            return true;
        }

        void timerCallback() override
        {
            // Sends before counting, so ticks = 3 gives three note-offs. Nothing may touch a
            // member after the delete.
            if (! send() || --ticks <= 0)
                delete this;
        }

        juce::WeakReference<te::Selectable> track;
        int channel, pitch, ticks;
    };

    const juce::String& noteRulerTip()
    {
        static const auto text = juce::String::fromUTF8 (
            "Note ruler\nDrag sideways to zoom the rows (right = bigger), up or down to scroll. Scroll here to zoom; "
            "double-click to fit the notes. (Alt-scroll and Alt+= / Alt+- work anywhere.)");
        return text;
    }
}

// The object owns itself: nobody keeps the pointer, and it is deleted by its own timer or by
// flushLateNoteOffs().
void PianoRollView::startLateNoteOff (te::AudioTrack& track, int channel, int pitch, int ticks)
{
    new pianoroll_timer_detail::LateNoteOff (track, channel, pitch, ticks);
}

void PianoRollView::flushLateNoteOffs()
{
    auto& live = pianoroll_timer_detail::LateNoteOff::live();

    while (! live.isEmpty())
    {
        auto* last = live.getLast();
        // One last note-off goes out before the delete, so a tail that is cut short still releases
        // its note.
        last->send();
        delete last;
    }
}

int PianoRollView::liveLateNoteOffs()
{
    return pianoroll_timer_detail::LateNoteOff::live().size();
}

//==============================================================================
double PianoRollView::gridDivBeats (int row) const
{
    auto& tempo = edit.tempoSequence;

    // Row 0 is a whole bar, which depends on the time signature where the clip starts: 3 beats in
    // 3/4, 6 in 6/8.
    if (row == 0)
        return (double) std::max (tempo.getTimeSigAt (clip.getStart()).getNumerator(), 1);

    const int denominator = std::max (tempo.getTimeSigAt (te::TimePosition()).getDenominator(), 1);
    // A beat is one denominator unit, so quarters are scaled by denominator / 4. In 6/8 a "1/4" is
    // 1.0 * 8 / 4 = 2 beats.
    return gridDivs[(size_t) row].quarters * denominator / 4.0;
}

juce::PopupMenu PianoRollView::gridMenu() const
{
    juce::PopupMenu menu;

    for (int i = 0; i < (int) gridDivs.size(); ++i)
    {
        // Row 6 is the first triplet in gridDivs, so a change to that table's order must be
        // matched here.
        if (i == 6)
            menu.addSeparator();

        // Item ids start at 1 because JUCE reports 0 for a menu closed without a choice. The
        // tolerance absorbs rounding in thirds such as 1/8T.
        menu.addItem (i + 1, gridDivs[(size_t) i].label, true, std::abs (gridBeats - gridDivBeats (i)) < 0.000001);
    }

    return menu;
}

void PianoRollView::showGridMenu()
{
    gridMenu().showMenuAsync (menus::base().withTargetComponent (&gridChip),
                              [weak = juce::Component::SafePointer<PianoRollView> (this)] (int result)
                              {
                                  if (weak != nullptr)
                                      weak->chooseGridDiv (result);
                              });
}

void PianoRollView::chooseGridDiv (int itemId)
{
    // Turns away the 0 of a dismissed menu as well as ids outside the table.
    if (itemId < 1 || itemId > (int) gridDivs.size())
        return;

    gridBeats = gridDivBeats (itemId - 1);
    lastNoteLength = 0.0;
    gridChip.label = gridText();
    gridChip.repaint();
    repaint();
}

juce::String PianoRollView::gridText() const
{
    int best = 0;
    double bestDistance = 1.0e300;

    // The nearest division wins, and the strict comparison gives a tie to the earlier row: in 2/4
    // a grid of 2 beats reads "1 bar", not "1/2".
    for (int i = 0; i < (int) gridDivs.size(); ++i)
        if (const double d = std::abs (gridDivBeats (i) - gridBeats); d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }

    return gridDivs[(size_t) best].label;
}

// Packs the loop's start, end and on/off state into one number for timerCallback() to compare.
// Times count in steps of 10 microseconds: a loop from 1 s to 2 s that is switched on gives 100000
// + 1 + 200000 * 100003 = 20000700001.
juce::int64 PianoRollView::currentLoopKey() const
{
    auto& transport = edit.getTransport();
    const auto range = transport.getLoopRange();
    return (juce::int64) (range.getStart().inSeconds() * 100000.0) + (transport.looping.get() ? 1 : 0)
           + (juce::int64) (range.getEnd().inSeconds() * 100000.0) * 100003;
}

void PianoRollView::timerCallback()
{
    // A clip that has left its track ends the roll. The return keeps the rest of the callback from
    // using the clip or the view after onClose() has run.
    if (clip.getTrack() == nullptr)
    {
        if (onClose)
            onClose();

        return;
    }

    const auto now = millisecondCounter ? millisecondCounter() : juce::Time::getMillisecondCounter();

    // Building the spoken text walks the clip's notes, so it runs about twice a second instead of
    // on each tick.
    if (now - lastZoneSyncMs > 500)
    {
        lastZoneSyncMs = now;
        syncSpokenZones();
    }

    // Drum rows go first, because the fold refresh and the scale chip below both depend on whether
    // drumRows is empty.
    refreshDrumRowsIfChanged();
    refreshFoldRowsIfChanged();

    // The project key can change while the roll is open, so the chip's visibility is worked out
    // again on each tick, and only the header strip is repainted when it differs.
    if (const bool wanted = drumRows.empty() && keyIsSet(); wanted != scaleChip.isVisible())
    {
        scaleChip.setVisible (wanted);
        repaint (0, 0, getWidth(), 30);
    }

    // Reads the buttons' real state, since the state from the last mouse event would still say
    // "down" after a release this window never received.
    const bool held = mouseButtonsHeld ? mouseButtonsHeld()
                                       : juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

    if (! held)
    {
        // A release lost to another window ends the gesture here.
        endNoteGesture();
        resolveCcOverlaps (dragCcEvent);

        // Reset and repaint happen only if some gesture was still active; otherwise an idle roll
        // would redraw on each tick.
        if (dragNote != nullptr || keyAudition || velocityNote != nullptr || dragCcEvent != nullptr || marqueeActive
            || rulerScrub || velocitySweep || laneResizing || seekOnRelease || noteRulerDrag || loopGesture != 0)
        {
            resetGestureState();
            repaint();
        }

        if (auditionPitch >= 0)
        {
            // Hands the pitch to releasePitch, so the block below sends its first note-off in this
            // same tick.
            endAudition();
            repaint();
        }
    }

    // After an audition ends, the note-off is repeated once per tick until releaseTicks runs out:
    // 30 ticks, or about one second.
    if (releaseTicks > 0 && releasePitch >= 0)
    {
        if (auto* track = auditionAudioTrack())
        {
            track->injectLiveMidiMessage (juce::MidiMessage::noteOff (auditionChannel(), releasePitch));

            if (--releaseTicks <= 0)
            {
                // The closing all-notes-off is held back while a new audition sounds, because it
                // would silence that note too.
                if (auditionPitch < 0)
                    track->injectLiveMidiMessage (juce::MidiMessage::allNotesOff (auditionChannel()));

                releasePitch = -1;
            }
        }
        else
        {
            // With no track left to receive note-offs the tail is dropped.
            releaseTicks = 0;
            releasePitch = -1;
        }
    }

    if (const auto key = currentLoopKey(); key != loopKey)
    {
        loopKey = key;
        repaint (0, 47, getWidth(), 16);
    }

    // The clip can be moved, trimmed or looped from outside the roll, so its shape is polled. The
    // looping flag is stored as 1.0 or 0.0 to fit the array.
    if (const std::array<double, 6> shape { clip.getStartBeat().inBeats(), clip.getEndBeat().inBeats(), clip.getOffsetInBeats().inBeats(),
                                            clip.getLoopStartBeats().inBeats(), clip.getLoopLengthBeats().inBeats(),
                                            clip.isLooping() ? 1.0 : 0.0 };
        shape != clipShape)
    {
        clipShape = shape;
        repaint();
    }

    // A stopped transport reports the same position each time, so the view repaints for the
    // playhead only while it moves.
    if (const double at = edit.getTransport().getPosition().inSeconds(); at != lastPlayheadSec)
    {
        lastPlayheadSec = at;
        repaint();
    }
}

juce::String PianoRollView::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String PianoRollView::tooltipAt (juce::Point<int> p) const
{
    const int gridH = gridArea().getHeight();

    // The note ruler is the left 18 pixels of the key column. It has no tip in rows mode, where
    // the row height comes from the row count and not from the zoom.
    if (! rowsMode() && gridH > 0 && juce::Rectangle<int> (0, 62, 18, gridH).contains (p))
        return pianoroll_timer_detail::noteRulerTip();

    if (const juce::Rectangle<int> ruler (64, 30, std::max (getWidth() - 64, 0), 18); ! ruler.isEmpty() && ruler.contains (p))
        return "Beat ruler\nDrag down to zoom in, up to zoom out, sideways to scroll. Scroll here to zoom; click to move the "
               "playhead; double-click to show the whole clip.";

    return {};
}

juce::String PianoRollView::spokenNote (const te::MidiNote& note) const
{
    const int pitch = note.getNoteNumber();
    auto name = juce::MidiMessage::getMidiNoteName (pitch, true, true, 3);

    // A pad's own name replaces the note name; the first named row at that pitch wins.
    for (auto& row : drumRows)
        if (row.pitch == pitch && row.name.isNotEmpty())
        {
            name = row.name;
            break;
        }

    const int denominator = edit.tempoSequence.getTimeSigAt (te::TimePosition()).getDenominator();
    // Converts beats to quarters: in 6/8 a quarter is 8 * 0.25 = 2 beats, so a note of one beat is
    // spoken as 0.50 quarters.
    const double quarters = note.getLengthBeats().inBeats() / std::max (denominator * 0.25, 0.000001);

    // Roll beats count from 0 and spoken beats from 1. A quarter note at the very start in 4/4
    // reads "C3, beat 1.00, 1.00 quarter, velocity 100".
    return name + ", beat " + juce::String (noteStartRoll (note) + 1.0, 2) + ", " + juce::String (quarters, 2)
           + (std::abs (quarters - 1.0) <= 0.005 ? " quarter" : " quarters") + ", velocity " + juce::String (note.getVelocity());
}

void PianoRollView::syncSpokenZones()
{
    if (! dawui::spokenZonesWanted())
    {
        // An empty list is handed over when no zones are wanted, in place of the earlier ones.
        spokenZones.sync (*this, {});
        return;
    }

    // During a drag the existing zones stay as they are; a later timer pass updates them once the
    // gesture has ended.
    if (dragNote != nullptr || velocityNote != nullptr || dragCcEvent != nullptr || resizingEnd || trimmingStart || velocitySweep
        || velocityGroup)
        return;

    const int gridBottom = 62 + gridArea().getHeight();
    const int rightLimit = std::max (getWidth(), 64);
    const double rowH = rowHF();
    std::vector<dawui::SpokenZone> zones;

    for (auto* note : clip.getSequence().getNotes())
    {
        // Caps the work for dense clips: notes after the 256th zone, in sequence order, get none.
        if (zones.size() >= 256)
            break;

        if (! pitchVisible (note->getNoteNumber()))
            continue;

        const float x1 = beatToX (noteStartRoll (*note)), x2 = beatToX (noteEndRoll (*note));
        const float y = pitchTopY (note->getNoteNumber()) + 1.0f;
        const int left = std::max ((int) std::floor (x1), 64);
        // A note is at least 3 pixels wide here, however short it is, and is then cut to the view.
        const int right = std::min ((int) std::ceil (x1 + std::max (x2 - x1, 3.0f)), rightLimit);
        const int top = std::max ((int) std::floor (y), 62);
        const int bottom = std::min ((int) std::ceil (y + rowH - 2.0), gridBottom);

        // Notes outside the visible grid end up with a negative or tiny size after the clipping
        // and drop out here.
        if (right - left <= 1 || bottom - top <= 1)
            continue;

        const juce::Rectangle<int> bounds (left, top, right - left, bottom - top);
        zones.push_back ({ bounds, spokenNote (*note), "Note. Press to select it.",
                           [weak = juce::Component::SafePointer<PianoRollView> (this), centre = bounds.getCentre().toFloat()]
                           {
                               auto source = juce::Desktop::getInstance().getMainMouseSource();
                               const auto now = juce::Time::getCurrentTime();

                               // Pressing a zone plays a left click at its centre, down and then
                               // up, through the same handlers as a real mouse. The pointer is
                               // tested before each half because the first may close the roll.
                               for (const bool down : { true, false })
                               {
                                   if (weak == nullptr)
                                       return;

                                   const juce::MouseEvent e (source, centre,
                                                             down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                                  : juce::ModifierKeys(),
                                                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                             weak.getComponent(), weak.getComponent(), now, centre, now, 1, false);
                                   if (down)
                                       weak->mouseDown (e);
                                   else
                                       weak->mouseUp (e);
                               }
                           } });
    }

    spokenZones.sync (*this, zones);
}
