#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** A project's session in front and behind another project's (every project opened since
        start keeps its session; only the one in front holds the audio device and may store
        the device set-up). What the session does as it goes behind and comes back; the
        session window adds what it shows (its keys, preferences, theme, browser and remote
        ports) around these. Message thread. */
    namespace foreground
    {
        /** Behind: the engine's settings are no longer this session's to store, the brain
            hears now what it is owed, the transport stops (keeping any take) and lets go of
            its playback context, and the engine's devices close. */
        void leave (Session&);

        /** In front again: the engine's settings are this session's to store again, the
            audio device opens (inputs only with `inputs`, else outputs only) with a new
            playback context unless a render (a freeze) holds the edit, and the MIDI devices
            and the engine settings another session stored are read again. Answers the open
            audio device's name, empty when none could be opened. */
        juce::String enter (Session&, bool inputs);

        /** What another session changed while this one was behind, taken in after `enter`:
            the plug-in quarantine read again (syncQuarantine) and the samplers' missing
            samples looked for again (a drive may have come back). */
        void takeUpChanges (Session&);

        /** The plug-in quarantine read again from the guard's file: a plug-in quarantined
            meanwhile is switched off in the edit and one trusted again plays again, neither of
            them a step of the edit's history; when anything changed the plug-in pedal and the
            rack nodes follow and the brain's snapshot is owed (SessionHost::snapshotOwed).
            Answers whether anything changed. */
        bool syncQuarantine (Session&);

        /** Behind: the remote ports go free for the session in front (the OSC listener and
            the remote MCP server stop; the tunnel stays). */
        void freeRemotes (Session&);

        /** In front again: the OSC remote listens as the stored settings say and the remote
            MCP server starts when it is wanted, each said on the host's status line ("… (in
            use) - it is off for now") when another program took its port meanwhile. */
        void takeRemotesBack (Session&);
    }
}
