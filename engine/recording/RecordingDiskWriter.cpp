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
        if (! held.load())
        {
            const std::lock_guard<std::mutex> sl (lock);
            for (auto* r : recorders)
                r->drain();
        }

        wait (constants::recordingWriterIntervalMs);
    }
}

} // namespace tracktion::engine
