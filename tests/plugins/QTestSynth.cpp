// QTestSynth: one sine voice per held note (A4 = 440 Hz, equal temperament), starting on the
// note-on's own sample, with no envelope, so a test can find the start and the pitch of a
// note in the rendered samples. It has 40 parameters named in word groups and no programs
// of its own. With QTEST_SYNTH_WIDE set to a count above 41 when it loads, it has that many:
// a second "Filter Cutoff" (as parameter 41) and then "Macro 1", "Macro 2"... follow the forty.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <cstdlib>

namespace qtestsynth
{
// The limit of notes sounding at once; handle drops a note-on that finds no free voice.
constexpr int numVoices = 32;

class Processor final : public juce::AudioProcessor
{
public:
    Processor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          params (*this, nullptr, "QTestSynth", makeLayout())
    {
        // The ID is the one makeLayout derives from "Osc 1 Level"; renaming that parameter would
        // break this lookup.
        level = params.getRawParameterValue ("osc1level");
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;

        // The ID is the name without spaces in lower case: "Osc 1 Level" becomes "osc1level".
        // Names passed here must therefore differ by more than spaces and case.
        auto add = [&layout] (const String& group, const String& word, float def)
        {
            auto name = group + " " + word;
            auto id = name.removeCharacters (" ").toLowerCase();
            layout.add (std::make_unique<AudioParameterFloat> (ParameterID (id, 1), name, NormalisableRange<float> (0.0f, 1.0f), def));
        };

        // Twenty parameters come from here, four from the filter and sixteen from the envelopes,
        // in that order. Osc 1 Level, the one render reads, defaults to 1 and the rest to 0.5.
        for (int osc = 1; osc <= 4; ++osc)
            for (auto* word : { "Level", "Tune", "Fine", "Shape", "Pan" })
                add ("Osc " + String (osc), word, juce::String (word) == "Level" && osc == 1 ? 1.0f : 0.5f);

        for (auto* word : { "Cutoff", "Resonance", "Drive", "Mix" })
            add ("Filter", word, 0.5f);

        for (int env = 1; env <= 4; ++env)
            for (auto* word : { "Attack", "Decay", "Sustain", "Release" })
                add ("Env " + String (env), word, 0.5f);

        // Read each time a processor is constructed. Text that is not a number counts as 0 and,
        // like 41 itself, leaves the forty.
        if (const auto* wide = std::getenv ("QTEST_SYNTH_WIDE"); wide != nullptr && std::atoi (wide) > 41)
        {
            // Added without the helper, which would derive "filtercutoff" a second time; parameter
            // IDs have to be unique, while names may repeat.
            layout.add (std::make_unique<AudioParameterFloat> (ParameterID ("filtercutoff2", 1), "Filter Cutoff",
                                                               NormalisableRange<float> (0.0f, 1.0f), 0.25f));

            // The 41 are the forty and the second cutoff: a count of 43 gives two macros.
            for (int macro = 1; macro <= std::atoi (wide) - 41; ++macro)
                add ("Macro", String (macro), 0.0f);
        }

        return layout;
    }

    //==============================================================================
    const juce::String getName() const override             { return "QTestSynth"; }
    bool acceptsMidi() const override                       { return true; }
    bool producesMidi() const override                      { return false; }
    double getTailLengthSeconds() const override            { return 0.0; }
    // No editor of its own: hosts show their generic one.
    bool hasEditor() const override                         { return false; }
    juce::AudioProcessorEditor* createEditor() override     { return nullptr; }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.inputBuses.isEmpty() && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    int getNumPrograms() override                           { return 1; }
    int getCurrentProgram() override                        { return 0; }
    void setCurrentProgram (int) override                   {}
    const juce::String getProgramName (int) override        { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    //==============================================================================
    void prepareToPlay (double rate, int) override
    {
        // Note-ons turn pitch into a phase step with this rate, so voices begun at an earlier rate
        // would be off pitch; they are all reset here.
        sampleRate = rate;
        for (auto& v : voices)
            v = {};
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // render adds to the buffer, so it has to start from silence.
        buffer.clear();
        int pos = 0;

        for (const auto meta : midi)
        {
            // Each event splits the block: with 512 samples and a note-on at 100, the samples 0 to
            // 99 are rendered first, then the voice starts, then 100 to 511 follow. The clamp
            // keeps a position outside the block from making render write past its end.
            auto at = juce::jlimit (0, buffer.getNumSamples(), meta.samplePosition);
            render (buffer, pos, at);
            pos = at;
            handle (meta.getMessage());
        }

        render (buffer, pos, buffer.getNumSamples());
    }

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& dest) override
    {
        if (auto xml = params.copyState().createXml())
            copyXmlToBinary (*xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto xml = getXmlFromBinary (data, size))
            if (xml->hasTagName (params.state.getType()))
                params.replaceState (juce::ValueTree::fromXml (*xml));
    }

private:
    struct Voice
    {
        // -1 marks a free voice; the other fields count only while a note is held.
        int note = -1;
        float amplitude = 0.0f;
        // Phase in radians, and the radians it advances per sample.
        double phase = 0.0, increment = 0.0;
    };

    juce::AudioProcessorValueTreeState params;
    std::atomic<float>* level = nullptr;
    std::array<Voice, numVoices> voices {};
    double sampleRate = 44100.0;

    void handle (const juce::MidiMessage& m)
    {
        // JUCE takes a note-on of velocity 0 for a note-off, so it lands in the branch below.
        if (m.isNoteOn())
        {
            // The first free voice takes the note, even when the same note already sounds on
            // another.
            for (auto& v : voices)
                if (v.note < 0)
                {
                    // Note 69 gives 440 Hz and note 81, an octave up, 880 Hz.
                    auto hz = 440.0 * std::pow (2.0, (m.getNoteNumber() - 69) / 12.0);
                    // Full velocity gives an amplitude of 0.5. Phase 0 makes the note's first
                    // sample exactly zero, and at 44100 Hz note 69 advances by about 0.0627 per
                    // sample.
                    v = { m.getNoteNumber(), m.getFloatVelocity() * 0.5f, 0.0, juce::MathConstants<double>::twoPi * hz / sampleRate };
                    return;
                }
        }
        else if (m.isNoteOff())
        {
            // One note-off frees one voice, so a note started twice needs two. The MIDI channel
            // plays no part in the match.
            for (auto& v : voices)
                if (v.note == m.getNoteNumber())
                {
                    v.note = -1;
                    return;
                }
        }
        else if (m.isAllNotesOff() || m.isAllSoundOff())
        {
            for (auto& v : voices)
                v.note = -1;
        }
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int end)
    {
        auto gain = level->load();

        for (auto& v : voices)
        {
            if (v.note < 0)
                continue;

            // An empty span renders nothing, which is what happens between events on the same
            // sample. The phase is kept in the voice, so a note runs on unbroken across spans and
            // blocks.
            for (int i = start; i < end; ++i)
            {
                auto s = (float) std::sin (v.phase) * v.amplitude * gain;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample (ch, i, s);
                // Advanced once per sample, outside the channel loop, so both channels carry the
                // same signal.
                v.phase += v.increment;
            }
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qtestsynth::Processor();
}
