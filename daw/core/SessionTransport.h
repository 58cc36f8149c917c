#pragma once

/** The places the transport commands remember between calls. Message thread. */
namespace dawcore
{
    /** Where play/pause returns to, where continue resumes, and where playback last stopped,
        in seconds of the edit. */
    struct TransportMarks
    {
        /** Where the last play from here started: a play/pause that pauses goes back to it. */
        double playStartS = 0.0;
        /** Where the last pause left the playhead: continue plays on from it. */
        double continueS = 0.0;
        /** Where playback last stopped by a pause or a stop. */
        double lastStopS = 0.0;
    };
}
