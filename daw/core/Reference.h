#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** The reference track the session has loaded: the brain's comparison of it with the mix
        (its name, file, advice, integrated loudness, the loudness change the mix needs and the
        tonal difference per band), the brief it writes the assistant, whether it is being
        analysed, and whether the project's stored reference still waits to be loaded again.
        The session keeps it (Session::loadedReference); the reference card shows it.
        Message thread. */
    struct LoadedReference
    {
        /** One band of the match: its name and how many dB the mix differs there. */
        struct Band
        {
            juce::String band;
            float deltaDb = 0.0f;
        };

        juce::String name, path, advice, brief;
        /** The reference's integrated loudness and how far the mix lay from it, in dB; void when
            the brain measured none. */
        juce::var loudness, loudnessDelta;
        std::vector<Band> bands;
        bool matched = false, loading = false;
        /** The reference the edit stores (read at an opening or a switch) waits to be loaded
            again once the project settled (referenceerrands::loadOwed). */
        bool owed = false;
    };

    namespace reference
    {
        /** The reference is being analysed: "analyzing…", no bands, no match. */
        void setLoading (LoadedReference&);

        /** Takes the brain's match: an object whose "ok" is true fills the reference (its
            brief composed); anything else says "load failed", is no match and keeps the
            earlier values. True when it matched. */
        bool take (LoadedReference&, const juce::var& match);

        /** The brief for the assistant from the bands (the three largest of at least 1 dB) and
            the loudness. */
        juce::String composeBrief (const LoadedReference&);
        /** The reference as the brief names it: the path with the home folder as "~", or the name. */
        juce::String pathForBrief (const LoadedReference&);

        /** The frequency range of a reference band by its name; false for a name outside the table. */
        bool bandRange (const juce::String& band, double& lo, double& hi);

        /** The reference's file when its path is absolute, else none. */
        juce::File file (const LoadedReference&);

        /** What the edit stores of the reference (the stored view's path, absolute) becomes the
            reference the errand loads and is owed to be loaded again; an edit that stores none
            owes none. */
        void readStored (Session&, const juce::String& storedPath);

        /** The session's reference is being loaded (its door, the browser, an owed one): it
            shows analysing, and the host's door shows it (SessionHost::referenceDoor). */
        void showLoading (Session&);
        /** The brain's match arrived: the session's reference takes it and the host shows it
            with the status bar's words (SessionHost::referenceMatched). */
        void showMatch (Session&, const juce::var& match, const juce::String& statusBarLine);

        /** What plays of the reference in place of the mix: whether it plays, its gain and
            starting place, and whether the mix's loudness was measured when it loaded. */
        ReferenceListen listenState (Session&);
        /** Why listening cannot start now (no reference matched, the host has no player, the
            file gone, written with "~"); empty when it can. */
        juce::String listenRefusal (Session&);
        /** Listening on (the song stops, the reference plays level-matched from the song's
            place: daw/core/ReferencePlay.h) or off (the song plays on from its place when it
            played). */
        void setListen (Session&, bool on);
        /** While listening, it ends quietly (the playhead untouched) when the song plays again
            or the host's player no longer plays the reference (SessionHost::referencePlays).
            True when it ended. */
        bool watchListen (Session&);
    }
}
