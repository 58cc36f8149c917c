#include "RecordingDiskWriter.h"
#include "AudioTakeRecorder.h"
#include "../model/EngineConstants.h"

#include <algorithm>

namespace tracktion::engine
{

RecordingDiskWriter::RecordingDiskWriter() : juce::Thread ("Quorvel recording writer")
{
    startThread (juce::Thread::Priority::high);
}

RecordingDiskWriter::~RecordingDiskWriter()
{
    stopThread (10000);
}

void RecordingDiskWriter::add (AudioTakeRecorder* r)
{
    const std::lock_guard<std::mutex> sl (lock);
    recorders.push_back (r);
}

void RecordingDiskWriter::remove (AudioTakeRecorder* r)
{
    const std::lock_guard<std::mutex> sl (lock);
    recorders.erase (std::remove (recorders.begin(), recorders.end(), r), recorders.end());
}

void RecordingDiskWriter::run()
{
    while (! threadShouldExit())
    {
        bool wrote = false;

        if (! held.load())
        {
            const std::lock_guard<std::mutex> sl (lock);
            for (auto* r : recorders)
                wrote = r->drain() || wrote;
        }

        // While the FIFOs fill faster than one round empties them, the next round follows
        // at once; the writer rests only when a round found nothing.
        if (! wrote)
            wait (constants::recordingWriterIntervalMs);
    }
}

} // namespace tracktion::engine
