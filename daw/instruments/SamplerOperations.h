#pragma once
// What callers outside the sampler do with it on a track: loading a sample as the track's
// instrument, loading into a given sampler, cropping the play region into a new file, finding
// a drum pad's sampler, and guessing a sample's tempo. Message thread; each answers an empty
// text on success or one plain-language refusal, and never throws.
#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tracktion::engine { class AudioTrack; class Edit; class SimplerPlugin; }

namespace dawsession
{
    /** Puts the file into the track's sampler, or makes the track's instrument a new sampler
        holding it. A file that cannot be decoded leaves the track as it was. rootNote below 0
        keeps the sampler's root note. */
    juce::String loadSampleInstrument (tracktion::engine::AudioTrack&, const juce::File&, int rootNote);

    /** Relinks a missing sample found under the same name elsewhere (keeping every setting),
        else loads the file as a new sample; with warp on, guesses the new sample's tempo. */
    juce::String loadIntoSimpler (tracktion::engine::Edit&, tracktion::engine::SimplerPlugin&,
                                  const juce::File&, int rootNote);

    /** Opens the stream a crop is written to; tests swap it to make writes fail. */
    using CropStreamFactory = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;
    /** The factory cropSampler uses (a buffered file stream unless replaced); an empty
        function puts the plain one back. */
    void setCropStreamFactory (CropStreamFactory);

    /** Writes the play region (in forward order) into a new 24-bit WAV file "<name> crop.wav"
        (or "<name> crop 2.wav", ...) in the folder and loads it into the sampler. The file
        appears only once it is written whole. */
    juce::String cropSampler (tracktion::engine::SimplerPlugin&, const juce::File& folder, juce::File* written = nullptr);

    /** The sampler of the pad of the track's drum rack that plays the note; null for none. */
    tracktion::engine::SimplerPlugin* padSimpler (tracktion::engine::AudioTrack&, int note);

    /** The tempo in the sample's file name, else the one its play region's length fits best
        at the song's opening tempo and metre; 0 when none. */
    double guessSampleBpm (tracktion::engine::SimplerPlugin&, tracktion::engine::Edit&);

    /** The tempo at which the length spans a whole number of bars (a quarter bar to 32
        bars), folded into 50..250 and nearest the song tempo; 0 for 0.01 s or less. */
    double bpmFromLength (double seconds, double songBpm, int beatsPerBar);
}
