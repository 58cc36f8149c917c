#pragma once

// An LV2 peer run in the benchmark's own process: for the comparisons whose peer must be set to
// controls other than its defaults (lv2bench runs every plug-in at its defaults only) or needs a
// host feature lv2bench does not offer (the options of ZamDynamicEQ).
#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace devicebench
{
    /** A control port set to a value other than its default, by its symbol. */
    struct Lv2Setting
    {
        std::string symbol;
        float value = 0.0f;
    };

    /** One instance of an installed LV2 plug-in with its ports connected: the first two audio
        inputs take the signal, any further ones the key (silence without one); control inputs
        hold their defaults except the settings. The host offers URID map and unmap, the options
        of block length and sample rate, and bounded block lengths. */
    class Lv2InProcess
    {
    public:
        Lv2InProcess (const std::string& uri, const std::vector<Lv2Setting>& settings, double rate, int maxBlock);
        ~Lv2InProcess();

        /** Why the plug-in cannot run (not installed, a required feature missing, a setting's
            symbol unknown); empty when it is ready. */
        const std::string& problem() const noexcept { return why; }

        /** Runs `samples` of `source` (cycled, from its start) through the plug-in in blocks of
            `block` on one core; `key` (cycled from the same place) feeds the further inputs. The
            first audio input takes channel `firstChannel` (a mono plug-in's instance per channel). */
        void run (std::int64_t samples, int block, const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>* key = nullptr,
                  int firstChannel = 0);

        /** The last block's output of the first two audio outputs. */
        const juce::AudioBuffer<float>& lastOutput() const noexcept { return outputs; }

        /** What the settings did: "symbol=value" for each, separated by spaces. */
        std::string describeSettings() const;

    private:
        struct State;
        std::unique_ptr<State> state;
        std::string why;
        juce::AudioBuffer<float> outputs;
    };

    /** The empty reason when the plug-in can run in process with these settings, else why not. */
    std::string lv2InProcessSkipReason (const std::string& uri, const std::vector<Lv2Setting>& settings);
}
