#include "ClipProxyManager.h"

#include "ClipEffectRenderer.h"
#include "../graph/AudioClipPlayer.h"
#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/clips/AudioClipBase.h"
#include "../model/clips/ClipIdentifiers.h"
#include "../model/tempo/PitchSequence.h"
#include "../model/tempo/TempoSequence.h"

namespace tracktion::engine
{

bool clipPlaysFromProxy (const AudioClipBase& clip)
{
    // A clip keeps and plays the effects it holds, also after it was reversed or warped.
    if (clip.getClipEffectsState().getNumChildren() > 0)
        return true;

    return clip.usesProxy()
            && clip.edit.engine.getEngineBehaviour().getClipDefaults().useProxyFile
            && TimeStretcher::modeForStoredNumber (clip.getTimeStretchMode()) != TimeStretcher::disabled
            && clipNeedsStretch (clip);
}

juce::int64 proxyKeyFor (const AudioClipBase& clip)
{
    // Gain and fades are applied as the proxy plays; everything else may change its audio.
    auto v = clip.state.createCopy();
    for (auto* id : { &IDs::gain, &IDs::fadeIn, &IDs::fadeOut, &IDs::fadeInType, &IDs::fadeOutType })
        v.removeProperty (*id, nullptr);

    auto source = clip.getOriginalFile();
    juce::String text;
    text << v.toXmlString (juce::XmlElement::TextFormat().singleLine())
         << "|" << clip.getDirtyCount()
         << "|" << source.getFullPathName() << "|" << source.getSize()
         << "|" << source.getLastModificationTime().toMilliseconds()
         << "|" << clip.edit.tempoSequence.state.toXmlString (juce::XmlElement::TextFormat().singleLine());

    if (clip.autoPitch.get())
        text << "|" << clip.edit.pitchSequence.state.toXmlString (juce::XmlElement::TextFormat().singleLine());

    return text.hashCode64();
}

//==============================================================================
/** One proxy render: everything read from the clip on the message thread, the audio made
    on the manager's thread. */
struct ClipProxyManager::Job : public juce::ThreadPoolJob
{
    /** Counts the job alive until the last of its members is gone (the pool deletes it on
        its own thread, after it has let go of it). */
    struct Alive
    {
        explicit Alive (std::atomic<int>& c) : count (c)    { ++count; }
        ~Alive()                                            { --count; }
        std::atomic<int>& count;
    };

    Job (ClipProxyManager& m, AudioClipBase& clip, int gen, juce::File destination)
        : juce::ThreadPoolJob ("proxy"), alive (m.liveJobs), manager (m), count (clip.edit.engine.getBackgroundJobs()),
          id (clip.itemID), generation (gen), dest (std::move (destination)), factory (m.streamFactory),
          effects (clip)
    {
        auto source = AudioFile (clip.getOriginalFile());
        rate = source.getSampleRate() > 0.0 ? source.getSampleRate() : 48000.0;
        ok = player.prepare (clip, clip.edit.engine.getAudioFileCache(), rate, AudioClipPlayer::Use::proxyRender);
    }

    // A job superseded before it ran is deleted without running: it reports from here.
    ~Job() override
    {
        manager.finished (id, generation, written);
    }

    JobStatus runJob() override
    {
        if (ok && ! shouldExit())
        {
            constexpr int block = 4096;
            auto start = player.getStartSample();
            auto length = (int) std::min<juce::int64> (player.getEndSample() - start, std::numeric_limits<int>::max() / 2);
            juce::AudioBuffer<float> audio (2, std::max (1, length)), chunk (2, block);
            audio.clear();

            for (int pos = 0; pos < length && ! shouldExit(); pos += block)
            {
                auto n = std::min (block, length - pos);
                chunk.clear();
                player.renderAdding (start + pos, n, chunk);
                for (int ch = 0; ch < 2; ++ch)
                    audio.copyFrom (ch, pos, chunk, ch, 0, n);
            }

            if (! shouldExit())
            {
                effects.apply (audio, rate);
                if (writeProxy (audio, rate, dest, factory))
                    written = dest;
            }
        }

        return jobHasFinished;
    }

    Alive alive;
    ClipProxyManager& manager;
    BackgroundJobManager::ScopedJob count;      // counted from the request to the end
    const EditItemID id;
    const int generation;
    const juce::File dest;
    const StreamFactory factory;
    juce::File written;
    AudioClipPlayer player;
    ClipEffectRenderer effects;
    double rate = 48000.0;
    bool ok = false;
};

//==============================================================================
ClipProxyManager::ClipProxyManager (Edit& e) : edit (e) {}

ClipProxyManager::~ClipProxyManager()
{
    if (pool != nullptr)
        pool->removeAllJobs (true, -1);

    // A finished job may still be being deleted on the pool's thread.
    while (liveJobs.load() > 0)
        juce::Thread::sleep (1);
}

void ClipProxyManager::requestRender (AudioClipBase& clip)
{
    if (! clipPlaysFromProxy (clip))
        return;

    const auto key = proxyKeyFor (clip);
    int generation = 0;
    {
        const juce::ScopedLock sl (lock);

        // Asked for already with this state: it runs, is finished, or could not be written.
        if (auto l = latest.find (clip.itemID); l != latest.end() && l->second.key == key)
            return;

        generation = nextGeneration++;
        latest[clip.itemID] = { generation, key };
        ++pending[clip.itemID];

        // A thread of its own only once an edit has a proxy to render: stopping a thread
        // takes milliseconds, which every edit would pay when it goes.
        if (pool == nullptr)
            pool = std::make_unique<juce::ThreadPool> (1);
    }

    ++rendersStarted;

    // A render of the same clip that waits or runs is superseded: stop it early.
    for (int i = pool->getNumJobs(); --i >= 0;)
        if (auto* j = dynamic_cast<Job*> (pool->getJob (i)); j != nullptr && j->id == clip.itemID)
            j->signalJobShouldExit();

    auto dest = edit.getTempDirectory (true).getChildFile ("proxy_" + clip.itemID.toString() + "_" + juce::String (generation) + ".wav");
    pool->addJob (new Job (*this, clip, generation, dest), true);
}

void ClipProxyManager::finished (EditItemID id, int generation, const juce::File& file)
{
    bool announce = false;
    juce::File stale;
    {
        const juce::ScopedLock sl (lock);
        if (--pending[id] <= 0)
            pending.erase (id);

        // Only the newest render asked for counts; an older one that finished late is dropped.
        if (generation == latest[id].generation && file.existsAsFile())
        {
            stale = results[id].file;
            results[id] = { file, generation };
            announce = true;
        }
        else
        {
            stale = file;
        }
    }

    if (stale != juce::File() && stale != file)
        stale.deleteFile();
    else if (! announce && file.existsAsFile())
        file.deleteFile();

    if (announce)
        juce::MessageManager::callAsync ([weak = juce::WeakReference<ClipProxyManager> (this)]
        {
            if (weak != nullptr)
                weak->edit.restartPlayback();
        });
}

juce::File ClipProxyManager::getProxyFor (const AudioClipBase& clip) const
{
    const auto key = proxyKeyFor (clip);
    const juce::ScopedLock sl (lock);
    auto r = results.find (clip.itemID);
    auto l = latest.find (clip.itemID);

    if (r == results.end() || l == latest.end() || r->second.generation != l->second.generation || l->second.key != key)
        return {};

    return r->second.file;
}

bool ClipProxyManager::isRendering (const AudioClipBase& clip) const
{
    const juce::ScopedLock sl (lock);
    return pending.count (clip.itemID) > 0;
}

void ClipProxyManager::waitForRender (const AudioClipBase& clip)
{
    while (isRendering (clip))
        juce::Thread::sleep (2);
}

//==============================================================================
bool ClipProxyManager::writeProxy (const juce::AudioBuffer<float>& audio, double rate, const juce::File& dest,
                                   const StreamFactory& factory)
{
    auto temp = dest.getSiblingFile (dest.getFileNameWithoutExtension() + ".partial" + dest.getFileExtension());
    bool ok = false;

    {
        auto stream = factory != nullptr ? factory (temp) : std::unique_ptr<juce::OutputStream> (temp.createOutputStream());

        if (stream != nullptr)
        {
            juce::WavAudioFormat wav;
            // 32-bit float: the proxy keeps the rendered samples exactly.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), 32, {}, 0));

            if (writer != nullptr)
            {
                stream.release();
                ok = writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) && writer->flush();
            }
        }
    }

    ok = ok && temp.getSize() > 0 && temp.moveFileTo (dest);

    if (! ok)
    {
        temp.deleteFile();
        dest.deleteFile();
    }

    return ok;
}

} // namespace tracktion::engine
