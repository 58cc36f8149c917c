// The reference track played in place of the mix: the song stopped and its place kept, the
// reference's gain and starting place, and the song playing on when listening ends.
#include "daw/core/ReferencePlay.h"

#include "daw/core/Session.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace dawcore::referenceplay
{
// The delta is what the mix would need to reach the reference, so its negative brings the
// reference to the mix. A delta of +3 plays it at -3 dB, -20 is held at +12, and void plays it
// unchanged.
double gainFor (const juce::var& loudnessDelta)
{
    return juce::jlimit (-24.0, 12.0, loudnessDelta.isVoid() ? 0.0 : -(double) loudnessDelta);
}

void begin (Session& session, const juce::File& reference, const juce::var& loudnessDelta)
{
    auto& play = session.referencePlay();

    if (auto* edit = session.edit())
    {
        auto& transport = edit->getTransport();
        // Read before the stop below; end needs both values to resume the song.
        play.songWasPlaying = transport.isPlaying();
        play.songPlayheadS = transport.getPosition().inSeconds();

        if (play.songWasPlaying)
            transport.stop (false, false);
    }

    play.gainDb = gainFor (loudnessDelta);

    double lengthS = 0.0;
    {
        // The block closes the reader before the host is asked to play the file. A file that
        // cannot be read leaves the length at 0, and playback starts from the beginning.
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);

        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (reference)); reader != nullptr && reader->sampleRate > 0)
            lengthS = (double) reader->lengthInSamples / reader->sampleRate;
    }

    double fraction = 0.0;
    play.fromS = 0.0;

    if (lengthS > 0.0)
    {
        // With the song at 30 s, a reference of 120 s starts at the fraction 0.25; one of 20 s
        // starts at 0.
        play.fromS = play.songPlayheadS < lengthS ? play.songPlayheadS : 0.0;
        fraction = play.fromS / lengthS;
    }

    play.listening = true;
    session.host().playReference (reference, (float) std::pow (10.0, play.gainDb / 20.0), fraction);
}

bool end (Session& session, bool returnToSong)
{
    auto& play = session.referencePlay();

    if (! play.listening)
        return false;

    // Cleared before the host is called, so a nested call of end returns at once.
    play.listening = false;
    session.host().stopReference();

    // During a take the playhead is left where it is.
    if (auto* edit = session.edit(); returnToSong && play.songWasPlaying && edit != nullptr && ! session.host().takeInProgress())
    {
        auto& transport = edit->getTransport();
        transport.setPosition (tracktion::engine::TimePosition::fromSeconds (play.songPlayheadS));
        transport.play (false);
    }

    return true;
}
}
