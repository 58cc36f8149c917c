// What the device view's plug-in list costs the message thread: a sampler box's first
// waveform of a 60-second sample in WAV, FLAC and MP3 (144 reads of 4096 samples) against
// decoding the same 60 seconds once through the same formats; and one list of a track with
// 16 hosted plug-ins and a drum rack of 16 pads against the 60 Hz frame.
#include "bench/Compare.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/HostedList.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/SnapshotPads.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestPaths.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace hosted_list_bench
{
    namespace te = tracktion::engine;

    // 44100 × 60 makes 2646000 samples per channel.
    constexpr double rate = 44100.0, seconds = 60.0;
    // One timed run repeats the list, or the pad walk, 20 times; the figures divide by listRuns to
    // get the cost of one.
    constexpr int hostedCount = 16, padCount = 16, listRuns = 20;
    constexpr double frameMs = 1000.0 / 60.0;

    // State shared by the set-ups, timed runs and checks. Members are destroyed in reverse order,
    // so home, declared first, outlasts the window that works inside it.
    struct Rig
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        juce::AudioFormatManager formats;
        juce::File wav, flac, mp3;
        // The results of the latest runs, kept so that the checks and figures can read them after
        // timing: own is the window's picture and decoded the whole decode it is compared with.
        juce::var own;
        juce::AudioBuffer<float> decoded;
        juce::Array<juce::var> list;
        int pads = 0;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    // Needs an open window. The reply is an object whose "ok" field the callers test, since a
    // refused command is reported there.
    juce::var invoke (const char* key, const juce::var& args)
    {
        return rig().window->invokeCommand (dawcmd::idForKey (key), args);
    }

    juce::var argsOf (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        // The object is reference counted and the returned var takes it over, so nothing here
        // deletes it.
        auto* o = new juce::DynamicObject();
        for (const auto& [name, value] : fields)
            o->setProperty (name, value);
        return juce::var (o);
    }

    /** A minute of a drum-like loop: decaying noise bursts on every beat at 120 bpm, louder
        on the bar, so that the picture has shape. */
    juce::AudioBuffer<float> minuteOfBeats()
    {
        const int length = (int) (rate * seconds);
        juce::AudioBuffer<float> b (2, length);
        // A fixed seed gives the same minute of noise in every run.
        juce::Random random (142);
        for (int i = 0; i < length; ++i)
        {
            // 22050 samples are half a second, one beat at 120 bpm. Sample 88200 is the start of
            // beat 4, which is loud again as the first beat of the second bar.
            const int beat = i / 22050, inBeat = i % 22050;
            // The burst falls to about 37 % after 4000 samples (91 ms) and to 0.4 % by the next
            // beat. The peak stays under 0.7, so the picture does get lifted.
            const float level = (beat % 4 == 0 ? 0.7f : 0.35f) * std::exp (-(float) inBeat / 4000.0f);
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
        }
        return b;
    }

    // Each set-up can call this freely: with a window already open it does nothing. The temporary
    // home has to come first, because the window's folder lies inside it.
    void openWindow()
    {
        auto& r = rig();
        if (r.window != nullptr)
            return;

        r.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = r.home->home().getChildFile ("Bench");
        folder.createDirectory();
        r.window = std::make_unique<DawComponent> (folder);
        qtest::pumpFor (30);
        if (r.window->getEdit() == nullptr)
            throw std::runtime_error ("no edit");
        // The format manager outlives closeWindow, so a later opening finds the formats known and
        // must not register them twice.
        if (r.formats.getNumKnownFormats() == 0)
            tracktion::engine::registerAudioFormats (r.formats);
    }

    // Lets go of the results first, then the window, and last the home folder the window was
    // using. With the window null again, the next openWindow builds a new one.
    void closeWindow()
    {
        auto& r = rig();
        r.list.clear();
        r.own = juce::var();
        r.decoded.setSize (0, 0);
        r.window.reset();
        r.home.reset();
    }

    void writeSamples()
    {
        auto& r = rig();
        openWindow();
        // Asks the disk, not the path: a path left from an earlier home counts only while its file
        // is still there.
        if (r.wav.existsAsFile())
            return;

        const auto beats = minuteOfBeats();
        r.wav = r.home->home().getChildFile ("beats.wav");
        r.flac = r.home->home().getChildFile ("beats.flac");
        r.mp3 = r.home->home().getChildFile ("beats.mp3");
        if (! qtest::audio::write (r.wav, beats, rate, 24) || ! qtest::audio::write (r.flac, beats, rate, 24, qtest::audio::Format::flac))
            throw std::runtime_error ("could not write the samples");

        // The MP3 is made by sox (the program only reads MP3).
        juce::ChildProcess sox;
        // A failed start, more than 60 seconds of waiting or a missing file leaves an empty path.
        // That does not throw, because the WAV and FLAC comparisons use this set-up too and can do
        // without the MP3.
        if (! sox.start (juce::StringArray { "sox", r.wav.getFullPathName(), "-C", "192", r.mp3.getFullPathName() })
            || ! sox.waitForProcessToFinish (60000) || ! r.mp3.existsAsFile())
            r.mp3 = juce::File();
    }

    /** The picture the slot rule makes of an already decoded left channel, each slot's read
        moved by `shift` samples and widened by `widen` at both ends (clipped to the window),
        lifted as the decoded picture itself is. */
    std::vector<double> peaksOfDecoded (const juce::AudioBuffer<float>& b, int shift = 0, int widen = 0)
    {
        const auto n = (juce::int64) b.getNumSamples();
        std::vector<double> values, exact;
        float loudest = 0.0f;
        for (int j = 0; j < dawcore::hostedlist::peakSlots; ++j)
        {
            // The slot bounds come from the window's own rule, so both pictures look at the same
            // stretches of the sample.
            const auto [start, count] = DawComponent::samplerPeakSlot (n, j);
            // A negative widen narrows the slot from both ends. The end is held at or after the
            // start, so a slot narrowed by more than half its length becomes empty and gives 0
            // instead of a negative length.
            const auto from = juce::jlimit ((juce::int64) 0, n, start + shift - widen);
            const auto to = juce::jlimit (from, n, start + count + shift + widen);
            values.push_back (count > 0 && to > from ? b.getMagnitude (0, (int) from, (int) (to - from)) : 0.0f);
            // The loudest value is taken from the unmoved slots whatever shift and widen are. The
            // exact, narrowed and widened pictures thus get the same lift and can be compared with
            // each other.
            const float v = count > 0 ? b.getMagnitude (0, (int) start, count) : 0.0f;
            loudest = std::max (loudest, v);
        }
        // Lifts the loudest slot to 1, by 25 times at most: a peak of 0.5 is doubled, while 0.01
        // would need 100 and gets 25, ending at 0.25. Near silence and peaks of 1 or more are left
        // as they are.
        if (loudest > 1.0e-6f && loudest < 1.0f)
            for (auto& v : values)
                v *= std::min (1.0 / loudest, 25.0);
        return values;
    }

    /** A format whose reads after a seek may land up to `seekSlack` samples away from where
        a whole decode has them (MP3 seeks from a frame boundary) is checked with each slot
        between its read narrowed and widened by that much. */
    benchcmp::Comparison peaksComparison (const char* word, juce::File Rig::* file, int seekSlack)
    {
        const std::string name = std::string ("hosted_list_sampler_peaks_") + word + "_vs_one_decode";
        // The lambdas hold a pointer to the Rig member, not a path, because the files get their
        // paths only when writeSamples runs.
        benchcmp::Comparison c { name, writeSamples,
                                 [file]
                                 {
                                     auto& r = rig();
                                     r.window->samplerPeaksCache.clear();   // the first ask of a sampler box
                                     // With the cache left filled, later runs could time a lookup
                                     // instead of the reads.
                                     r.own = r.window->samplerPeaksFor ((r.*file).getFullPathName());
                                 },
                                 [file]
                                 {
                                     auto& r = rig();
                                     // The reader is opened anew in each run, so opening the file
                                     // is part of the reference's time.
                                     std::unique_ptr<juce::AudioFormatReader> reader ((r.*file).existsAsFile() ? r.formats.createReaderFor (r.*file)
                                                                                                                : nullptr);
                                     if (reader == nullptr)
                                         throw std::runtime_error ("no reader");
                                     // Caps the decode at 60 seconds, in case a format reports a
                                     // longer file than was written, and at the file's end if it
                                     // is shorter.
                                     const auto window = std::min ((juce::int64) (reader->sampleRate * seconds), reader->lengthInSamples);
                                     // The last argument lets the buffer keep its memory, so runs
                                     // after the first don't pay for a new allocation.
                                     r.decoded.setSize ((int) reader->numChannels, (int) window, false, false, true);
                                     reader->read (&r.decoded, 0, (int) window, 0, true, true);
                                 },
                                 5 };
        c.tearDown = closeWindow;
        // Only the MP3 comparison depends on sox, so only it can be skipped.
        if (file == &Rig::mp3)
            c.skipReason = []() -> std::string
            {
                juce::ChildProcess probe;
                const bool sox = probe.start ("sox --version") && probe.waitForProcessToFinish (10000) && probe.getExitCode() == 0;
                return sox ? std::string() : std::string ("sox is not installed to make the MP3 sample");
            };
        // Reads what the two timed sides left in the rig, so each must have run at least once
        // before.
        c.sameResult = [seekSlack]
        {
            constexpr double tolerance = 1.0e-6;
            auto& r = rig();
            auto result = benchcmp::SameResult::agree();
            const auto* own = r.own.getArray();
            const auto theirs = peaksOfDecoded (r.decoded);
            // With a slack of 0 both pictures equal the exact one, and WAV and FLAC have to agree
            // within the tolerance. MP3 gets 2304 samples at either end of a slot.
            const auto narrow = peaksOfDecoded (r.decoded, 0, -seekSlack), wide = peaksOfDecoded (r.decoded, 0, seekSlack);
            // Must come before the loop: own is null when the window returned something other than
            // an array, and the loop indexes both lists by the same i.
            if (own == nullptr || own->size() != (int) theirs.size())
                return result.differ ("the picture does not have 144 values");
            double largest = 0.0;
            int moved = 0, outside = 0;
            for (size_t i = 0; i < theirs.size(); ++i)
            {
                const double v = own->getReference ((int) i);
                largest = std::max (largest, std::abs (v - theirs[i]));
                // Slots that merely differ are reported; only those outside the
                // narrowed-to-widened range, counted on the next line, fail the check.
                moved += std::abs (v - theirs[i]) > tolerance ? 1 : 0;
                outside += v < std::min (narrow[i], theirs[i]) - tolerance || v > std::max (wide[i], theirs[i]) + tolerance ? 1 : 0;
            }
            result.figure ("largest_difference", largest);
            result.figure ("slots_differing", moved);
            result.figure ("slots_beyond_seek_slack", outside);
            result.figure ("seek_slack_samples", seekSlack);
            result.figure ("decoded_seconds", r.decoded.getNumSamples() / rate);
            if (outside > 0)
                result.differ ("the picture differs from the one of the whole decode by more than a seek's slack");
            return result;
        };
        return c;
    }

    void buildKitTrack()
    {
        auto& r = rig();
        openWindow();
        auto& edit = *r.window->getEdit();
        // The name given here is also how the later commands, trackById and the timed lists find
        // the track.
        const auto reply = invoke ("track.add_drum_kit", argsOf ({ { "name", "Kit" }, { "kit", "empty" } }));
        if (! (bool) reply["ok"])
            throw std::runtime_error ("no drum kit track");

        // 16 pads, each its own short sample, then the kit promoted to a drum rack.
        for (int i = 0; i < padCount; ++i)
        {
            juce::AudioBuffer<float> hit (2, 4410);
            // Seeding with the pad's number gives each pad its own noise, here 0.1 s fading in a
            // straight line.
            juce::Random random (i);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < hit.getNumSamples(); ++s)
                    hit.setSample (ch, s, (random.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) s / 4410.0f));
            const auto file = r.home->home().getChildFile ("pad" + juce::String (i) + ".wav");
            if (! qtest::audio::write (file, hit, rate, 16))
                throw std::runtime_error ("could not write a pad");
            // The pads take notes 36 to 51, one sound each. All are added before the promotion,
            // which works on the finished kit.
            if (! (bool) invoke ("sampler.add_sound", argsOf ({ { "track", "Kit" }, { "path", file.getFullPathName() }, { "note", 36 + i } }))["ok"])
                throw std::runtime_error ("a pad was refused");
        }
        if (! (bool) invoke ("drum_rack.promote", argsOf ({ { "track", "Kit" } }))["ok"])
            throw std::runtime_error ("the kit was not promoted");

        auto* track = r.window->trackById ("Kit");
        juce::OwnedArray<juce::PluginDescription> found;
        // Without a VST3 format found stays empty, and the check below reports it together with a
        // missing track.
        if (auto* format = r.window->getEngine().getPluginManager().findFormat ("VST3"))
            format->findAllTypesForFile (found, qtest::testPluginsDir().getChildFile ("QTestGain.vst3").getFullPathName());
        if (track == nullptr || found.isEmpty())
            throw std::runtime_error ("no kit track or no QTestGain");

        // All 16 plug-ins are instances of one description, each appended at the end of the
        // track's list.
        for (int i = 0; i < hostedCount; ++i)
            track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *found.getFirst()), -1);

        // Counts the pads again after the plug-ins went in, so that the timed list is known to
        // cover a full rack.
        r.pads = (int) dawsession::drumPads (*track).size();
        if (r.pads != padCount)
            throw std::runtime_error ("the rack does not hold 16 pads");
    }

    benchcmp::Comparison listComparison()
    {
        const std::string name = "hosted_list_16_hosted_and_16_pads_vs_frame";
        benchcmp::Comparison c { name, buildKitTrack,
                                 []
                                 {
                                     // Only the last of the 20 lists is kept; the figures count
                                     // its entries.
                                     auto& r = rig();
                                     for (int i = 0; i < listRuns; ++i)
                                         r.list = r.window->hostedPluginsFor ("Kit");
                                 },
                                 []
                                 {
                                     auto& r = rig();
                                     // The track can be used without a null test, as the set-up
                                     // throws when it isn't there.
                                     for (int i = 0; i < listRuns; ++i)
                                         r.pads = (int) dawsession::drumPads (*r.window->trackById ("Kit")).size();
                                 },
                                 5, closeWindow };
        c.budgetOnly = "measured against the 60 Hz frame; the kit's pads alone (the rack's walk the list makes once) are the reference, "
                       "and the two make no common result";
        c.figures = [name] (double own, double padsOnly)
        {
            auto& r = rig();
            int hosted = 0, kits = 0;
            for (auto& item : r.list)
            {
                hosted += item["kind"].toString() == "external" ? 1 : 0;
                kits += item.hasProperty ("drumkit") ? 1 : 0;
            }
            // The times handed in cover 20 lists. For example, 40 ms makes 2 ms per list, a frame
            // share of 0.12.
            const double ms = own / listRuns;
            std::printf ("%s.entries %d\n%s.hosted %d\n%s.kit_entries %d\n%s.pads %d\n%s.list_ms %.4f\n%s.frame_share %.4f\n"
                         "%s.pads_only_ms %.4f\n",
                         name.c_str(), r.list.size(), name.c_str(), hosted, name.c_str(), kits, name.c_str(), r.pads,
                         name.c_str(), ms, name.c_str(), ms / frameMs, name.c_str(), padsOnly / listRuns);
            std::fflush (stdout);
        };
        return c;
    }

    // Two MP3 frames of 1152 samples.
    const bool registered = benchcmp::add (peaksComparison ("wav", &Rig::wav, 0))
                            && benchcmp::add (peaksComparison ("flac", &Rig::flac, 0))
                            && benchcmp::add (peaksComparison ("mp3", &Rig::mp3, 2304))
                            && benchcmp::add (listComparison());
}
