// QTestCrash: an effect that misbehaves on request, so that the tests can watch the host
// survive or name it. "Fault" chooses: none (a pass-through); crash (a SIGSEGV inside
// processBlock); hang (sleeps "Sleep ms" in every block); map (memory-maps the file named
// in its state and reads every page of it in every block, so a truncated file raises
// SIGBUS inside plug-in code). With QTEST_CRASH_ON_LOAD set to "crash" or "hang" its
// constructor crashes or never returns, for scans that must lose their child; "cut" makes
// it write the start of a reply into the pipe of the scanner child it is loaded in, claiming
// far more bytes than follow, and end that process (a reply cut short). The variable may
// hold several comma-separated entries "fault@name": such an entry counts only for a copy
// of the plug-in whose own file lies in a bundle "name.vst3".
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace qtestcrash
{
enum Fault { none, crash, hang, map };

inline void crashHere()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

/** The file this plug-in's code was loaded from. */
inline juce::String ownFile()
{
    Dl_info info {};
    if (::dladdr (reinterpret_cast<void*> (&crashHere), &info) != 0 && info.dli_fname != nullptr)
        return juce::String (info.dli_fname);
    return {};
}

/** Writes a message header into the scanner child's pipe to its host that promises far
    more bytes than follow, then ends the process in the middle of that message. */
inline void cutReplyAndEnd()
{
    juce::MemoryBlock raw;
    juce::File ("/proc/self/cmdline").loadFileAsData (raw);
    for (size_t i = 0; i < raw.getSize(); ++i)
        if (raw[i] == 0)
            raw[i] = ' ';
    auto line = juce::String::fromUTF8 (static_cast<const char*> (raw.getData()), (int) raw.getSize());
    auto pipe = line.fromFirstOccurrenceOf ("--PluginScan:", false, false).upToFirstOccurrenceOf (" ", false, false).trim();
    if (pipe.isEmpty())
        return;

    // The child writes to the host through "<pipe>_in" (the host reads it).
    auto fd = ::open (("/tmp/" + pipe + "_in").toRawUTF8(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return;

    // One write, so that no ping of the child's own comes between the header and the text.
    const char start[] = "<FOUND file=\"";
    char message[8 + sizeof (start) - 1];
    const uint32_t header[2] = { 0x712baf04u, 100000u };
    std::memcpy (message, header, sizeof (header));
    std::memcpy (message + 8, start, sizeof (start) - 1);
    [[maybe_unused]] auto written = ::write (fd, message, sizeof (message));
    ::_exit (0);
}

inline void misbehaveOnLoadIfAsked()
{
    auto* what = std::getenv ("QTEST_CRASH_ON_LOAD");
    if (what == nullptr)
        return;

    for (auto entry : juce::StringArray::fromTokens (what, ",", ""))
    {
        auto fault = entry.upToFirstOccurrenceOf ("@", false, false).trim();
        auto bundle = entry.fromFirstOccurrenceOf ("@", false, false).trim();

        if (bundle.isNotEmpty() && ! ownFile().contains ("/" + bundle + ".vst3/"))
            continue;

        if (fault == "crash")
            crashHere();
        if (fault == "cut")
            cutReplyAndEnd();
        if (fault == "hang")
            for (;;)
                std::this_thread::sleep_for (std::chrono::seconds (1));
    }
}

/** A read-only mapping of a whole file, made off the audio thread. */
class Mapping
{
public:
    ~Mapping()  { unmap(); }

    void mapFile (const juce::String& path)
    {
        unmap();
        auto fd = ::open (path.toRawUTF8(), O_RDONLY);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat (fd, &st) == 0 && st.st_size > 0)
        {
            auto* p = ::mmap (nullptr, (size_t) st.st_size, PROT_READ, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED)
            {
                data = static_cast<const unsigned char*> (p);
                size = (size_t) st.st_size;
            }
        }
        ::close (fd);
    }

    /** Touches every page; a page past the file's present end raises SIGBUS. */
    unsigned readAll() const noexcept
    {
        unsigned sum = 0;
        auto page = (size_t) ::sysconf (_SC_PAGESIZE);
        for (size_t i = 0; i < size; i += page)
            sum += static_cast<const volatile unsigned char*> (data)[i];
        return sum;
    }

private:
    const unsigned char* data = nullptr;
    size_t size = 0;

    void unmap()
    {
        if (data != nullptr)
            ::munmap (const_cast<unsigned char*> (data), size);
        data = nullptr;
        size = 0;
    }
};

/** An editor that paints one flat colour: its picture is blank. */
class FlatEditor final : public juce::AudioProcessorEditor
{
public:
    explicit FlatEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p)   { setSize (240, 160); }
    void paint (juce::Graphics& g) override                 { g.fillAll (juce::Colour (0xff306090)); }
};

class Processor final : public juce::AudioProcessor
{
public:
    Processor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          params (*this, nullptr, "QTestCrash", makeLayout())
    {
        misbehaveOnLoadIfAsked();
        fault = params.getRawParameterValue ("fault");
        sleepMs = params.getRawParameterValue ("sleepms");
        params.state.setProperty ("mapFile", juce::String(), nullptr);
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<AudioParameterChoice> (ParameterID ("fault", 1), "Fault", StringArray { "none", "crash", "hang", "map" }, 0));
        layout.add (std::make_unique<AudioParameterInt> (ParameterID ("sleepms", 1), "Sleep ms", 0, 10000, 100));
        return layout;
    }

    const juce::String getName() const override             { return "QTestCrash"; }
    bool acceptsMidi() const override                       { return false; }
    bool producesMidi() const override                      { return false; }
    double getTailLengthSeconds() const override            { return 0.0; }
    bool hasEditor() const override                         { return true; }
    juce::AudioProcessorEditor* createEditor() override     { return new FlatEditor (*this); }
    int getNumPrograms() override                           { return 1; }
    int getCurrentProgram() override                        { return 0; }
    void setCurrentProgram (int) override                   {}
    const juce::String getProgramName (int) override        { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    void prepareToPlay (double, int) override
    {
        mapping.mapFile (params.state["mapFile"].toString());
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        switch ((int) fault->load())
        {
            case crash: crashHere(); break;
            case hang:  std::this_thread::sleep_for (std::chrono::milliseconds ((int) sleepMs->load())); break;
            case map:   lastSum = mapping.readAll(); break;
            default:    break;
        }
    }

    void getStateInformation (juce::MemoryBlock& dest) override
    {
        if (auto xml = params.copyState().createXml())
            copyXmlToBinary (*xml, dest);
    }

    void setStateInformation (const void* data, int size) override
    {
        if (auto xml = getXmlFromBinary (data, size))
            if (xml->hasTagName (params.state.getType()))
            {
                params.replaceState (juce::ValueTree::fromXml (*xml));
                mapping.mapFile (params.state["mapFile"].toString());
            }
    }

private:
    juce::AudioProcessorValueTreeState params;
    std::atomic<float>* fault = nullptr;
    std::atomic<float>* sleepMs = nullptr;
    Mapping mapping;
    volatile unsigned lastSum = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qtestcrash::Processor();
}
