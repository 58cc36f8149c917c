#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** A live tempo gesture (a drag or the wheel on the tempo) held as one undo step: whether
        its step is open, the time whose tempo it changes and the millisecond stamp of its last
        application (`Session::tempoGesture()`). */
    struct TempoGesture
    {
        bool open = false;
        double atSeconds = 0.0;
        juce::uint32 stampMs = 0;
    };

    /** The tempo changes the transport's tempo gesture and its "Change Tempo Here" make on a
        session. Message thread. */
    namespace tempoops
    {
        /** A live step of the gesture: the first opens the undo step "set tempo" at the
            playhead; while playing the tempo is applied at most every 120 ms. */
        void live (Session&, double bpm);
        /** The end of the gesture (its last tempo applied in its own step), or a typed tempo:
            tempo.set in force at the playhead. */
        void commit (Session&, double bpm);
        /** A gesture that can no longer end (its control went): what it applied stays in its
            own step. */
        void drop (Session&);

        /** The start of the bar the playhead is in, in seconds, and that bar's number from 1. */
        std::pair<double, int> barAtPlayhead (tracktion::engine::Edit&);
        /** "bar N" for the playhead's bar; empty without an edit. */
        juce::String hereText (Session&);
        /** A tempo change at the playhead's bar: the bars before it keep their timing. At the
            first bar it is the song's tempo (tempo.set); on a bar that has a change already,
            that change moves (tempo.move); else a change is added there (tempo.add). A
            refusal is said on the status line, a change "tempo <bpm> BPM from bar <n>".
            Answers the command's reply. */
        juce::var changeHere (Session&, double bpm);

        /** Whether the user set the song's tempo, as the open edit stores it
            (storedids::userTempo), taken up by the session (MixResultState::userTempo) when it
            opens an edit: the grid and a warp then follow no detected tempo. */
        void readUserTempo (Session&);
    }
}
