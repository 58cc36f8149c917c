/*
 * Sizes and resets the running state that the chain's devices carry from one block to the next.
 * The allocate functions and makeOversampler obtain storage; the clear, settle and rest functions
 * put values back inside the storage a record already has. DuckMem and AfMem are reset by
 * assigning a fresh record, whereas the records that own buffers or oversamplers are reset field
 * by field, since assignment would throw those allocations away. A field that such a function does
 * not name keeps its value across the reset.
 */
#include "DeviceChainMem.h"

#include <algorithm>

namespace monitorchain
{
    // At least one entry is made, so a request for 0 or fewer still gives storage with a valid
    // index 0.
    void PeakWindow::allocate (int entries, float fill)
    {
        values.assign ((size_t) std::max (entries, 1), fill);
        stamps.assign ((size_t) std::max (entries, 1), 0);
        head = count = 0;
    }

    void PeakWindow::clear (float fill) noexcept
    {
        std::fill (values.begin(), values.end(), fill);
        std::fill (stamps.begin(), stamps.end(), 0);
        head = count = 0;
    }

    // width() is the size of `block`, so a width of 0 or less becomes 1 and the block length is
    // never 0.
    void BlockWindowMax::allocate (int width)
    {
        block.assign ((size_t) std::max (width, 1), 0.0f);
        suffix.assign ((size_t) std::max (width, 1), 0.0f);
        prefix = 0.0f;
        at = 0;
    }

    // Zeroed suffixes stand for a preceding block that held nothing above 0, which is what an
    // empty window counts as.
    void BlockWindowMax::clear() noexcept
    {
        std::fill (block.begin(), block.end(), 0.0f);
        std::fill (suffix.begin(), suffix.end(), 0.0f);
        prefix = 0.0f;
        at = 0;
    }

    // The comparison is exact: -0.0 counts as silence, while a NaN or any other value, however
    // small, does not. A buffer without channels or samples is silent.
    bool isSilent (const juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* d = buffer.getReadPointer (c);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (d[i] != 0.0f)
                    return false;
        }

        return true;
    }

    namespace
    {
        // The flag saves clearing a long buffer again. Code that writes into the buffer has to set
        // the flag to false, or the next rest leaves old audio in place.
        void clearOnce (juce::AudioBuffer<float>& buffer, bool& knownClear) noexcept
        {
            if (! knownClear)
                buffer.clear();

            knownClear = true;
        }

        void resetOversamplers (std::unique_ptr<Oversampler> (&oversamplers)[3]) noexcept
        {
            for (auto& os : oversamplers)
                if (os != nullptr)
                    os->reset();
        }
    }

    std::unique_ptr<Oversampler> makeOversampler (int channels, int factor, int blockSize)
    {
        // Each stage doubles the rate, so factor 8 takes 3 stages and 4 takes 2. Values between
        // round down (6 gives 2 stages), and anything below 4 still gets one.
        const auto stages = (size_t) (factor >= 8 ? 3 : factor >= 4 ? 2 : 1);
        auto os = std::make_unique<Oversampler> ((size_t) std::max (channels, 1), stages);
        os->initProcessing ((size_t) std::max (blockSize, 1));
        return os;
    }

    void GateMem::rest() noexcept
    {
        gainDb = -80.0f;
        open = false;
        // The count covers the whole array, 4 * 2 * 2 values, and has to follow any change of its
        // shape.
        std::fill (&filterState[0][0][0], &filterState[0][0][0] + 16, 0.0f);
        detector = 0.0f;
        level = -120.0;
        gainFollower = outFollower = 0.0;
        domain = -1;
        first = true;
        // Only the indices go back: with count at 0, the values and stamps still in storage no
        // longer belong to the queue.
        hold.head = hold.count = 0;
        sampleClock = 0;
        seated = false;
    }

    void TransMem::rest() noexcept
    {
        fastEnv = slowEnv = 0.0f;
        peaks.head = peaks.count = 0;
        sampleClock = 0;
        seated = false;
    }

    // Every default in the declaration is restored, so a new field needs an initialiser there and
    // no line here.
    void DuckMem::rest() noexcept
    {
        *this = DuckMem();
    }

    // Gains rest at 1, which is unity; 0 would mute. The loudness and energy fields, params, part,
    // armed and seated are left alone.
    void LimMem::rest() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            fastGain[c] = windowMin[c] = slowGain[c] = 1.0f;
            window[c].clear (1.0f);
            hold[c].clear (1.0f);
            // minRing and avgRing have no initialisers in the struct, so they hold no defined
            // values until this has run.
            std::fill (std::begin (minRing[c]), std::end (minRing[c]), 1.0f);
            std::fill (std::begin (avgRing[c]), std::end (avgRing[c]), 1.0f);
            std::fill (std::begin (tpHistory[c]), std::end (tpHistory[c]), 0.0f);
            tpPrev[c] = 0.0f;
        }

        clearOnce (delay, delayClear);

        for (int c = 0; c < gainRing.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (gainRing.getWritePointer (c), 1.0f, gainRing.getNumSamples());

        ringIndex = 0;
        sampleClock = 0;
    }

    // modeKey and seated survive the rest.
    void ClipMem::rest() noexcept
    {
        resetOversamplers (oversamplers);
        std::fill (&tpHistory[0][0], &tpHistory[0][0] + 66, 0.0f);
        tpPrev[0] = tpPrev[1] = 0.0f;
        std::fill (std::begin (filterState), std::end (filterState), 0.0);
        clearOnce (dryDelay, dryClear);
        latency = 0;
        blockCounter = 0;
        plainRan = false;
    }

    void SatMem::rest() noexcept
    {
        resetOversamplers (oversamplers);
        std::fill (std::begin (filterState), std::end (filterState), 0.0);
        clearOnce (dryDelay, dryClear);
        latency = 0;
        counter = 0;
    }

    void OdMem::rest() noexcept
    {
        resetOversamplers (oversamplers);
        std::fill (&toneState[0][0], &toneState[0][0] + 4, 0.0f);
        std::fill (std::begin (filterState), std::end (filterState), 0.0);
        clearOnce (dryDelay, dryClear);

        // The rings keep their length; only their contents become 0.
        for (auto& ring : tapRing)
            std::fill (ring.begin(), ring.end(), 0.0f);

        latency = 0;
        ringPos = 0;
        blockCounter = 0;
    }

    // resetPending, primed, expectedPos, counter, glideLen and ran are also left, so this is less
    // than a fresh record.
    void ChoMem::settle() noexcept
    {
        std::fill (&lastDelay[0][0], &lastDelay[0][0] + 4, 0.0);
        std::fill (&glideOffset[0][0], &glideOffset[0][0] + 4, 0.0);
        std::fill (&filterState[0][0][0], &filterState[0][0][0] + 8, 0.0);
        meanLR = meanLL = meanRR = 0.0;
        glideLeft = 0;
        glidePending = false;
    }

    void AfMem::rest() noexcept
    {
        *this = AfMem();
    }

    // The constructor relies on this function to give the arrays their first values, so an array
    // added without an initialiser must be set here too.
    void OttMem::rest() noexcept
    {
        std::fill (&filterState[0][0][0], &filterState[0][0][0] + 48, 0.0f);
        std::fill (&ring[0][0], &ring[0][0] + 3 * 2048, 0.0);

        for (int b = 0; b < 3; ++b)
        {
            ringSum[b] = env1[b] = env2[b] = 0.0;
            ringIndex[b] = 0;
            levelDb[b] = -120.0f;
            // A negative level never passes the reuse test in ottBandGain, so the first sample
            // computes its gain instead of taking lastGain.
            lastLevel[b] = -1.0f;
            lastGain[b] = 1.0f;
        }

        versionSeen = -1;
        seated = false;
    }

    void WidMem::rest() noexcept
    {
        width = 1.0f;
        primed = false;
        meanLR = meanLL = meanRR = 0.0;
        std::fill (std::begin (ring), std::end (ring), 0.0f);
        writeIndex = 0;
        // With tapCount at 0 the old entries of tapDelay and tapGain can stay where they are.
        tapCount = 0;
        tapsForMs = 0.0f;
        tapsForRate = 0.0;
        stereoizeRan = false;
        lastIndex = -1;
    }

    void DeessMem::allocate (int lineLength, int bandWindow, int vocalWindow)
    {
        for (auto& line : lines)
            line.assign ((size_t) lineLength, 0.0f);

        bandRing.assign ((size_t) lineLength, 0.0f);
        // Works as a wrap mask only when lineLength is a power of two: 1024 gives 1023, and
        // position 1024 & 1023 is 0 again.
        lineMask = lineLength - 1;
        bandPeaks.allocate (bandWindow, 0.0f);
        vocalPeaks.allocate (vocalWindow, 0.0f);
        bandMax.allocate (bandWindow - 2);   // the window itself: the deques keep two entries to spare
        rest();
    }

    // lineMask, grDb, wasActive and lastPart are not touched.
    void DeessMem::rest() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);

        std::fill (bandRing.begin(), bandRing.end(), 0.0f);
        bandPeaks.clear (0.0f);
        vocalPeaks.clear (0.0f);
        bandMax.clear();
        std::fill (std::begin (filterState), std::end (filterState), 0.0);
        writeIndex = 0;
        sampleClock = 0;
        vocalLevel = referenceLevel = -120.0;
        smoothX = smoothW = smoothZ = smoothY = 0.0;
    }
}
