#pragma once

#include "../model/EditItemID.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <map>
#include <memory>

namespace tracktion::engine
{
class AudioClipBase;
class Edit;

/** Whether a clip plays from a proxy file: it has clip effects (an effect list holding at
    least one effect), or it is stretched (it needs a stretcher and its mode is one) while
    its proxy use is on and the engine's clip defaults allow proxy files. Such a clip's
    proxy holds what it plays over its length, effects applied (reversed, stretched and
    looped already), before its gain and fades. A stretched clip whose proxy use is off
    plays its source, stretched in real time. */
bool clipPlaysFromProxy (const AudioClipBase&);

/** What a clip's proxy is made from, as one number: the clip's state apart from its gain
    and fades, the times it was marked dirty, its source file's identity and date, and the
    tempo and key it follows. A proxy is current while this is unchanged. */
juce::int64 proxyKeyFor (const AudioClipBase&);

/** Renders the proxy files of an edit's clips in the background, one at a time, into the
    edit's temporary folder, and answers the finished ones.

    A render is asked for on the message thread (the clip marked dirty or told its source
    changed, or the graph finding no current proxy); the clip's state is read there and the
    audio is made on the manager's own thread, counted by the engine's background jobs while
    it runs. Each render is made for the clip's proxy key: asking again while the key is
    unchanged (a graph rebuilt, playback restarted) keeps the render that runs and the proxy
    that is finished. A render asked for with a new key supersedes an older one of the same
    clip that waits or runs: the older result is dropped. A proxy that cannot be written
    leaves no file, and the clip plays its source; it is not tried again until the key
    changes. The finished proxy is announced to the message thread with
    `juce::MessageManager::callAsync` through a weak reference, which restarts playback so
    that the graph picks it up. */
class ClipProxyManager
{
public:
    explicit ClipProxyManager (Edit&);
    /** Waits for the running render (a superseded one stops early). */
    ~ClipProxyManager();

    /** Starts a render of the clip's proxy when it plays from one and no render for its
        current key was asked for yet; nothing otherwise. */
    void requestRender (AudioClipBase&);

    /** The finished proxy of the clip's current state; none while it has none. */
    juce::File getProxyFor (const AudioClipBase&) const;

    /** Whether a render of the clip waits or runs. */
    bool isRendering (const AudioClipBase&) const;

    /** Blocks until no render of the clip waits or runs (offline renders wait for proxies). */
    void waitForRender (const AudioClipBase&);

    /** How many renders have been started since the manager was made. */
    int getNumRendersStarted() const noexcept       { return rendersStarted.load(); }

    /** Writes a proxy: audio to a temporary sibling of dest through a stream the factory
        makes, then moved onto dest. False (and no file at dest or beside it) when any
        step fails. */
    using StreamFactory = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;
    static bool writeProxy (const juce::AudioBuffer<float>&, double sampleRate, const juce::File& dest, const StreamFactory&);

    /** The streams proxies are written through; tests put one here that refuses writes. */
    StreamFactory streamFactory;

private:
    struct Job;
    struct Result
    {
        juce::File file;
        int generation = -1;
    };

    struct Request
    {
        int generation = -1;
        juce::int64 key = 0;
    };

    Edit& edit;
    std::unique_ptr<juce::ThreadPool> pool;         // made with the first render: most edits need none
    mutable juce::CriticalSection lock;
    std::map<EditItemID, Result> results;           // finished proxies, by clip
    std::map<EditItemID, int> pending;              // renders waiting or running, by clip
    std::map<EditItemID, Request> latest;           // the newest render asked for, by clip
    int nextGeneration = 1;
    std::atomic<int> liveJobs { 0 }, rendersStarted { 0 };

    void finished (EditItemID, int generation, const juce::File&);
    JUCE_DECLARE_WEAK_REFERENCEABLE (ClipProxyManager)
};

} // namespace tracktion::engine
