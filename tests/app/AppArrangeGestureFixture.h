/*
 * Turns lanes and times into mouse gestures on an arrangement view and records what the view
 * reports back. A test normally calls buildEdit first, then gestureView, which fixes the scale,
 * installs the recorders and looks up the lane numbers. The point and clip helpers go through that
 * view, so they need gestureView to have run. Points from x, mid, title and body feed a Pointer,
 * whose events are handed straight to the view's mouse methods.
 */
#pragma once

// A view of the test's own over an edit of three audio tracks, a MIDI track, a group bus with
// one member, a frozen track and a return, with a pointer that sends it mouse events from
// the desktop's main mouse source and records the view's calls to its window.
#include "tests/app/AppArrangeViewFixture.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

namespace arrange_gesture_support
{
    /** Presses, drags and releases on a component like a mouse would. */
    struct Pointer
    {
        juce::Component& target;
        // The last press or hover point; each event carries it as the start of the drag.
        juce::Point<int> down;
        juce::Time downTime;
        // Stays true once the pointer has left the press point, even if it comes back, so such a
        // gesture still ends as a drag.
        bool moved = false;

        // The target is both the event's component and its original one, so points are in the
        // target's own coordinates. Reads down and downTime, which must be set before the call.
        juce::MouseEvent make (juce::Point<int> at, juce::ModifierKeys mods, bool dragged, int clicks = 1) const
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                     &target, &target, juce::Time::getCurrentTime(), down.toFloat(), downTime, clicks, dragged };
        }

        static juce::ModifierKeys held (juce::ModifierKeys mods, bool right = false)
        {
            return mods.withFlags (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        }

        // The right button applies to this press alone; drag reports the left one.
        void press (juce::Point<int> at, juce::ModifierKeys mods = {}, bool right = false)
        {
            down = at;
            downTime = juce::Time::getCurrentTime();
            moved = false;
            target.mouseDown (make (at, held (mods, right), false));
        }

        void drag (juce::Point<int> at, juce::ModifierKeys mods = {})
        {
            // One pixel is enough to count as moved; there is no threshold.
            moved = moved || at != down;
            target.mouseDrag (make (at, held (mods), moved));
        }

        void release (juce::Point<int> at, juce::ModifierKeys mods = {})
        {
            // A release away from the press point counts as dragged even without a drag step
            // before it.
            moved = moved || at != down;
            target.mouseUp (make (at, mods, moved));
        }

        // Sends no button and a click count of 0, and moves down along so that no drag distance
        // appears.
        void move (juce::Point<int> at, juce::ModifierKeys mods = {})
        {
            down = at;
            target.mouseMove (make (at, mods, false, 0));
        }

        /** Press, the drag steps, release: one gesture. */
        void gesture (juce::Point<int> from, std::initializer_list<juce::Point<int>> steps, juce::ModifierKeys mods = {})
        {
            // With no steps this is a plain click, released where it was pressed.
            press (from, mods);
            juce::Point<int> last = from;

            for (auto p : steps)
            {
                drag (p, mods);
                last = p;
            }

            release (last, mods);
        }
    };
}

class AppArrangeGestureFixture : public AppArrangeViewFixture
{
protected:
    // Status texts are kept apart from the other calls, so either list can be compared on its own.
    juce::StringArray statuses, calls;
    // -1 until gestureView looks them up, and also afterwards if no lane has the name.
    int lane1 = -1, lane2 = -1, lane3 = -1, midiLane = -1, busLane = -1, memberLane = -1, frozenLane = -1, returnLane = -1;

    static constexpr int viewW = 1208, viewH = 900;

    /** Tracks 0-2 audio, 3 MIDI, 4 a member of the bus 5, 6 frozen, 7 a return. */
    void buildEdit()
    {
        // The tracks must exist before the lines below reach them by index.
        setTrackCount (8);
        track (3).setName ("Keys");
        track (3).state.setProperty ("qorTrackKind", "midi", nullptr);
        track (4).setName ("Member");
        track (5).setName ("bus:Grp");
        // The routing puts track 4 into the bus; its name plays no part in that.
        track (4).getOutput().setOutputToTrack (&track (5));
        track (6).setName ("Frozen");
        track (7).setName ("return:Verb");

        for (int i : { 0, 1, 2, 4, 5, 6 })
            track (i).state.setProperty ("qorTrackKind", "audio", nullptr);
    }

    // Separate from buildEdit, which only names track 6, so each test decides whether it is really
    // frozen.
    void freezeTrack6()   { track (6).setFrozen (true, te::FreezeType::individualFreeze); }

    /** The view over 20 s (1200 drawable px: 60 px a second), snapping off, with every
        callback recorded. */
    ArrangeView& gestureView()
    {
        auto& v = makeView (viewW, viewH);
        v.viewLen = 20.0;
        v.viewLenSet = true;
        v.zoom = 1.0;
        v.viewStart = 0.0;
        v.snapOn = false;
        v.onStatus = [this] (const juce::String& s) { statuses.add (s); };
        v.onTrackClicked = [this] (const juce::String& t, juce::ModifierKeys m)
        {
            calls.add ("clicked " + t + (m.isShiftDown() ? " shift" : "") + (m.isCommandDown() ? " cmd" : ""));
        };
        v.onTrackSelected = [this] (const juce::String& t) { calls.add ("selected " + t); };
        v.onClipSelected = [this] { calls.add ("clip selected"); };
        v.rebuildClips();
        // Set again so that the scale holds whatever rebuildClips did to it: x() counts on 20 s at
        // zoom 1.
        v.viewLen = 20.0;
        v.zoom = 1.0;

        for (auto& h : layout.heights)
            h = 60;

        // Lays the view out again with the new 60 px heights before any lane position is read.
        v.resized();
        // Looked up by name, since a lane's place need not match its track's index.
        lane1 = v.laneNames.indexOf ("Audio 1");
        lane2 = v.laneNames.indexOf ("Audio 2");
        lane3 = v.laneNames.indexOf ("Audio 3");
        midiLane = v.laneNames.indexOf ("Keys");
        busLane = v.laneNames.indexOf ("bus:Grp");
        memberLane = v.laneNames.indexOf ("Member");
        frozenLane = v.laneNames.indexOf ("Frozen");
        returnLane = v.laneNames.indexOf ("return:Verb");
        return v;
    }

    // The 20.0 must stay equal to the viewLen set in gestureView; 5 s then lies 300 px right of 0
    // s.
    int x (double t) const                 { return own->timeToX (t, 20.0); }
    int mid (int lane) const               { return own->laneTop (lane) + own->laneH (lane) / 2; }
    /** A point in the clip's title band, at time t. */
    juce::Point<int> title (int lane, double t) const  { return { x (t), own->laneTop (lane) + 2 + 7 }; }
    // In a 60 px lane this is 52 px below the top, well clear of the title point at 9 px.
    juce::Point<int> body (int lane, double t) const   { return { x (t), own->laneTop (lane) + own->laneH (lane) - 8 }; }

    /** The audio track index of a lane's track. */
    int trackOfLane (int lane)
    {
        for (int i = 0; i < te::getAudioTracks (edit()).size(); ++i)
            if (&track (i) == own->laneTracks[lane])
                return i;

        // The lane's track is not among the edit's audio tracks.
        return -1;
    }

    double startOf (te::Clip* c) const     { return c->getPosition().getStart().inSeconds(); }
    double endOf (te::Clip* c) const       { return c->getPosition().getEnd().inSeconds(); }

    te::Clip* addMidi (int trackIndex, double start, double end)
    {
        auto clip = track (trackIndex).insertMIDIClip ("m", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        // Gives the new clip its box in the view, without which a gesture could not hit it.
        own->rebuildClips();
        return clip.get();
    }

    te::Clip* addAudio (int trackIndex, double start, double end, double offset = 0.0)
    {
        auto* c = addWave (trackIndex, start, end, offset);
        own->rebuildClips();
        return c;
    }

    juce::StringArray undoNames()
    {
        // The newest step comes first.
        return edit().getUndoManager().getUndoDescriptions();
    }

    // Each call makes a fresh pointer, and the press state lives in it, so keep one object from
    // press to release.
    arrange_gesture_support::Pointer pointer()    { return { *own, {}, {} }; }
};
