#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace qtest
{
    /** What a fake audio device offers. */
    struct FakeAudioDeviceOptions
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int numInputChannels = 2;
        int numOutputChannels = 2;
        int inputLatencySamples = 0;
        int outputLatencySamples = 0;
        /** The longest block processBlock may be asked for without allocating. */
        int maxBlockSize = 8192;
    };

    /** An audio device that a test drives block by block: nothing runs on its own.
        processBlock() calls the device's callback on the calling thread with the device's
        input buffer (fill it first) and leaves the callback's output in the output buffer.
        Both buffers hold every channel of the device, by device channel index; inactive
        channels are not passed to the callback (as with a real device) and read silent. */
    class FakeAudioIODevice : public juce::AudioIODevice
    {
    public:
        FakeAudioIODevice (const juce::String& name, const FakeAudioDeviceOptions& o, bool withInputs)
            : juce::AudioIODevice (name, "Quorvel Fake"), options (o), hasInputs (withInputs)
        {
            inputBuffer.setSize (juce::jmax (1, options.numInputChannels), options.maxBlockSize);
            outputBuffer.setSize (juce::jmax (1, options.numOutputChannels), options.maxBlockSize);
            inputBuffer.clear();
            outputBuffer.clear();
            inputPointers.resize ((size_t) juce::jmax (1, options.numInputChannels));
            outputPointers.resize ((size_t) juce::jmax (1, options.numOutputChannels));
        }

        ~FakeAudioIODevice() override    { close(); }

        //==============================================================================
        /** Runs one block of numSamples (the current block size when 0 or less) through the
            callback, on this thread. Answers false when the device is not started. Does not
            allocate for blocks up to the options' maxBlockSize. */
        bool processBlock (int numSamples = 0)
        {
            if (callback == nullptr)
                return false;

            if (numSamples <= 0)
                numSamples = currentBlockSize;

            jassert (numSamples <= options.maxBlockSize);
            numSamples = juce::jmin (numSamples, options.maxBlockSize);

            int numIns = 0, numOuts = 0;

            for (int c = 0; c < options.numInputChannels; ++c)
                if (activeInputs[c])
                    inputPointers[(size_t) numIns++] = inputBuffer.getReadPointer (c);

            for (int c = 0; c < options.numOutputChannels; ++c)
            {
                // Junk in the outputs shows a callback that does not clear them.
                juce::FloatVectorOperations::fill (outputBuffer.getWritePointer (c), activeOutputs[c] ? 1.0e6f : 0.0f, numSamples);

                if (activeOutputs[c])
                    outputPointers[(size_t) numOuts++] = outputBuffer.getWritePointer (c);
            }

            juce::AudioIODeviceCallbackContext context;
            callback->audioDeviceIOCallbackWithContext (inputPointers.data(), numIns,
                                                        outputPointers.data(), numOuts,
                                                        numSamples, context);
            samplesProcessed += numSamples;
            return true;
        }

        /** Runs whole blocks of the current block size until at least numSamples have run. */
        int processSamples (int64_t numSamples)
        {
            int blocks = 0;

            for (int64_t done = 0; done < numSamples; done += currentBlockSize, ++blocks)
                if (! processBlock (currentBlockSize))
                    break;

            return blocks;
        }

        /** What the next block reads, by device input channel (fill before processBlock). */
        juce::AudioBuffer<float>& getInputBuffer() noexcept           { return inputBuffer; }
        /** What the last block wrote, by device output channel (its first numSamples). */
        const juce::AudioBuffer<float>& getOutputBuffer() const noexcept { return outputBuffer; }

        int64_t getSamplesProcessed() const noexcept                  { return samplesProcessed; }
        juce::AudioIODeviceCallback* getCallback() const noexcept     { return callback; }

        //==============================================================================
        juce::StringArray getOutputChannelNames() override    { return channelNames ("Out", options.numOutputChannels); }
        juce::StringArray getInputChannelNames() override     { return hasInputs ? channelNames ("In", options.numInputChannels) : juce::StringArray(); }

        juce::Array<double> getAvailableSampleRates() override
        {
            juce::Array<double> rates { 44100.0, 48000.0, 88200.0, 96000.0 };
            rates.addIfNotAlreadyThere (options.sampleRate);
            rates.sort();
            return rates;
        }

        juce::Array<int> getAvailableBufferSizes() override
        {
            juce::Array<int> sizes { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096 };
            sizes.addIfNotAlreadyThere (options.blockSize);
            sizes.sort();
            return sizes;
        }

        int getDefaultBufferSize() override                   { return options.blockSize; }

        juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs,
                           double rate, int bufferSize) override
        {
            close();
            activeInputs = ins;
            activeInputs.setRange (hasInputs ? options.numInputChannels : 0, 256, false);
            activeOutputs = outs;
            activeOutputs.setRange (options.numOutputChannels, 256, false);
            currentRate = rate > 0 ? rate : options.sampleRate;
            currentBlockSize = juce::jlimit (1, options.maxBlockSize, bufferSize > 0 ? bufferSize : options.blockSize);
            opened = true;
            return {};
        }

        void close() override
        {
            stop();
            opened = false;
        }

        bool isOpen() override                                { return opened; }

        void start (juce::AudioIODeviceCallback* cb) override
        {
            if (! opened || cb == nullptr || cb == callback)
                return;

            stop();
            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }

        void stop() override
        {
            if (auto* cb = std::exchange (callback, nullptr))
                cb->audioDeviceStopped();
        }

        bool isPlaying() override                             { return callback != nullptr; }
        juce::String getLastError() override                  { return {}; }
        int getCurrentBufferSizeSamples() override            { return currentBlockSize; }
        double getCurrentSampleRate() override                { return currentRate; }
        int getCurrentBitDepth() override                     { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
        int getOutputLatencyInSamples() override              { return options.outputLatencySamples; }
        int getInputLatencyInSamples() override               { return options.inputLatencySamples; }

    private:
        static juce::StringArray channelNames (const juce::String& prefix, int n)
        {
            juce::StringArray names;

            for (int i = 0; i < n; ++i)
                names.add (prefix + " " + juce::String (i + 1));

            return names;
        }

        const FakeAudioDeviceOptions options;
        const bool hasInputs;
        juce::AudioBuffer<float> inputBuffer, outputBuffer;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;
        juce::BigInteger activeInputs, activeOutputs;
        juce::AudioIODeviceCallback* callback = nullptr;
        double currentRate = 48000.0;
        int currentBlockSize = 512;
        bool opened = false;
        int64_t samplesProcessed = 0;
    };

    /** The device type of fake devices: one device, named by the options' owner. */
    class FakeAudioIODeviceType : public juce::AudioIODeviceType
    {
    public:
        static constexpr const char* typeName = "Quorvel Fake";
        static constexpr const char* deviceName = "Fake Device";

        explicit FakeAudioIODeviceType (FakeAudioDeviceOptions o = {})
            : juce::AudioIODeviceType (typeName), options (o) {}

        /** What devices made from now on offer. */
        void setOptions (const FakeAudioDeviceOptions& o)   { options = o; }

        /** While set, no device can be made (a device unplugged for good). */
        bool refuseDevices = false;

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override        { return { deviceName }; }
        int getDefaultDeviceIndex (bool) const override               { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override             { return true; }

        juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
        {
            if (refuseDevices || (outputName.isNotEmpty() && outputName != deviceName))
                return nullptr;

            return new FakeAudioIODevice (deviceName, options, inputName == deviceName);
        }

    private:
        FakeAudioDeviceOptions options;
    };

    /** Registers the fake device type with a juce::AudioDeviceManager (e.g. the engine's
        DeviceManager::deviceManager, before or after its initialise) and opens a new fake
        device with every channel the options give, at their rate and block size. Answers
        the open device, or null (with the reason in *error) when it did not open.
        Registered before the manager's first initialise, the fake type is the only type
        it knows (no sound hardware is looked at). The manager's change message is delivered
        before this returns, so the engine's DeviceManager already lists the device's wave
        inputs and outputs (its own change message to its listeners is still pending).

            auto* fake = qtest::openFakeAudioDevice (engine.getDeviceManager().deviceManager);
            fake->getInputBuffer().setSample (0, 0, 0.5f);
            fake->processBlock();                           // the engine's callback runs here
            auto out = fake->getOutputBuffer().getSample (0, 0);
    */
    inline FakeAudioIODevice* openFakeAudioDevice (juce::AudioDeviceManager& manager,
                                                   FakeAudioDeviceOptions options = {},
                                                   juce::String* error = nullptr)
    {
        // Listing the types of a manager that has none makes it create the system's types
        // (and look at the sound hardware), so a manager without types is asked nothing.
        auto* type = dynamic_cast<FakeAudioIODeviceType*> (manager.getCurrentDeviceTypeObject());

        if (type == nullptr && manager.getCurrentDeviceTypeObject() != nullptr)
            for (auto* t : manager.getAvailableDeviceTypes())
                if (auto* fakeType = dynamic_cast<FakeAudioIODeviceType*> (t))
                    type = fakeType;

        if (type == nullptr)
        {
            auto made = std::make_unique<FakeAudioIODeviceType> (options);
            type = made.get();
            manager.addAudioDeviceType (std::move (made));
        }

        // A fresh device, so that it has the options asked for now.
        manager.closeAudioDevice();
        type->setOptions (options);
        manager.setCurrentAudioDeviceType (FakeAudioIODeviceType::typeName, true);

        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = FakeAudioIODeviceType::deviceName;
        setup.inputDeviceName = options.numInputChannels > 0 ? FakeAudioIODeviceType::deviceName : "";
        setup.sampleRate = options.sampleRate;
        setup.bufferSize = options.blockSize;
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange (0, options.numInputChannels, true);
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, options.numOutputChannels, true);

        const auto result = manager.setAudioDeviceSetup (setup, true);
        // Lets the manager's listeners (the engine's DeviceManager) hear of the new device now.
        manager.dispatchPendingMessages();

        if (error != nullptr)
            *error = result;

        return dynamic_cast<FakeAudioIODevice*> (manager.getCurrentAudioDevice());
    }
}
