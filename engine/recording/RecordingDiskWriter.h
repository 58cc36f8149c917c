#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tracktion::engine
{
class AudioTakeRecorder;

/** The thread that drains the recorders' FIFOs into their take files, so that the audio
    thread never waits for the disk. It looks every few milliseconds; the recorders are
    added and removed on the message thread (removing waits for the pass under way). */
class RecordingDiskWriter : private juce::Thread
{
public:
    RecordingDiskWriter();
    ~RecordingDiskWriter() override;

    void add (AudioTakeRecorder*);
    /** After this returns the writer does not touch the recorder again. */
    void remove (AudioTakeRecorder*);

    /** For tests of a slow disk: while held, the writer writes nothing and the FIFOs fill. */
    void setHeld (bool shouldHold) noexcept     { held = shouldHold; }
    bool isHeld() const noexcept                { return held.load(); }

private:
    std::mutex lock;
    std::vector<AudioTakeRecorder*> recorders;
    std::atomic<bool> held { false };

    void run() override;

    JUCE_DECLARE_NON_COPYABLE (RecordingDiskWriter)
};

} // namespace tracktion::engine
