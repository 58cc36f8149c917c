#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** Listening to the loaded reference track in place of the mix (reference.listen, the
        reference card's Listen): whether it plays, where the song stood and whether it
        played when listening began, and the reference's gain and starting place. The session
        keeps it (Session::referencePlay); the host's player plays the file. Message thread. */
    struct ReferencePlay
    {
        bool listening = false, songWasPlaying = false;
        /** Where the song's playhead stood when listening began (seconds). */
        double songPlayheadS = 0.0;
        /** The reference's gain (dB) and where in its file it starts (seconds). */
        double gainDb = 0.0, fromS = 0.0;
    };

    namespace referenceplay
    {
        /** The gain the reference plays at to meet the mix: the measured loudness difference
            (the reference's over the mix's, in dB) taken back, within -24 … +12 dB; 0 dB when
            it was not measured (void). */
        double gainFor (const juce::var& loudnessDelta);

        /** Listening begins: the song's playback stops with its place kept, the reference's
            gain set from its loudness difference (`gainFor`), and it starts where the song's
            playhead stood when that lies within its file (its length read from the file),
            else at its beginning: the host's player plays it (SessionHost::playReference). */
        void begin (Session&, const juce::File& reference, const juce::var& loudnessDelta);

        /** Listening ends (false when it was not on): the host's player stops
            (SessionHost::stopReference), then with `returnToSong` a song that played when it
            began plays on from its kept place, unless a take runs. */
        bool end (Session&, bool returnToSong);
    }
}
