#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; class Edit; }

namespace dawcore
{
    class Session;

    /** What holds a channel's gain ride open past the point a hand move wrote: the channels
        whose fader a hand holds (a mixer strip's, a track head's or a control surface's
        fader), and a group drag under way (its followers ride with the hand). Held by the
        session (`Session::gainRides`). Message thread. */
    struct GainRideHolds
    {
        juce::StringArray held;
        bool groupDrag = false;
    };

    /** Riding a channel's gain: a hand move of a fader (a mixer strip, a track head or a
        control surface) recorded into its chain's "gain.gain_db" lane while the transport
        plays, by the channel's automation mode. Message thread. */
    namespace gainride
    {
        /** The lane a ride writes. */
        const juce::String& laneName();

        /** A hand moved the chain's fader to `db` with the channel's automation mode `mode`
            (an engine AutomationMode). Stopped, a fader with no lane to take over does
            nothing; reading, the hand takes the fader from its lane until automation plays
            again; writing while the transport plays, the ride begins (or goes on) with a point
            at the playhead, and ends at once unless `heldOpen` (a held fader or a group drag)
            or the mode latches. True when the lane took a point (what shows it draws again). */
        bool ride (tracktion::engine::Edit&, tracktion::engine::DeviceChainPlugin&, int mode, float db, bool heldOpen);

        /** A hand moved the channel's fader to `db`: `ride` on the channel's chain by its
            automation mode, held open while the session holds the channel's fader or a group
            drag runs (`Session::gainRides`). False without an edit or a chain, or when the lane
            took no point. */
        bool handMove (Session&, const juce::String& channel, float db);

        /** A hand took hold of the channel's fader: its ride stays open until `release`. */
        void hold (Session&, const juce::String& channel);

        /** The hand let the channel's fader go: the hold ends, and so does the ride unless the
            channel rides in latch (a latched ride goes on until playback stops); `stoppedAtS`
            is where playback last stopped (a ride ended while stopped ends there). */
        void release (Session&, const juce::String& channel, double stoppedAtS);

        /** A control surface's fader moved the channel's level to `db` by hand: the fader is
            held (until `surfaceRelease`) and the move ridden (`handMove`); the host hears the
            automation changed when the lane took a point, then `surfaceRide` (what it shows of
            the ride). */
        void surfaceMove (Session&, const juce::String& channel, float db);

        /** The hand left the channel's surface fader: a ride it held is released (`release`,
            at the place the host last saw playback, else where the transport stands), and the
            host hears `surfaceRideReleased`. */
        void surfaceRelease (Session&, const juce::String& channel);

        /** A group drag begins: the followers' rides stay open while the group moves. */
        void beginGroupDrag (Session&);

        /** The group drag ends: the followers' rides, open while the group moved, end with the
            hand's, unless they ride in latch. */
        void endGroupDrag (Session&, const juce::StringArray& followers, double stoppedAtS);

        /** Playback starts: every channel that rides in write mode (the master aside) begins
            a ride at the playhead with its fader's level. The session timer calls it when the
            transport starts. */
        void beginWriteRides (Session&);
    }
}
