#pragma once

#include <juce_core/juce_core.h>

/** The tempo and key that sample libraries write into file names ("Bass_Am_120bpm.wav",
    "Pad C minor.aif", "keyG_loop.wav"). Pure functions of one text; they never fail and
    answer nothing found (0, or a key without a tonic) when the name states nothing they
    accept. */
namespace dawsession
{
    /** A key: the tonic's pitch class 0..11 (C = 0), -1 for no key, and the mode. */
    struct MusicalKey
    {
        int tonic = -1;
        bool minor = false;

        bool isKey() const noexcept     { return tonic >= 0; }
        /** "A" + "m" style: sharps only, "m" for minor; empty without a key. */
        juce::String label() const;
    };

    /** The tempo written right before "bpm" (spaces between allowed, "92.5bpm" read whole),
        in 40..220 BPM; later occurrences are tried when one is out of range; 0 when none. */
    double bpmFromFilename (const juce::String& name);

    /** The key one token states ("Am", "F#m", "Ebmaj", "Cminor"); a bare note ("G") counts
        only with allowBareNote. */
    MusicalKey keyFromToken (const juce::String& token, bool allowBareNote);

    /** The first key a file name states, token by token (split at " _-.()[]", extension
        dropped): a key token, "key"/"keys" before a bare note, "keyEb", or a note followed by
        a mode word ("C minor"). */
    MusicalKey keyFromFilename (const juce::String& name);
}
