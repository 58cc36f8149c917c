/*
 * Records other JACK clients' outputs into a buffer in memory and measures the result. open()
 * looks up libjack's functions at run time, joins the named server, sizes the buffer, registers
 * the inputs, activates the client and only then connects the sources. From activation on, JACK's
 * thread runs process(), which appends each block and publishes the new length through an atomic
 * counter. The test's thread polls that counter and reads only the frames below it. The two
 * measuring functions are static and work on any buffer.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <vector>

#include <dlfcn.h>

namespace qtest
{
    /** A JACK client of the test's own that records other clients' output ports, through
        libjack as JUCE loads it: one input port per source, connected to it, and every frame
        the server gives it kept from the moment it joined until its buffer is full or it is
        closed. What it has kept (frames()) can be read while it records.

            qtest::JackCapture capture (60.0);
            ASSERT_TRUE (capture.open (jack.getName(), { "Program:out_1", "Program:out_2" })) << capture.error;
            capture.waitForFrames (capture.frames() + 48000, 30000);
            auto level = qtest::JackCapture::rmsDb (capture.samples(), from, to);
    */
    class JackCapture
    {
    public:
        explicit JackCapture (double seconds) : seconds (seconds) {}
        ~JackCapture()   { close(); }

        bool open (const juce::String& serverName, const juce::StringArray& sources)
        {
            lib = ::dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
            if (lib == nullptr)
                return fail ("libjack.so.0 cannot be loaded");

            using OpenFn = void* (*) (const char*, int, int*, ...);
            using RegisterFn = void* (*) (void*, const char*, const char*, unsigned long, unsigned long);
            using ProcessFn = int (*) (void*, int (*) (juce::uint32, void*), void*);
            using ActivateFn = int (*) (void*);
            using RateFn = juce::uint32 (*) (void*);
            using ConnectFn = int (*) (void*, const char*, const char*);
            using NameFn = const char* (*) (const void*);

            auto openClient = reinterpret_cast<OpenFn> (::dlsym (lib, "jack_client_open"));
            auto registerPort = reinterpret_cast<RegisterFn> (::dlsym (lib, "jack_port_register"));
            auto setProcess = reinterpret_cast<ProcessFn> (::dlsym (lib, "jack_set_process_callback"));
            auto activate = reinterpret_cast<ActivateFn> (::dlsym (lib, "jack_activate"));
            auto sampleRate = reinterpret_cast<RateFn> (::dlsym (lib, "jack_get_sample_rate"));
            auto connectPorts = reinterpret_cast<ConnectFn> (::dlsym (lib, "jack_connect"));
            auto portName = reinterpret_cast<NameFn> (::dlsym (lib, "jack_port_name"));
            getBuffer = reinterpret_cast<BufferFn> (::dlsym (lib, "jack_port_get_buffer"));
            closeClient = reinterpret_cast<CloseFn> (::dlsym (lib, "jack_client_close"));

            /* Checked before joining, so that the code below can call each pointer without testing
               it. */
            if (openClient == nullptr || registerPort == nullptr || setProcess == nullptr || activate == nullptr || sampleRate == nullptr
                || connectPorts == nullptr || portName == nullptr || getBuffer == nullptr || closeClient == nullptr)
                return fail ("libjack lacks a function the capture needs");

            if (sources.isEmpty())
                return fail ("nothing to record");

            /* With the first flag, joining fails when no such server runs instead of launching
               one. The second makes openClient read the server name passed as the extra argument
               after status. */
            constexpr int noStartServer = 0x01, useServerName = 0x04;
            constexpr unsigned long isInput = 0x1;
            int status = 0;
            client = openClient ("qcapture", noStartServer | useServerName, &status, serverName.toRawUTF8());
            if (client == nullptr)
                return fail ("the capture could not join the server");

            rate = (double) sampleRate (client);
            /* Sized once at the server's own rate, before the callback can run, so recording never
               allocates. For example, 60 seconds at 48000 Hz gives 2880000 frames per channel. */
            kept.setSize (sources.size(), (int) (seconds * rate));
            kept.clear();

            for (int i = 0; i < sources.size(); ++i)
            {
                auto* port = registerPort (client, ("in_" + juce::String (i + 1)).toRawUTF8(), "32 bit float mono audio", isInput, 0);
                if (port == nullptr)
                    return fail ("the capture's ports could not be made");
                ports.push_back (port);
            }

            /* The callback has to be set before activation, and ports must be complete by then,
               because process() walks the vector from JACK's thread without a lock. */
            if (setProcess (client, &JackCapture::process, this) != 0 || activate (client) != 0)
                return fail ("the capture could not start");

            /* Connecting needs an active client, so recording has already begun and the first
               frames kept may be silence from before the connections. Measure from a position
               taken after open() returns. The input's full name is asked of JACK because the
               server may have altered the client's name to keep it unique. */
            for (int i = 0; i < sources.size(); ++i)
                if (connectPorts (client, sources[i].toRawUTF8(), portName (ports[(size_t) i])) != 0)
                    return fail ("the capture could not be connected to " + sources[i]);

            return true;
        }

        void close()
        {
            /* Both pointers may still be null when open() fails early. Clearing client makes a
               second call harmless, as when the destructor follows fail(). The kept samples and
               their count survive, so they can be measured after closing. */
            if (client != nullptr && closeClient != nullptr)
                closeClient (client);
            client = nullptr;
        }

        /** The frames kept so far; samples() holds them. */
        juce::int64 frames() const noexcept                 { return written.load (std::memory_order_acquire); }
        double getSampleRate() const noexcept               { return rate; }
        /* Also true before open() has sized the buffer (0 >= 0), so waitForFrames() does not wait
           on a capture that never opened. */
        bool isFull() const noexcept                        { return frames() >= kept.getNumSamples(); }
        /* A reference to the live buffer: while recording goes on, only the frames below frames()
           are settled. */
        const juce::AudioBuffer<float>& samples() const     { return kept; }

        /** Waits until the capture holds the frames given (or its buffer is full). */
        bool waitForFrames (juce::int64 count, int timeoutMs) const
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (frames() < count && ! isFull())
            {
                if (juce::Time::getMillisecondCounter() > until)
                    return false;

                juce::Thread::sleep (10);
            }

            /* A full buffer ends the wait but is no success by itself: asking for 60000 frames of
               a 48000 frame buffer returns false once it is full. */
            return frames() >= count;
        }

        /** RMS of all channels over [from, to), in dBFS (a full-scale sine's is -3 dB). */
        static double rmsDb (const juce::AudioBuffer<float>& b, juce::int64 from, juce::int64 to)
        {
            double sum = 0.0;
            juce::int64 n = 0;

            /* The range is clamped to the buffer, and n counts samples over all channels, so the
               mean covers them together. */
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (auto i = std::max<juce::int64> (from, 0); i < std::min<juce::int64> (to, b.getNumSamples()); ++i, ++n)
                    sum += (double) b.getSample (ch, (int) i) * (double) b.getSample (ch, (int) i);

            /* Silence and an empty range give -200 rather than the logarithm of zero. A constant
               0.1 has a mean square of 0.01, hence -20 dB. */
            return n > 0 && sum > 0.0 ? 10.0 * std::log10 (sum / (double) n) : -200.0;
        }

        /** The peak amplitude of a sine of the frequency over [from, to) of the channels'
            mix (Hann window, so that a nearby strong tone leaks little): 1 for a full-scale sine. */
        static double amplitudeAt (const juce::AudioBuffer<float>& b, juce::int64 from, juce::int64 to, double hz, double sampleRate)
        {
            const auto n = to - from;

            /* Unlike rmsDb(), a range reaching outside the buffer is not clamped but answers 0. */
            if (n < 2 || from < 0 || to > b.getNumSamples())
                return 0.0;

            double re = 0.0, im = 0.0, windowSum = 0.0;
            const double w = juce::MathConstants<double>::twoPi * hz / sampleRate;

            for (juce::int64 i = 0; i < n; ++i)
            {
                /* The channels are averaged, so a tone present in one of two channels reads at
                   half its amplitude, and opposite phases cancel. */
                double x = 0.0;
                for (int ch = 0; ch < b.getNumChannels(); ++ch)
                    x += b.getSample (ch, (int) (from + i));
                x /= b.getNumChannels();

                const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1));
                /* Correlating with both cosine and sine makes the result independent of the tone's
                   phase at the start of the range. */
                re += x * window * std::cos (w * (double) i);
                im -= x * window * std::sin (w * (double) i);
                windowSum += window;
            }

            /* A sine of amplitude A leaves a magnitude of about A / 2 times the window's sum,
               which this undoes: with A = 0.5 and a sum of 1000, the magnitude is 250 and the
               result 0.5. */
            return 2.0 * std::sqrt (re * re + im * im) / windowSum;
        }

        juce::String error;

    private:
        using BufferFn = void* (*) (void*, juce::uint32);
        using CloseFn = int (*) (void*);

        /* Closing here takes a half-opened client off the server, so each failing step in open()
           can simply return this. */
        bool fail (const juce::String& why)    { error = why; close(); return false; }

        /* Runs on JACK's own thread, so it takes no lock and allocates nothing. */
        static int process (juce::uint32 numFrames, void* arg)
        {
            auto& c = *static_cast<JackCapture*> (arg);
            /* Relaxed is enough, as this callback is the only writer of the counter. */
            const auto at = c.written.load (std::memory_order_relaxed);
            /* Cuts the last block to the room left: at frame 47104 of 48000, a block of 1024 keeps
               896. After that n is 0 and later blocks are dropped, while the client stays
               connected. */
            const auto n = (int) std::min<juce::int64> (numFrames, c.kept.getNumSamples() - at);

            if (n <= 0)
                return 0;

            /* Every channel is written at the same position, which keeps the sources aligned in
               time. */
            for (size_t ch = 0; ch < c.ports.size(); ++ch)
                if (auto* in = static_cast<const float*> (c.getBuffer (c.ports[ch], numFrames)))
                    c.kept.copyFrom ((int) ch, (int) at, in, n);

            /* Stored after the copies, with release order matching the acquire in frames(), so a
               reader that sees the new count also sees the samples under it. */
            c.written.store (at + n, std::memory_order_release);
            return 0;
        }

        const double seconds;
        double rate = 48000.0;
        juce::AudioBuffer<float> kept;
        std::atomic<juce::int64> written { 0 };
        void* lib = nullptr;
        void* client = nullptr;
        std::vector<void*> ports;
        BufferFn getBuffer = nullptr;
        CloseFn closeClient = nullptr;

        JUCE_DECLARE_NON_COPYABLE (JackCapture)
    };
}
