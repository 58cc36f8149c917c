#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tracktion::engine
{

/** One render of a comp into its own audio file, on a thread of its own (never the audio or
    the message thread). Everything it needs is read from the clip beforehand: for every
    section the file of its take and the section's end (seconds from the clip's start),
    the clip's offset into its files and its length. The file is made as it plays: time u
    of the file is the clip's moment u - offset, taken from the take of the section there;
    before the clip's start the first section's take plays, so the comp lines up with its
    takes. Written through a temporary sibling and moved onto the destination only when
    whole, so the destination exists only once the render is done. */
class CompRender
{
public:
    struct Section
    {
        juce::File takeFile;
        double endSeconds = 0.0;
    };

    struct Plan
    {
        std::vector<Section> sections;
        double offsetSeconds = 0.0, clipSeconds = 0.0;
        juce::File destination;
    };

    /** Starts the render; `onDone` is called on the render's thread when it has ended (with
        whether the file was written). */
    CompRender (Plan, std::function<void (bool written)> onDone);
    /** Stops a render that still runs and waits for its thread. */
    ~CompRender();

    /** 0..1 while running; 1 once the file is written. */
    float getProgress() const noexcept          { return progress.load(); }
    bool isRunning() const noexcept             { return running.load(); }
    const juce::File& getDestination() const    { return plan.destination; }

    /** Renders a plan on the calling thread; false when a take could not be read or the file
        not written. Progress (0..1) goes to `progressOut` when given. */
    static bool renderNow (const Plan&, std::atomic<float>* progressOut, const std::atomic<bool>* shouldStop);

private:
    Plan plan;
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> running { true }, stop { false };
    std::thread thread;
};

} // namespace tracktion::engine
