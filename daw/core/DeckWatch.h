#pragma once

namespace dawcore
{
    class Session;

    /** What the timer of whatever shows the session watches of the launcher deck while it
        plays (daw/core/DeckWatch.cpp): the recalled snapshot's follow action, and the files
        the pads play, which become the channels' sources for the brain. Message thread. */
    namespace deckwatch
    {
        /** Fires the armed follow action (Session::deckFollow) once the next launch beat
            reaches its bars after the start: "stop" runs transport.stop_clips, another action
            recalls the snapshot it leads to (launcher.snapshot_recall), each through
            Session::run. The follow disarms when it fires, when playback stops after it began,
            when no pad plays a quarter beat after its start, or when its snapshot no longer has
            a follow. Nothing while `held` (an export or a render has the edit). */
        void watchFollow (Session&, bool held);

        /** Notes the file each plain channel's playing pad plays (DeckPlay::playedSources). */
        void samplePlayedSources (Session&);

        /** Each channel whose noted file is not yet its source for the brain, that has no clip
            of its own and whose file still exists takes the file as its source (the host
            registered with the brain, stems::registerPlayedFile); the notes are spent. */
        void syncPlayedSources (Session&);

        /** Each deck channel with no clip of its own whose live pad plays a file that is not
            yet its source for the brain takes that file as its source (stems::registerPlayedFile). */
        void syncLiveSources (Session&);
    }
}
