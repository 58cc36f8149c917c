#pragma once

#include "../playback/SharedRecord.h"

#include <algorithm>

namespace tracktion::engine
{

/** Where playback of one edit is, for stamping what arrives between the audio device's
    blocks with edit time: the playback context writes it at the end of every block that
    played, the MIDI threads read it. Lock-free both ways. */
class RecordingClock
{
public:
    struct Now
    {
        bool running = false;
        /** The edit time the next block starts at (where playback stands while it does not
            run), the system time (seconds of
            juce::Time::getMillisecondCounterHiRes) when it was written, and a block's length. */
        double editSeconds = 0, wallSeconds = 0, blockSeconds = 0;
    };

    void write (const Now& n) noexcept                  { now.write (n); }
    bool isRunning() const noexcept                     { return now.read().running; }

    /** The edit time of a message: where the next block starts, plus the time the message's
        own stamp (system seconds; 0 when it has none) lies after the block was written, at
        most one block. Answers false while playback stands. */
    bool stamp (double messageWallSeconds, double& editSeconds) const noexcept
    {
        auto n = now.read();
        if (! n.running)
            return false;
        editSeconds = n.editSeconds + std::clamp (messageWallSeconds - n.wallSeconds, 0.0, n.blockSeconds);
        return true;
    }

    /** The edit time of a message whether or not playback moves: while it stands, the position
        it stands at. False before the clock was first written. */
    bool heardAt (double messageWallSeconds, double& editSeconds) const noexcept
    {
        auto n = now.read();
        if (n.wallSeconds <= 0)
            return false;
        editSeconds = n.running ? n.editSeconds + std::clamp (messageWallSeconds - n.wallSeconds, 0.0, n.blockSeconds)
                                : n.editSeconds;
        return true;
    }

private:
    SharedRecord<Now> now;
};

} // namespace tracktion::engine
