#include "engine/devices/KeptJackDevices.h"

#include <atomic>
#include <memory>

namespace tracktion::engine
{
namespace kept_jack_detail
{
    // Counted for the whole process, since a released device has no owner left to ask.
    std::atomic<int> kept { 0 };

    /** The stand-in: everything goes to the framework's device; the callback is told of the
        stand-in, so what it compares or keeps is the device its manager holds. */
    class KeptDevice final : public juce::AudioIODevice,
                             private juce::AudioIODeviceCallback
    {
    public:
        // The base class is initialised before inner, so d still holds the device when its name
        // and type are read.
        explicit KeptDevice (std::unique_ptr<juce::AudioIODevice> d)
            : juce::AudioIODevice (d->getName(), d->getTypeName()), inner (std::move (d))
        {
        }

        ~KeptDevice() override
        {
            // Opened and closed by nobody here: its server went away and its client thread
            // may still call it (the second of its two shutdown calls). It is kept.
            if (openedHere && ! inner->isOpen())
            {
                // Gives up ownership without deleting, so the object stays valid for as long as
                // the process runs. A reset here would let the late shutdown call write into freed
                // memory.
                inner.release();
                kept.fetch_add (1, std::memory_order_relaxed);
                return;
            }

            // Done in the body because outer would be destroyed before inner: a stopped notice
            // sent during the close still finds a live pointer to read.
            inner->close();
            inner.reset();
        }

        juce::StringArray getOutputChannelNames() override         { return inner->getOutputChannelNames(); }
        juce::StringArray getInputChannelNames() override          { return inner->getInputChannelNames(); }
        juce::Array<double> getAvailableSampleRates() override     { return inner->getAvailableSampleRates(); }
        juce::Array<int> getAvailableBufferSizes() override        { return inner->getAvailableBufferSizes(); }
        int getDefaultBufferSize() override                        { return inner->getDefaultBufferSize(); }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int block) override
        {
            const auto error = inner->open (ins, outs, rate, block);
            // Taken from the device's state and not from the error text. After a failed open the
            // flag is false, so the destructor takes the normal path and frees the device.
            openedHere = inner->isOpen();
            return error;
        }

        void close() override
        {
            inner->close();
            // Marks the closed state as asked for. Open, close, destroy therefore frees the
            // device, while open, server gone, destroy finds the flag set with isOpen false and
            // keeps it.
            openedHere = false;
        }

        bool isOpen() override                                     { return inner->isOpen(); }

        void start (juce::AudioIODeviceCallback* c) override
        {
            if (c == nullptr)
            {
                // A null callback means stop, as there would be nothing to forward to.
                stop();
                return;
            }

            // The callback is swapped under the device's own start, which tells the old one
            // it stopped and the new one it starts.
            if (c != outer.load())
            {
                // Stopped while outer still holds the old callback, so the stopped notice goes to
                // that one. Storing c first would tell the new callback it had stopped before it
                // ever started.
                inner->stop();
                outer.store (c);
            }

            // The wrapped device only ever gets this object as its callback. outer has to be set
            // by now, since the about-to-start notice can arrive during this call.
            inner->start (this);
        }

        void stop() override
        {
            // The order matters: with outer cleared first, the callback would miss its
            // audioDeviceStopped.
            inner->stop();
            outer.store (nullptr);
        }

        bool isPlaying() override                                  { return inner->isPlaying(); }
        juce::String getLastError() override                       { return inner->getLastError(); }
        int getCurrentBufferSizeSamples() override                 { return inner->getCurrentBufferSizeSamples(); }
        double getCurrentSampleRate() override                     { return inner->getCurrentSampleRate(); }
        int getCurrentBitDepth() override                          { return inner->getCurrentBitDepth(); }
        juce::BigInteger getActiveOutputChannels() const override  { return inner->getActiveOutputChannels(); }
        juce::BigInteger getActiveInputChannels() const override   { return inner->getActiveInputChannels(); }
        int getOutputLatencyInSamples() override                   { return inner->getOutputLatencyInSamples(); }
        int getInputLatencyInSamples() override                    { return inner->getInputLatencyInSamples(); }
        bool hasControlPanel() const override                      { return inner->hasControlPanel(); }
        bool showControlPanel() override                           { return inner->showControlPanel(); }
        bool setAudioPreprocessingEnabled (bool on) override       { return inner->setAudioPreprocessingEnabled (on); }
        int getXRunCount() const noexcept override                 { return inner->getXRunCount(); }

        juce::AudioIODevice* getInner() const noexcept             { return inner.get(); }

    private:
        std::unique_ptr<juce::AudioIODevice> inner;
        std::atomic<juce::AudioIODeviceCallback*> outer { nullptr };
        bool openedHere = false;

        void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts, int n,
                                               const juce::AudioIODeviceCallbackContext& context) override
        {
            // Read once into c, so the test and the call use the same pointer.
            if (auto* c = outer.load (std::memory_order_acquire))
                c->audioDeviceIOCallbackWithContext (ins, numIns, outs, numOuts, n, context);
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override
        {
            if (auto* c = outer.load())
                c->audioDeviceAboutToStart (this);
        }

        void audioDeviceStopped() override
        {
            if (auto* c = outer.load())
                c->audioDeviceStopped();
        }

        void audioDeviceError (const juce::String& message) override
        {
            if (auto* c = outer.load())
                c->audioDeviceError (message);
        }
    };

    /** The framework's JACK type with its devices made as stand-ins. */
    class KeptType final : public juce::AudioIODeviceType,
                           private juce::AudioIODeviceType::Listener
    {
    public:
        explicit KeptType (std::unique_ptr<juce::AudioIODeviceType> t)
            : juce::AudioIODeviceType (t->getTypeName()), inner (std::move (t))
        {
            // The wrapped type reports list changes to this object, which passes them to its own
            // listeners in audioDeviceListChanged.
            inner->addListener (this);
        }

        ~KeptType() override                                       { inner->removeListener (this); }

        void scanForDevices() override                             { inner->scanForDevices(); }
        juce::StringArray getDeviceNames (bool forInput) const override { return inner->getDeviceNames (forInput); }
        int getDefaultDeviceIndex (bool forInput) const override   { return inner->getDefaultDeviceIndex (forInput); }
        bool hasSeparateInputsAndOutputs() const override          { return inner->hasSeparateInputsAndOutputs(); }

        int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
        {
            if (auto* kept = dynamic_cast<KeptDevice*> (device))
                device = kept->getInner();

            return inner->getIndexOfDevice (device, asInput);
        }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            std::unique_ptr<juce::AudioIODevice> device (inner->createDevice (outputName, inputName));
            return device != nullptr ? new KeptDevice (std::move (device)) : nullptr;
        }

    private:
        std::unique_ptr<juce::AudioIODeviceType> inner;

        void audioDeviceListChanged() override                     { callDeviceChangeListeners(); }
    };
}

void AudioDeviceManagerWithKeptJack::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    juce::AudioDeviceManager::createAudioDeviceTypes (types);

    for (int i = 0; i < types.size(); ++i)
        if (types.getUnchecked (i)->getTypeName() == "JACK")
        {
            // Taken out and put back at the same index, so the order of types and the loop's count
            // stay as they were. With JACK at index 1 of 2, the list shrinks to 1 entry and insert
            // (1, …) makes it 2 again.
            std::unique_ptr<juce::AudioIODeviceType> jack (types.removeAndReturn (i));
            types.insert (i, new kept_jack_detail::KeptType (std::move (jack)));
        }
}

int AudioDeviceManagerWithKeptJack::lostJackDevicesKept() noexcept
{
    // Relaxed order is enough, as the number stands alone and no other data is read on the
    // strength of it.
    return kept_jack_detail::kept.load (std::memory_order_relaxed);
}
}
