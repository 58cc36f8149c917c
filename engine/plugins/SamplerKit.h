#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tracktion::engine
{

/** What the sampler's voices play: every sound of the kit with its decoded audio and
    its settings worked out for playing. A kit never changes once it is handed to the audio
    thread; a change of the sampler's sounds makes a new one. */
struct SamplerKit
{
    struct Sound
    {
        /** The decoded file; null when the file is missing or unreadable (the sound is silent). */
        std::shared_ptr<const juce::AudioBuffer<float>> audio;
        /** The file's two sides (the same samples twice for a mono file). */
        const float* left = nullptr;
        const float* right = nullptr;
        double fileRate = 0.0;
        /** The excerpt played, in frames of the file: [startFrame, endFrame). */
        int startFrame = 0, endFrame = 0;
        int keyNote = 60, minNote = 0, maxNote = 127;
        /** The gain in dB and the pan as left and right factors. */
        float gainLeft = 1.0f, gainRight = 1.0f;
        float fineTuneSemitones = 0.0f;
        bool openEnded = false;
        int chokeGroup = 0;

        bool isPlayable() const noexcept        { return left != nullptr && endFrame > startFrame && fileRate > 0.0; }
        bool covers (int note) const noexcept   { return note >= minNote && note <= maxNote; }
        bool sameAs (const Sound&) const noexcept;
    };

    std::vector<Sound> sounds;
    /** Grows with every kit a sampler makes; the hand-over frees kits by it. */
    juce::int64 serial = 0;

    bool sameSoundsAs (const SamplerKit&) const noexcept;
};

/** Hands kits from the message thread to the audio thread without locks or waits. The
    message thread publishes each new kit and keeps every kit the audio thread may still be
    reading; the audio thread takes the newest kit at the start of a block and, at its end,
    says the oldest kit its sounding voices still play from. Kits older than that are freed
    on the message thread, so the audio thread never frees anything. */
class SamplerKitHandover
{
public:
    SamplerKitHandover();
    ~SamplerKitHandover();

    /** Message thread: makes the kit the newest and frees kits nobody reads any more. */
    void publish (std::unique_ptr<SamplerKit>);
    /** Message thread: the newest kit. */
    const SamplerKit& getLatest() const noexcept          { return *kits.back(); }
    /** Message thread: frees the kits older than the oldest the audio thread still reads.
        With audioIdle (no audio thread runs the sampler) every kit but the newest goes. */
    void collectGarbage (bool audioIdle);
    /** Message thread: the number of kits kept (the newest included). */
    size_t getNumKitsKept() const noexcept                { return kits.size(); }

    /** Audio thread: the newest kit, to play a block from. */
    const SamplerKit& acquire() const noexcept            { return *newest.load (std::memory_order_acquire); }
    /** Audio thread: after a block, the serial of the oldest kit still played from. */
    void release (juce::int64 oldestSerialInUse) noexcept { oldestInUse.store (oldestSerialInUse, std::memory_order_release); }

private:
    std::vector<std::unique_ptr<SamplerKit>> kits;
    std::atomic<SamplerKit*> newest { nullptr };
    std::atomic<juce::int64> oldestInUse { 0 };
    juce::int64 nextSerial = 1;

    JUCE_DECLARE_NON_COPYABLE (SamplerKitHandover)
};

} // namespace tracktion::engine
