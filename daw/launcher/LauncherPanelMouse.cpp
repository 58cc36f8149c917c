/*
 * Turns mouse input on the launcher panel into selections, menus, drags and commands. hitTest maps
 * a point to a Hit holding the kind of control, the channel, an index and the pad rectangle, and
 * the handlers act on that. mouseDown either acts at once or arms one of four gestures: scroll
 * bar, knob, loop region or clip press. mouseDrag and mouseUp test the gesture state in that same
 * order, where -1 in knobKind or regionEdge means idle. Knob drags write to the clip as they go,
 * while region drags stay in panel fields until release.
 */
#include "daw/launcher/LauncherPanel.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/look/DragImage.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSlotClips.h"
#include "daw/session/DawSlotTuning.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlotList.h"

#include <cmath>

namespace te = tracktion::engine;

namespace launcher_panel_mouse
{
    // The var keeps a reference-counted hold on the new DynamicObject, so nothing here has to
    // delete it. The other argument objects in this panel are handed over in the same way.
    juce::var trackArg (const juce::String& channel)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", channel);
        return juce::var (o);
    }

    // A MIDI clip fails the cast and an audio clip with a zero-length file fails the length test.
    // hitTest relies on this so that the region edges can be grabbed just where paintChannel draws
    // a waveform with markers.
    bool audioHasFile (te::Clip& clip)
    {
        auto* audio = dynamic_cast<te::AudioClipBase*> (&clip);
        return audio != nullptr && audio->getAudioFile().getLength() > 0.0;
    }
}

// Works down the panel in bands: the master bar above y 30, the snapshot keys, then the scrolled
// channel rows. The pixel numbers repeat those in paint and paintChannel, so a control that moves
// there must move here too. The first match wins, and a point that meets nothing returns the
// default Hit.
LauncherPanel::Hit LauncherPanel::hitTest (juce::Point<int> p) const
{
    const ScopedFrameCache cached (*this);
    Hit hit;
    const int w = getWidth();

    if (p.y < 30)
    {
        switch (masterKeyAt (p))
        {
            case 0: hit.kind = HitKind::playAll; return hit;
            case 1: hit.kind = HitKind::stopAll; return hit;
            case 2: hit.kind = HitKind::saveSnapshot; return hit;
            case 3: hit.kind = HitKind::capture; return hit;
            default: break;
        }

        // The rectangle is grown by 3 pixels on each side to make a larger target. An empty
        // rectangle has to be ruled out first, because growing it would give it an area that could
        // be hit.
        if (const auto back = backToArrRect(); ! back.isEmpty() && back.expanded (3).contains (p))
        {
            hit.kind = HitKind::backToArrangement;
            return hit;
        }

        if (const auto display = loopLenRect(); ! display.isEmpty() && p.x >= display.getX() - 2 && p.x < w - 6 && p.y >= 3 && p.y < 26)
            hit.kind = HitKind::loopLength;

        return hit;
    }

    const int snaps = snapshotCount();

    // Keys are laid out from x 8 with a gap of 6, as in paint. With widths of 60 and 80 the second
    // key starts at 8 + 60 + 6 = 74 and covers x 74 to 153.
    for (int i = 0, x = 8; i < snaps; ++i)
    {
        const int kw = snapKeyW (i);

        if (p.x >= x && p.x < x + kw && p.y >= 35 && p.y < 58)
        {
            hit.kind = HitKind::snapshotKey;
            hit.index = i;
            return hit;
        }

        x += kw + 6;
    }

    // Rows can be scrolled partly out of the band, so points outside it are rejected before any
    // row is tested. Otherwise a hidden part of a row could answer for the area above or below.
    if (p.y < channelsTop() || p.y >= loopsBottom())
        return hit;

    const auto tracks = gridTracks();

    if (tracks.isEmpty())
    {
        hit.kind = HitKind::emptyDeck;
        return hit;
    }

    const int padW = padWidth();
    int y0 = channelsTop() - vScroll;

    for (auto* track : tracks)
    {
        const auto filled = filledSlots (track);
        // A track with two or more filled slots gets 30 extra pixels for its strip of slot pills.
        // Unscrolled from a top of 66, rows holding 1, 3 and 1 clips start at 66, 166 and 296.
        // paint uses the same two heights.
        const int h = filled.size() >= 2 ? 130 : 100;

        if (p.y < y0 || p.y >= y0 + h || p.x >= w)
        {
            y0 += h;
            continue;
        }

        const auto name = track->getName();
        const int active = dawsession::activeAltSlot (*track);

        if (isWide() && active >= 0 && p.y >= y0 + 8 && p.y < y0 + 92)
        {
            // Two columns of 52 pixels with a 2 pixel gap, measured from the right edge, matching
            // the caption boxes in paintChannel. Index 0 is tune and 1 is gain, the same values
            // that knobKind holds during a drag.
            const int knobIndex = (p.x >= w - 144 && p.x < w - 92) ? 0 : (p.x >= w - 90 && p.x < w - 38) ? 1 : -1;

            if (knobIndex >= 0)
                return { HitKind::knob, name, knobIndex, {} };
        }

        // Pills are 108 wide on a pitch of 113. The loop stops at the first pill that would pass w
        // - 8, just as the drawing does, so a pill that isn't drawn can't be clicked. The Hit
        // carries the slot number from filled, not the pill's position.
        if (filled.size() >= 2 && p.y >= y0 + 98 && p.y < y0 + 124)
            for (int k = 0; k < filled.size() && 116 + 113 * k <= w - 8; ++k)
                if (p.x >= 8 + 113 * k && p.x < 116 + 113 * k)
                    return { HitKind::slotPill, name, filled[k], {} };

        const juce::Rectangle<int> padRect (8, y0 + 6, padW, 88);

        if (p.x >= 8 && p.x < padW + 8 && p.y >= y0 + 6 && p.y < y0 + 94)
        {
            auto* clip = slotClipAt (track, active);
            Hit padHit { HitKind::pad, name, active, padRect };

            // An empty pad has no inner controls. Returning here lets the tests below use the clip
            // without checking it again.
            if (clip == nullptr)
                return padHit;

            // Narrow pads don't show the hover keys, so they must not react to them either.
            // paintChannel uses the same limit of 150.
            if (padW >= 150)
                for (int key = 0; key < 3; ++key)
                    if (hoverKeyRect (padRect, key).contains (p))
                        return { key == 0 ? HitKind::hoverAudition : key == 1 ? HitKind::hoverToArrangement : HitKind::hoverClear, name, active, padRect };

            const bool isAudio = dynamic_cast<te::AudioClipBase*> (clip) != nullptr;

            if (clip->isLooping() && padW >= 150)
            {
                if (launcher_panel_mouse::audioHasFile (*clip) && p.x >= 10 && p.x < padW + 6 && p.y >= y0 + 17 && p.y < y0 + 95)
                {
                    const auto [f0, f1] = regionFracs (*clip, name, active);
                    const int v = padW - 4;
                    // The waveform starts at x 10 and is padW - 4 wide. For a pad of 304 and an
                    // end fraction of 0.5, endX is 150, the marker stands at x 160 and the grab
                    // zone runs from 155 to 165. The end edge is tested first, so it wins where
                    // both zones overlap.
                    const int endX = juce::roundToInt (f1 * (float) v), startX = juce::roundToInt (f0 * (float) v);

                    if (p.x >= endX + 5 && p.x <= endX + 15)
                        return { HitKind::regionEnd, name, active, padRect };

                    if (p.x >= startX + 5 && p.x <= startX + 15)
                        return { HitKind::regionStart, name, active, padRect };
                }

                if (p.x >= padW - 104 && p.x < padW && p.y >= y0 + 71 && p.y < y0 + 87)
                    return { HitKind::loopChip, name, active, padRect };
            }

            if (isAudio && padW > 204 && p.x >= 16 && p.x <= 85 && p.y >= y0 + 71 && p.y < y0 + 87)
                return { HitKind::matchKey, name, active, padRect };

            return padHit;
        }

        return hit;
    }

    return hit;
}

//==============================================================================
void LauncherPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitTest (e.getPosition());
    setMouseCursor (hit.kind == HitKind::regionStart || hit.kind == HitKind::regionEnd ? juce::MouseCursor::LeftRightResizeCursor
                                                                      : juce::MouseCursor::NormalCursor);
    const bool onPad = hit.kind == HitKind::pad || hit.kind == HitKind::hoverAudition || hit.kind == HitKind::hoverToArrangement || hit.kind == HitKind::hoverClear
                       || hit.kind == HitKind::regionStart || hit.kind == HitKind::regionEnd || hit.kind == HitKind::loopChip;
    // Channel and slot together identify the hovered pad. Moving from the pad body to its loop
    // chip keeps the same text and costs no repaint, while moving to another pad changes it.
    const auto now = onPad ? hit.channel + ":" + juce::String (hit.index) : juce::String();

    if (now != hoverPad)
    {
        hoverPad = now;
        repaintPanel();
    }
}

void LauncherPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverPad.isNotEmpty())
    {
        hoverPad.clear();
        repaintPanel();
    }
}

void LauncherPanel::mouseDown (const juce::MouseEvent& e)
{
    // The previous press is dropped first, because mouseDrag and mouseUp act on pressHit whatever
    // control this new press lands on.
    pressHit = {};
    slotDragStarted = false;
    const auto p = e.getPosition();

    if (const auto bar = scrollBarRect(); ! bar.isEmpty() && p.x >= bar.getX() - 3 && p.x < bar.getRight() + 3
                                          && p.y >= bar.getY() && p.y < bar.getBottom())
    {
        scrollDragging = true;
        const auto thumb = scrollThumbRect();
        // A press on the thumb keeps the distance from its top, so the thumb doesn't jump. A press
        // elsewhere on the bar uses half the thumb's height, which centres the thumb on the
        // pointer.
        scrollGrab = thumb.contains (p) ? p.y - thumb.getY() : thumb.getHeight() / 2;
        applyScrollBar (p.y);
        return;
    }

    const auto hit = hitTest (p);

    if (e.mods.isPopupMenu())
    {
        if (hit.kind == HitKind::snapshotKey)
        {
            showSnapMenu (hit.index);
        }
        else if (hit.kind == HitKind::pad || hit.kind == HitKind::hoverAudition || hit.kind == HitKind::hoverToArrangement || hit.kind == HitKind::hoverClear
                 || hit.kind == HitKind::slotPill)
        {
            int menuSlot = hit.index;

            // A pad without an active slot still gets a menu, aimed at the slot altDropSlot picks
            // for new material. The key selection then names the channel alone, with slot -1 and
            // no clip id.
            if (hit.index < 0)
            {
                menuSlot = altDropSlot (hit.channel);
                keySelChannel = hit.channel;
                keySelSlot = -1;
                keySelClip = {};
            }
            else
            {
                keySelChannel = hit.channel;
                keySelSlot = hit.index;
                keySelClip = clipIdAt (hit.channel, hit.index);
            }

            repaintPanel();
            showSlotMenu (hit.channel, menuSlot);
        }

        return;
    }

    switch (hit.kind)
    {
        case HitKind::stopAll:       invoke (dawcmd::idForKey ("transport.stop_clips"), {}); break;
        case HitKind::playAll:       invoke (dawcmd::idForKey ("transport.play_clips"), {}); break;
        case HitKind::saveSnapshot:  invoke (dawcmd::idForKey ("launcher.snapshot_save"), {}); break;

        case HitKind::capture:
        {
            auto* o = new juce::DynamicObject();
            // Sends the opposite of the current capture state. With no isCapturing callback
            // installed the state is unknown and the command asks for on.
            o->setProperty ("on", isCapturing ? ! isCapturing() : true);
            invoke (dawcmd::idForKey ("launcher.capture"), juce::var (o));
            break;
        }

        case HitKind::backToArrangement:
            if (dawsession::slotModeTrackCount (edit) >= 1)
                invoke (dawcmd::idForKey ("transport.back_to_arrangement"), {});
            break;

        case HitKind::loopLength:
            showQuantiseMenu();
            break;

        case HitKind::snapshotKey:
            // The second press of a double click is left out, so the snapshot isn't recalled again
            // while mouseDoubleClick opens the rename. The first press of that double click does
            // recall it.
            if (e.getNumberOfClicks() < 2)
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("snap", snapName (hit.index));
                invoke (dawcmd::idForKey ("launcher.snapshot_recall"), juce::var (o));
            }
            break;

        case HitKind::pad:
            if (onSelectTrack)
                onSelectTrack (hit.channel);

            // A negative index means the track has no active slot, so the press fills one: a MIDI
            // track gets a new MIDI clip at once, other tracks get a file chooser.
            if (hit.index < 0)
            {
                auto* track = trackByName (hit.channel);

                if (track != nullptr && dawsession::trackTakesMidiClips (*track))
                {
                    invoke (dawcmd::idForKey ("slot.set_clip"), slotArgs (hit.channel, altDropSlot (hit.channel), "midi"));
                }
                else
                {
                    const auto channel = hit.channel;
                    // The chooser answers later, and the panel may have been deleted by then. The
                    // SafePointer turns null in that case and the chosen file is ignored.
                    juce::Component::SafePointer<LauncherPanel> safe (this);
                    openChooser ("Load a loop into " + channel, [safe, channel] (const juce::File& file)
                    {
                        if (safe != nullptr)
                            safe->loopChosenFor (channel, file);
                    });
                }
            }
            else
            {
                setKeySelection (hit.channel, hit.index);
                // Nothing launches yet. The press is stored so that mouseUp can treat it as a
                // click or mouseDrag can turn it into a clip drag.
                pressHit = hit;
            }
            break;

        case HitKind::emptyDeck:
        {
            juce::Component::SafePointer<LauncherPanel> safe (this);
            openChooser ("Add a loop to the stack", [safe] (const juce::File& file)
            {
                if (safe != nullptr)
                    safe->stackLoopChosen (file);
            });
            break;
        }

        case HitKind::knob:
            beginKnobDrag (hit.channel, hit.index, (float) p.y);
            break;

        case HitKind::hoverAudition:
            selectSlot (hit.channel, hit.index);

            // Selection changes for any clip, but the audition command is sent just for audio
            // clips.
            if (dynamic_cast<te::AudioClipBase*> (slotClipAt (trackByName (hit.channel), hit.index)) != nullptr)
                invoke (dawcmd::idForKey ("slot.audition"), slotArgs (hit.channel, hit.index, {}));
            break;

        case HitKind::hoverToArrangement:
        case HitKind::hoverClear:
        case HitKind::matchKey:
            selectSlot (hit.channel, hit.index);
            invoke (dawcmd::idForKey (hit.kind == HitKind::hoverToArrangement ? "slot.to_arrangement"
                                      : hit.kind == HitKind::hoverClear       ? "slot.clear"
                                                                     : "clip.match_key"),
                    slotArgs (hit.channel, hit.index, {}));
            break;

        case HitKind::slotPill:
            // The clicked slot becomes the deck's chosen alternative before the launch command
            // goes out.
            if (auto* track = trackByName (hit.channel))
                dawsession::setDeckAlt (*track, hit.index);

            selectSlot (hit.channel, hit.index);
            invoke (dawcmd::idForKey ("slot.launch"), slotArgs (hit.channel, hit.index, {}));
            break;

        case HitKind::regionStart:
        case HitKind::regionEnd:
            beginRegionDrag (hit.channel, hit.index, hit.kind == HitKind::regionEnd);
            break;

        case HitKind::loopChip:
            selectSlot (hit.channel, hit.index);
            showChannelLoopMenu (hit.channel, hit.index);
            break;

        default:
            break;
    }
}

void LauncherPanel::mouseDrag (const juce::MouseEvent& e)
{
    // An active gesture returns early in each branch, so one drag can't also scroll, turn a knob
    // and start a clip drag.
    if (scrollDragging)
    {
        applyScrollBar (e.getPosition().y);
        return;
    }

    if (knobKind >= 0)
    {
        const bool shift = e.mods.isShiftDown();
        double step = 1.0;
        bool rounded = true;

        // Tune moves in whole semitones, or in tenths with shift, except that MIDI clips stay on
        // whole semitones. Gain moves in half decibels, or unrounded at 0.1 dB per 6 pixels with
        // shift.
        if (knobKind == 0)
        {
            if (shift && ! knobIsMidi)
            {
                step = 0.1;
                rounded = false;
            }
        }
        else
        {
            step = shift ? 0.1 : 0.5;
            rounded = ! shift;
        }

        // Six pixels of upward travel make one step. The value is worked out from the start of the
        // drag each time, so rounding errors don't add up. Tune from 0 dragged up 30 pixels gives
        // 5 semitones, or 0.5 with shift on an audio clip.
        double value = knobStart + (double) (knobStartY - (float) e.getPosition().y) / 6.0 * step;

        // The result is snapped, not the distance moved. A gain of 0.3 dB dragged up 6 pixels
        // becomes 0.8 and then snaps to 1.0.
        if (rounded)
            value = step * std::round (value / step);

        value = knobKind == 0 ? juce::jlimit (-48.0, 48.0, value) : juce::jlimit (-60.0, 24.0, value);

        // Small moves often round to the same value, and the clip is written just when it differs.
        if (value != knobValue)
        {
            knobValue = value;
            applyKnobDragLive();
        }

        repaintPanel();
        return;
    }

    if (regionEdge >= 0)
    {
        int slot = regionSlot;

        if (regionClip.isValid())
        {
            // The clip may move to another slot during the drag, so its slot is looked up again by
            // id. If the clip is no longer in the channel the gesture is cancelled, and mouseUp
            // then has no region to commit.
            slot = sceneOfClip (regionChannel, regionClip);

            if (slot < 0)
            {
                regionEdge = -1;
                regionChannel.clear();
                repaintPanel();
                return;
            }

            regionSlot = slot;
        }

        auto* clip = slotClipAt (trackByName (regionChannel), slot);
        const auto row = chanRowRect (regionChannel);

        if (clip == nullptr || row.isEmpty())
            return;

        const double full = juce::jmax (1.0, dawsession::fullSlotLoopBeats (*clip));
        const int d = padWidth();
        const int f = d <= 4 ? 0 : d - 4;
        // This is the waveform width, padW - 4, held to at least 1 so that the division below
        // can't be by zero on a tiny pad.
        const double strip = (d <= 4 || f == 1) ? 1.0 : (double) f;
        const double fraction = juce::jlimit (0.0, 1.0, (double) (e.getPosition().x - (row.getX() + 10)) / strip);
        // Edges snap to whole beats. On a 16 beat clip with a 300 pixel strip, a pointer 100
        // pixels in gives 5.33 and lands on beat 5.
        const double g = std::round (full * fraction);

        if (regionEdge == 1)
        {
            // The end stays at least one beat after the start, or at the clip's full length where
            // less than a beat is left.
            const double least = regionStart + juce::jmin (1.0, full - regionStart);
            regionEnd = g < least ? least : juce::jmin (full, g);
        }
        else
        {
            // Moving the start carries the end along at the original length. With 16 beats in full
            // and a length of 4, a start at 14 gives an end at 16. regionLen itself isn't changed,
            // so dragging back restores the 4 beats.
            regionStart = juce::jlimit (0.0, juce::jmax (0.0, full - 1.0), g);
            regionEnd = regionStart + regionLen < full ? regionStart + regionLen : full;
        }

        repaintPanel();
        return;
    }

    // The 5 pixel limit pairs with the test in mouseUp, so a press becomes either a drag or a
    // click and not both.
    if (pressHit.kind == HitKind::pad && ! slotDragStarted && e.getDistanceFromDragStart() > 5)
    {
        auto* track = trackByName (pressHit.channel);
        auto* clip = slotClipAt (track, pressHit.index);

        if (clip == nullptr)
            return;

        slotDragStarted = true;

        // The description is the text a drop target receives: the prefix, the channel name and the
        // slot number, parted by colons.
        if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
            container->startDragging ("pelclip:" + pressHit.channel + ":" + juce::String (pressHit.index), this,
                                      juce::ScaledImage (makeDragImage (clip->getName(), displayColour (track))), false);
    }
}

void LauncherPanel::mouseUp (const juce::MouseEvent& e)
{
    if (scrollDragging)
    {
        scrollDragging = false;
        repaintPanel();
        return;
    }

    if (knobKind >= 0)
    {
        const auto [id, args] = takeKnobCommit();

        // Id 0 stands for nothing to send, for example when the knob ended on its starting value.
        if (id != 0 && dispatch)
            dispatch (id, args);

        repaintPanel();
        return;
    }

    if (regionEdge >= 0)
    {
        const auto [id, args] = takeRegionCommit();

        if (id != 0 && dispatch)
            dispatch (id, args);

        repaintPanel();
        return;
    }

    if (pressHit.kind == HitKind::pad && ! slotDragStarted && e.getDistanceFromDragStart() <= 5)
    {
        if (auto* track = trackByName (pressHit.channel))
        {
            // A click works as a toggle for the whole channel. If any of its slots is playing the
            // channel is stopped, even when the playing slot isn't the pressed one; otherwise the
            // pressed slot is launched.
            if (dawsession::playingSlotIndex (*track) >= 0)
            {
                invoke (dawcmd::idForKey ("track.stop_clips"), launcher_panel_mouse::trackArg (pressHit.channel));
            }
            else if (pressHit.index >= 0)
            {
                dawsession::setDeckAlt (*track, pressHit.index);
                invoke (dawcmd::idForKey ("slot.launch"), slotArgs (pressHit.channel, pressHit.index, {}));
            }
        }
    }

    pressHit = {};
    slotDragStarted = false;
}

void LauncherPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (const auto hit = hitTest (e.getPosition()); hit.kind == HitKind::snapshotKey)
        renameSnapshot (hit.index);
}

void LauncherPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY moves the view up: 0.25 takes 12 pixels off vScroll. The clamp must
    // follow, since this sum can leave the valid range at either end.
    vScroll -= juce::roundToInt (wheel.deltaY * 48.0f);
    clampVScroll();
    repaintPanel();
}

//==============================================================================
void LauncherPanel::beginKnobDrag (const juce::String& channel, int kind, float y)
{
    auto* track = trackByName (channel);

    if (track == nullptr)
        return;

    const int slot = dawsession::activeAltSlot (*track);
    auto* clip = slotClipAt (track, slot);

    if (clip == nullptr)
        return;

    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

    if (kind == 1 && audio == nullptr)
        return;

    // Gesture fields are set after the checks above have passed. A refused press therefore leaves
    // knobKind at -1 and the drag that follows is ignored.
    knobKind = kind;
    knobChannel = channel;
    knobSlot = slot;
    knobClip = clip->itemID;
    knobIsMidi = audio == nullptr;

    if (kind == 1)
        knobStart = audio->getGainDB();
    else
        knobStart = audio != nullptr ? (double) audio->getPitchChange() : (double) dawsession::slotMidiTranspose (*clip);

    knobValue = knobStart;
    knobStartY = y;
    // The undo step is opened once per gesture, before the first live write, and not on each move.
    dawsession::openUserEditStep (edit.getUndoManager(), kind == 1 ? "slot clip gain" : "tune slot clip");
    repaintPanel();
}

void LauncherPanel::applyKnobDragLive()
{
    auto* track = trackByName (knobChannel);

    if (track == nullptr)
        return;

    int slot = knobSlot;

    // Follows the clip by id if it has changed slot, and writes nothing if it has left the
    // channel, so the value can't land on another clip.
    if (knobClip.isValid())
    {
        slot = sceneOfClip (knobChannel, knobClip);

        if (slot < 0)
            return;

        knobSlot = slot;
    }

    if (knobKind == 1)
        dawsession::setSlotClipGain (*track, slot, knobValue);
    else if (! dawsession::tuneSlotClip (*track, slot, knobValue))
        dawsession::tuneSlotMidiClip (*track, slot, knobValue);
}

// Ends the knob gesture and builds its final command with the absolute value reached. The gesture
// fields are cleared whether or not there is a command, and id 0 is returned if the value is
// unchanged or the clip has gone.
std::pair<int, juce::var> LauncherPanel::takeKnobCommit()
{
    const int kind = knobKind;
    knobKind = -1;
    std::pair<int, juce::var> result { 0, {} };

    if (knobValue != knobStart && knobChannel.isNotEmpty())
    {
        int slot = knobSlot;

        if (knobClip.isValid())
            slot = sceneOfClip (knobChannel, knobClip);

        if (slot >= 0)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("track", knobChannel);
            o->setProperty ("scene", slot);
            o->setProperty (kind == 1 ? "gain_db" : "semitones", knobValue);
            result = { dawcmd::idForKey (kind == 1 ? "clip.gain" : "clip.pitch"), juce::var (o) };
        }
    }

    knobChannel.clear();
    knobClip = {};
    return result;
}

void LauncherPanel::beginRegionDrag (const juce::String& channel, int slot, bool endEdge)
{
    auto* clip = slotClipAt (trackByName (channel), slot);

    if (clip == nullptr)
        return;

    // From here on the region lives in panel fields, in beats. They are loaded from the clip's
    // loop so that the edge that isn't dragged keeps its place.
    regionEdge = endEdge ? 1 : 0;
    regionChannel = channel;
    regionSlot = slot;
    regionClip = clip->itemID;
    regionStart = clip->getLoopStartBeats().inBeats();
    regionEnd = regionStart + clip->getLoopLengthBeats().inBeats();
    regionLen = juce::jmax (1.0, regionEnd - regionStart);
    repaintPanel();
}

// Ends the region gesture. The clip still holds its old loop at this point, because dragging
// changes panel fields alone, so comparing the two shows whether anything moved.
std::pair<int, juce::var> LauncherPanel::takeRegionCommit()
{
    const int edge = regionEdge;
    regionEdge = -1;
    std::pair<int, juce::var> result { 0, {} };
    int slot = regionSlot;

    if (regionClip.isValid())
        slot = sceneOfClip (regionChannel, regionClip);

    if (auto* clip = slotClipAt (trackByName (regionChannel), slot); clip != nullptr && edge >= 0)
    {
        const double s = clip->getLoopStartBeats().inBeats(), l = clip->getLoopLengthBeats().inBeats();
        auto* o = new juce::DynamicObject();
        o->setProperty ("track", regionChannel);
        o->setProperty ("scene", slot);
        bool changed = false;

        // Differences up to 0.001 beats count as no change. An end drag sends a length and a start
        // drag sends a start, so the command names just the edge that was moved.
        if (edge == 1 && std::abs (regionEnd - (s + l)) > 0.001)
        {
            o->setProperty ("length_beats", regionEnd - regionStart);
            changed = true;
        }
        else if (edge == 0 && std::abs (regionStart - s) > 0.001)
        {
            o->setProperty ("start_beats", regionStart);
            changed = true;
        }

        // Wrapping the object before the test gives it an owner in both cases. If nothing changed,
        // the var frees it on leaving this block.
        juce::var args (o);

        if (changed)
            result = { dawcmd::idForKey ("slot.set_loop_region"), args };
    }

    regionChannel.clear();
    regionSlot = -1;
    regionClip = {};
    return result;
}

juce::Image LauncherPanel::makeDragImage (const juce::String& text, juce::Colour colour)
{
    return dragimage::make (text, colour.withMultipliedBrightness (1.1f));
}

void LauncherPanel::openChooser (const juce::String& title, std::function<void (const juce::File&)> done)
{
    // When chooserSeam is set it takes the place of the system dialog and receives the same title,
    // file patterns and callback.
    if (chooserSeam)
    {
        chooserSeam (title, loopFilePatterns, std::move (done));
        return;
    }

    // launchAsync returns at once, so the chooser is held in a member to stay alive until the user
    // answers.
    chooser = std::make_unique<juce::FileChooser> (title, juce::File(), loopFilePatterns);
    juce::Component::SafePointer<LauncherPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe, done = std::move (done)] (const juce::FileChooser& fc)
                          {
                              // Cancelling gives an empty result, which isn't an existing file, so
                              // done isn't called.
                              if (safe != nullptr && fc.getResult().existsAsFile())
                                  done (fc.getResult());
                          });
}
