// QTestGain: a gain with a reported latency, an optional sidechain, a discrete parameter,
// three factory programs and a free text in its state. The tests host it to check what
// the engine does with a hosted effect; every value it applies is exact.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace qtestgain
{
// Bounds three things that have to agree: the range of the latency parameter, the clamp in
// applyLatency and the length of the delay ring.
constexpr int maxLatency = 4096;

struct Program
{
    const char* name;
    float gainDb;
};

// "Half" is exactly half the amplitude; "Mute" is the bottom of the range.
constexpr Program programs[] = { { "Unity", 0.0f }, { "Half", -6.0206f }, { "Mute", -60.0f } };

/** An editor of its own, 150 × 100: a fixed picture of coloured bands that no blank
    check takes for one colour. */
class Editor final : public juce::AudioProcessorEditor
{
public:
    explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)   { setSize (150, 100); }

    void paint (juce::Graphics& g) override
    {
        const juce::Colour bands[] = { juce::Colour (0xff2040c0), juce::Colour (0xffe0c020), juce::Colour (0xff20a060),
                                       juce::Colour (0xffc03030), juce::Colour (0xfff0f0f0) };
        // One pixel more than a fifth, so that rounding down leaves no uncovered strip: at 150
        // wide each band is 31 and the five reach 155, past the right edge.
        const int width = getWidth() / 5 + 1;
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (bands[i]);
            g.fillRect (i * width, 0, width, getHeight());
        }
        g.setColour (juce::Colours::black);
        g.fillRect (0, getHeight() / 2 - 6, getWidth(), 12);
    }
};

class Processor final : public juce::AudioProcessor,
                        private juce::AudioProcessorValueTreeState::Listener
{
public:
    // The order of the buses matters: the main input is input bus 0 and the sidechain input bus 1,
    // and the code below addresses them by those indices. The sidechain starts disabled.
    Processor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                    .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
          params (*this, nullptr, "QTestGain", makeLayout())
    {
        // These pointers refer to atomics that params owns, so they stay valid as long as it does,
        // and processBlock reads them without a lookup by ID.
        gain = params.getRawParameterValue ("gain");
        latency = params.getRawParameterValue ("latency");
        keyMix = params.getRawParameterValue ("keymix");
        // Registered after the latency pointer is set, since a change notification runs
        // applyLatency, which dereferences it.
        params.addParameterListener ("latency", this);
        params.state.setProperty ("text", juce::String(), nullptr);
    }

    ~Processor() override { params.removeParameterListener ("latency", this); }

    // Static because it runs in the initialiser list, while the object is still under
    // construction.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;
        // Values show with two decimals, so the gain of "Half", -6.0206, reads "-6.02".
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID ("gain", 1), "Gain", NormalisableRange<float> (-60.0f, 12.0f), 0.0f,
                                                           AudioParameterFloatAttributes().withLabel ("dB")
                                                               .withStringFromValueFunction ([] (float v, int) { return String (v, 2); })));
        layout.add (std::make_unique<AudioParameterInt> (ParameterID ("latency", 1), "Latency", 0, maxLatency, 0,
                                                         AudioParameterIntAttributes().withLabel ("samples")));
        layout.add (std::make_unique<AudioParameterFloat> (ParameterID ("keymix", 1), "Key mix", NormalisableRange<float> (0.0f, 1.0f), 0.0f));
        layout.add (std::make_unique<AudioParameterChoice> (ParameterID ("mode", 1), "Mode", StringArray { "Clean", "Warm", "Bright", "Dark" }, 0));
        return layout;
    }

    //==============================================================================
    const juce::String getName() const override             { return "QTestGain"; }
    bool acceptsMidi() const override                       { return false; }
    bool producesMidi() const override                      { return false; }
    double getTailLengthSeconds() const override            { return 0.0; }
    bool hasEditor() const override                         { return true; }
    juce::AudioProcessorEditor* createEditor() override     { return new Editor (*this); }

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        auto stereo = juce::AudioChannelSet::stereo();
        if (layout.getMainInputChannelSet() != stereo || layout.getMainOutputChannelSet() != stereo)
            return false;
        // A layout without a second input bus counts as one with the sidechain disabled; a mono
        // sidechain is refused.
        auto side = layout.inputBuses.size() > 1 ? layout.inputBuses[1] : juce::AudioChannelSet::disabled();
        return side.isDisabled() || side == stereo;
    }

    //==============================================================================
    int getNumPrograms() override                           { return (int) std::size (programs); }
    int getCurrentProgram() override                        { return currentProgram; }
    const juce::String getProgramName (int i) override      { return juce::isPositiveAndBelow (i, getNumPrograms()) ? programs[i].name : ""; }
    void changeProgramName (int, const juce::String&) override {}

    // A program sets the gain alone; the other parameters keep their values. An index out of range
    // changes nothing.
    void setCurrentProgram (int i) override
    {
        if (! juce::isPositiveAndBelow (i, getNumPrograms()))
            return;
        currentProgram = i;
        auto* p = params.getParameter ("gain");
        // The parameter takes a normalised value: over the range -60 to 12, -6.0206 dB becomes
        // 53.9794 / 72, about 0.75.
        p->setValueNotifyingHost (p->convertTo0to1 (programs[i].gainDb));
    }

    //==============================================================================
    void prepareToPlay (double, int) override
    {
        // One sample longer than the longest delay: at 4096 the read position is the one just
        // ahead of the write position, which still holds the oldest sample. With a ring of 4096
        // the two would coincide and the delay would vanish.
        delay.setSize (2, maxLatency + 1);
        delay.clear();
        writePos = 0;
        applyLatency();
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        auto main = getBusBuffer (buffer, true, 0);
        // A view into the buffer's first channels, which also carry the main input, so working on
        // it in place is what passes the input through.
        auto out = getBusBuffer (buffer, false, 0);
        // The floor of -1000 dB lies far below the parameter's range, so the lowest setting, -60
        // dB, gives a factor of 0.001 and not zero.
        auto g = juce::Decibels::decibelsToGain (gain->load(), -1000.0f);
        auto mix = keyMix->load();

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.applyGain (ch, 0, out.getNumSamples(), g);

        // Added after the gain, so the key is scaled by its mix alone, and before the delay, so
        // both are delayed alike. A main sample of 0.5 at "Half" with a key sample of 0.2 at mix
        // 0.5 gives 0.25 + 0.1 = 0.35.
        if (getBusCount (true) > 1 && getBus (true, 1)->isEnabled() && mix > 0.0f)
        {
            auto side = getBusBuffer (buffer, true, 1);
            for (int ch = 0; ch < juce::jmin (side.getNumChannels(), out.getNumChannels()); ++ch)
                out.addFrom (ch, 0, side, ch, 0, out.getNumSamples(), mix);
        }

        juce::ignoreUnused (main);
        applyDelay (out);
    }

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& dest) override
    {
        auto copy = params.copyState();
        // The program goes into the copy, so saving leaves the live state tree as it was.
        copy.setProperty ("program", currentProgram, nullptr);
        if (auto xml = copy.createXml())
            copyXmlToBinary (*xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        // Data that does not parse, or whose root tag is not that of this state, leaves everything
        // unchanged.
        if (auto xml = getXmlFromBinary (data, size))
            if (xml->hasTagName (params.state.getType()))
            {
                auto tree = juce::ValueTree::fromXml (*xml);
                // Assigned directly, because setCurrentProgram would also move the gain to the
                // program's value. A state without the property selects program 0.
                currentProgram = tree.getProperty ("program", 0);
                params.replaceState (tree);
            }
    }

private:
    juce::AudioProcessorValueTreeState params;
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* latency = nullptr;
    std::atomic<float>* keyMix = nullptr;
    // Atomic because applyLatency may store it on one thread while applyDelay reads it on the
    // audio thread.
    std::atomic<int> delaySamples { 0 };
    juce::AudioBuffer<float> delay;
    int writePos = 0;
    int currentProgram = 0;

    void parameterChanged (const juce::String&, float) override    { applyLatency(); }

    void applyLatency()
    {
        auto n = juce::jlimit (0, maxLatency, juce::roundToInt (latency->load()));
        // The exchange must stay the first operand: it stores the new delay as it compares, and
        // behind the other test it could be skipped. A repeated call with the same value, say 512
        // twice, reports to the host once.
        if (delaySamples.exchange (n) != n || getLatencySamples() != n)
            setLatencySamples (n);
    }

    /** Delays the output by the reported latency through a ring of maxLatency + 1 samples. */
    void applyDelay (juce::AudioBuffer<float>& out)
    {
        // Read once, so a whole block uses one delay even if the parameter moves meanwhile.
        auto n = delaySamples.load();
        auto size = delay.getNumSamples();
        // The ring is empty until prepareToPlay has run; the modulo below needs a size above zero.
        if (size == 0)
            return;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            // Adding the size keeps the dividend from going negative: at write position 3 with a
            // delay of 10, (3 - 10 + 4097) % 4097 is 4090.
            auto readPos = (writePos - n + size) % size;
            for (int ch = 0; ch < juce::jmin (2, out.getNumChannels()); ++ch)
            {
                // Written before the read, so that a delay of 0 gets back the sample just stored.
                delay.setSample (ch, writePos, out.getSample (ch, i));
                out.setSample (ch, i, delay.getSample (ch, readPos));
            }
            writePos = (writePos + 1) % size;
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
}

// JUCE's plug-in wrapper calls this by name, so it stands outside the namespace; the caller owns
// the new processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qtestgain::Processor();
}
