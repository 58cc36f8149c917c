// The browser's preview renders, which the user waits for before hearing a loop: (a) a 60 s
// stereo 44.1 kHz loop stretched by 1.2 and the same file an octave up, each as a share of
// 60 s of audio and against sox doing the same work on the same file ("tempo 0.8333" and
// "pitch 1200"), after checking that both sides' outputs have the same length within 1 %;
// (b) the peak memory of one render of a 60 s stereo 192 kHz file at ratio 4; (c) one paint
// of a 300 x 34 preview strip with a 60 s thumbnail while playing, against one 60 Hz frame.
#include "bench/Compare.h"
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/PreviewRender.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"
#include "engine/io/AudioFormats.h"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace browser_preview_bench
{
    constexpr double kFrameMs = 1000.0 / 60.0;

    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    /** The process's peak resident size in MB since the last reset. */
    double peakResidentMb()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        // A line such as "VmHWM:   204800 kB" loses its six-character label, `stod` skips the
        // blanks and stops at the unit, and 204800 / 1024 gives 200 MB. Without such a line the
        // result is -1.
        while (std::getline (status, line))
            if (line.rfind ("VmHWM:", 0) == 0)
                return std::stod (line.substr (6)) / 1024.0;
        return -1.0;
    }

    void resetPeakResident()
    {
        // Writing 5 here makes Linux set the peak back to the present resident size. The temporary
        // stream closes at the end of the statement, so the reset has taken effect before the next
        // reading.
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

    struct Setup
    {
        std::unique_ptr<qtest::ScopedTempHome> home = std::make_unique<qtest::ScopedTempHome>();
        juce::File folder, loop, big, soxStretched, soxShifted;
        double stretchMs = 0, shiftMs = 0, soxStretchMs = 0, soxShiftMs = 0, peakMb = 0, paintMs = 0;
        int stretchedFrames = 0, shiftedFrames = 0;
    };

    std::unique_ptr<Setup>& setup()
    {
        static std::unique_ptr<Setup> s;
        return s;
    }

    // The callers give the stretch as `b` over `s`: 120 and 100 for 1.2, 120 and 30 for 4, and two
    // zeros for a change of pitch alone. The audio is freed on return and only its length is kept;
    // a render that gives nothing counts as 0 frames.
    int render (const juce::File& file, double b, double s, double semitones)
    {
        double rate = 0.0;
        auto out = dawsession::renderBrowserPreview (file, b, s, semitones, rate);
        return out != nullptr ? out->getNumSamples() : 0;
    }

    bool sox (const juce::File& in, const juce::File& out, const juce::StringArray& effect)
    {
        juce::StringArray args { "sox", in.getFullPathName(), out.getFullPathName() };
        args.addArray (effect);
        juce::ChildProcess p;
        // With flags 0 no output is captured, so there is no pipe to drain before waiting. True
        // means that sox started, ended in time and returned 0.
        return p.start (args, 0) && p.waitForProcessToFinish (120000) && p.getExitCode() == 0;
    }

    int framesOf (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        // Without registered formats no reader could be made and each file would count as 0
        // frames, the same answer as for a missing or unreadable one.
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        return reader != nullptr ? (int) reader->lengthInSamples : 0;
    }

    const bool registered = []
    {
        static const char* const name = "browser-preview";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 3;
        c.setUp = []
        {
            setup() = std::make_unique<Setup>();
            auto& s = *setup();
            // An unused name is chosen, because `tearDown` deletes this folder with all it holds.
            s.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-preview-bench").getNonexistentSibling();
            s.folder.createDirectory();
            s.loop = s.folder.getChildFile ("loop.wav");
            qtest::audio::write (s.loop, qtest::audio::pink (0.5f, 60.0, 44100.0, 2), 44100.0, 16);
            s.soxStretched = s.folder.getChildFile ("sox-stretched.wav");
            s.soxShifted = s.folder.getChildFile ("sox-shifted.wav");

            // (b) once: one render of 60 s at 192 kHz, ratio 4.
            s.big = s.folder.getChildFile ("big.wav");
            qtest::audio::write (s.big, qtest::audio::sine (220.0, 0.5f, 60.0, 192000.0, 2), 192000.0, 16);
            // Making the test file has a peak of its own, so the reset comes after it. `before` is
            // then about the present size, and the difference is what the render added on top.
            resetPeakResident();
            const double before = peakResidentMb();
            render (s.big, 120.0, 30.0, 0.0);
            s.peakMb = peakResidentMb() - before;
            // At 60 s x 192 000 frames x 2 channels x 2 bytes the file takes about 46 MB, and
            // nothing reads it again.
            s.big.deleteFile();

            // (c) the strip while playing, over a 60 s thumbnail.
            FileBrowserPanel panel (s.folder);
            juce::AudioDeviceManager devices;
            panel.bindPreviewTo (devices);
            panel.setBounds (0, 0, 300, 600);
            panel.preview (s.loop, true, 0.0, 1.0f, 0.5);
            // A paint during loading would draw only part of the waveform and look too cheap.
            while (! panel.thumbnail->isFullyLoaded())
                juce::Thread::sleep (5);
            // Set after the panel's own layout, so that the strip has exactly the size of the
            // image it is painted into.
            panel.previewStrip.setBounds (0, 0, 300, 34);
            juce::Image img (juce::Image::ARGB, 300, 34, true);
            juce::Graphics g (img);
            panel.previewStrip.paintEntireComponent (g, false);   // warm
            s.paintMs = benchcmp::medianMs ([&] { panel.previewStrip.paintEntireComponent (g, false); }, 20);
            // Playback ends before the panel and the device manager go out of scope.
            panel.stopPreview();
        };
        c.quorvel = []
        {
            auto& s = *setup();
            auto t0 = nowMs();
            // 60 s become 72 s, or 3 175 200 frames at 44.1 kHz. The octave shift further down
            // should keep the 2 646 000 frames of the source.
            s.stretchedFrames = render (s.loop, 120.0, 100.0, 0.0);
            s.stretchMs = nowMs() - t0;
            t0 = nowMs();
            s.shiftedFrames = render (s.loop, 0.0, 0.0, 12.0);
            s.shiftMs = nowMs() - t0;
        };
        c.peer = []
        {
            auto& s = *setup();
            auto t0 = nowMs();
            // sox takes a speed and not a length ratio, so 1.2 times longer is 1 / 1.2 = 0.8333.
            // Its pitch is in cents, 1200 to the octave. Its time includes starting the process
            // and writing the result. A failed run is not noticed here but by the length check.
            sox (s.loop, s.soxStretched, { "tempo", "0.8333" });
            s.soxStretchMs = nowMs() - t0;
            t0 = nowMs();
            sox (s.loop, s.soxShifted, { "pitch", "1200" });
            s.soxShiftMs = nowMs() - t0;
        };
        c.sameResult = []
        {
            auto& s = *setup();
            auto r = benchcmp::SameResult::agree();
            const double a = s.stretchedFrames, sa = framesOf (s.soxStretched);
            const double b = s.shiftedFrames, sb = framesOf (s.soxShifted);
            r.figure ("stretched_frames", a).figure ("sox_stretched_frames", sa)
             .figure ("shifted_frames", b).figure ("sox_shifted_frames", sb);
            // The test for zero comes first because two empty outputs would differ by 0, which is
            // not above 1 % of 0, and so would pass. The rounding in 0.8333 adds only some 130
            // frames, far below the 31 750 allowed.
            if (sa <= 0 || std::abs (a - sa) > 0.01 * sa)
                r.differ ("the stretched lengths differ by more than 1 %");
            if (sb <= 0 || std::abs (b - sb) > 0.01 * sb)
                r.differ ("the shifted lengths differ by more than 1 %");
            return r;
        };
        c.figures = [] (double, double)
        {
            auto& s = *setup();
            std::printf ("%s.a_stretch_1_2_ms %.6g\n", name, s.stretchMs);
            // 60 s of audio are 60 000 ms, so a render of 600 ms prints 0.01. In the ratios to
            // sox, a value below 1 means less time than sox.
            std::printf ("%s.a_stretch_1_2_share_of_realtime %.6g\n", name, s.stretchMs / 60000.0);
            std::printf ("%s.a_stretch_1_2_sox_ms %.6g\n", name, s.soxStretchMs);
            std::printf ("%s.a_stretch_1_2_ratio_to_sox %.6g\n", name, s.stretchMs / s.soxStretchMs);
            std::printf ("%s.a_octave_up_ms %.6g\n", name, s.shiftMs);
            std::printf ("%s.a_octave_up_share_of_realtime %.6g\n", name, s.shiftMs / 60000.0);
            std::printf ("%s.a_octave_up_sox_ms %.6g\n", name, s.soxShiftMs);
            std::printf ("%s.a_octave_up_ratio_to_sox %.6g\n", name, s.shiftMs / s.soxShiftMs);
            std::printf ("%s.b_peak_mb_192k_ratio_4 %.6g\n", name, s.peakMb);
            std::printf ("%s.c_strip_paint_300x34_ms %.6g\n", name, s.paintMs);
            std::printf ("%s.c_strip_paint_share_of_frame %.6g\n", name, s.paintMs / kFrameMs);
        };
        c.tearDown = []
        {
            // The path is copied first because `reset` destroys the `Setup` that holds it.
            auto folder = setup()->folder;
            setup().reset();
            folder.deleteRecursively();
        };
        return benchcmp::add (c);
    }();
}
