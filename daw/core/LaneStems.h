#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawcore
{
    class Session;

    /** What the brain holds of a lane as it leaves the edit or takes a dropped file over as its
        stem (daw/core/LaneStems.cpp), kept on the session with a window or without.
        Session::deleteTrack and the audio drop (drops::dropAudio) run it before the host
        hears of the lane (SessionHost::trackRemoving, SessionHost::laneTakesStem). Message
        thread. */
    namespace lanestems
    {
        /** The brain holds the lane's stem: a regular audio lane in the brain's stem list once
            the brain reported its stems, or, before that, any such lane with a clip. */
        bool brainHolds (Session&, tracktion::engine::AudioTrack& lane);

        /** A leaving lane's name stays taken while the brain still holds its stem
            (MixResultState::takenOutStems), and leaves the brain's stem list. */
        void noteTakenOut (Session&, tracktion::engine::AudioTrack& lane);

        /** The lane `id` leaves the edit: the brain hears its stem is out of the mix (the
            user's co-edit), its name stays taken while the brain holds the stem, and its chain
            node leaves the session's map (and its count). */
        void leaving (Session&, const juce::String& id, tracktion::engine::AudioTrack& lane);

        /** A name a new or renamed track may not take: one the edit's tracks have, a stem the
            brain keeps out of its mix (taken out or excluded, trackstructure::stemNameTaken),
            or one the host holds (SessionHost::trackNameHeld). */
        bool nameHeld (Session&, const juce::String& name);

        /** The lane (still under its old name) takes a dropped file over as its stem under
            `newName`: its chain node is mapped under the new name, its old stem is taken out,
            and the lane's own state follows the name (renamecarry::laneState). */
        void takesStem (Session&, tracktion::engine::AudioTrack& lane, const juce::String& newName);

        /** A launcher lane with a default name ("Audio 2") that was given a file named
            otherwise (a pad load, slot.set_clip) takes the file's name, one message-loop turn
            later (nothing when the session is gone by then): renamed as the user's rename
            (Session::renameTrack), the file becomes its source for the brain from 0 s
            (stems::registerPlayedFile, replacing the earlier one). Answers the name the lane will carry (unique,
            past the names nameHeld holds); empty, and nothing posted, for a lane not named by
            default or a file whose name it already has. */
        juce::String nameAfterFile (Session&, const juce::String& lane, const juce::File& file);
    }
}
