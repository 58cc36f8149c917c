// The session's mix measure: the whole mix before the master's limiter with the make-up
// written into it and only its net change told to the brain, an export's own pre-limiter
// measure, parts measured on their own, and an export the brain gives up on while its measure
// holds the chain cut.
#include "tests/core/CoreExportRunFixture.h"

#include "daw/core/ChainHooks.h"
#include "daw/core/project/ChainHarvest.h"
#include "daw/core/brain/BrainEntry.h"

#include "daw/content/SampleFinish.h"
#include "daw/export/DawLoudness.h"
#include "daw/export/ExportBorrow.h"
#include "tests/support/MeasureParts.h"
#include "tests/support/SoundFileTools.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/tempo/TimeSigSetting.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

namespace core_mix_measure_tests
{
    using qtest::enabledOf;

    /** The test's own octave balance of a file: one zero-padded transform of the whole file,
        every channel's energy added, each band's share of the whole in dB. */
    std::array<double, 10> ownBandsOf (const juce::File& file)
    {
        // Filled in by the read below; the bin frequencies further down are computed from it.
        double rate = 0.0;
        const auto samples = qtest::audio::read (file, &rate);
        // Finds the smallest power of two that holds the whole file. Three seconds at 44100 Hz are
        // 132300 samples, more than 2^17 = 131072, so the order becomes 18 and the transform
        // 262144 long.
        int order = 1;
        while ((1 << order) < samples.getNumSamples())
            ++order;
        const int size = 1 << order;
        juce::dsp::FFT fft (order);
        std::vector<double> power ((size_t) size / 2 + 1, 0.0);
        // Twice the transform size, because the real-only transform works in place and writes its
        // result as pairs of real and imaginary parts.
        std::vector<float> work ((size_t) size * 2);

        for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        {
            // The transform overwrites its input, so the buffer is cleared for each channel; the
            // zeros left behind the samples are the padding.
            std::fill (work.begin(), work.end(), 0.0f);
            std::copy (samples.getReadPointer (ch), samples.getReadPointer (ch) + samples.getNumSamples(), work.begin());
            // With true, just the non-negative frequencies are computed, which are the bins 0 to
            // size / 2 that the loop below reads.
            fft.performRealOnlyForwardTransform (work.data(), true);
            // Each bin between the two ends stands also for its mirror at the negative frequency
            // and counts twice. Bin 0 and the bin at half the sample rate have no mirror and count
            // once.
            for (int k = 0; k <= size / 2; ++k)
                power[(size_t) k] += (k == 0 || k == size / 2 ? 1.0 : 2.0)
                                     * ((double) work[(size_t) (2 * k)] * work[(size_t) (2 * k)]
                                        + (double) work[(size_t) (2 * k + 1)] * work[(size_t) (2 * k + 1)]);
        }

        // The whole takes in the bins outside the ten bands too, such as those below about 22 Hz,
        // so the shares may add up to slightly less than one.
        double whole = 0.0;
        for (auto p : power)
            whole += p;

        std::array<double, 10> bands {};
        for (int b = 0; b < 10; ++b)
        {
            // Band 5 is centred on 1000 Hz and each step is an octave: band 0 lies at 31.25 Hz,
            // band 9 at 16000 Hz.
            const double centre = 1000.0 * std::pow (2.0, b - 5);
            double energy = 0.0;
            // A band reaches half an octave to either side, 707 to 1414 Hz for the 1 kHz band. The
            // lower edge is included and the upper one is not, so no bin falls into two bands.
            for (int k = 0; k <= size / 2; ++k)
                if (const double f = k * rate / size; f >= centre / std::sqrt (2.0) && f < centre * std::sqrt (2.0))
                    energy += power[(size_t) k];
            // An empty band gets the floor of -100 dB without taking a logarithm of zero. A silent
            // file takes this path for all ten bands, so the division by a zero whole is never
            // reached.
            bands[(size_t) b] = energy > 0.0 ? std::max (10.0 * std::log10 (energy / whole), -100.0) : -100.0;
        }

        return bands;
    }

    /** The least-squares slope of band figures over their octave, in dB per octave. */
    double ownTiltOf (const std::array<double, 10>& bands)
    {
        // 4.5 is the mean of the band indices 0 to 9, and the division by 10 below is the mean
        // over the same ten bands; both would have to change with the number of bands.
        double mx = 4.5, my = 0.0;
        for (auto b : bands)
            my += b / 10.0;
        double sxy = 0.0, sxx = 0.0;
        for (int b = 0; b < 10; ++b)
        {
            sxy += (b - mx) * (bands[(size_t) b] - my);
            sxx += (b - mx) * (b - mx);
        }
        // For ten bands sxx is 82.5. Figures that fall by 1 dB per band give an sxy of -82.5 and
        // so a slope of -1 dB per octave.
        return sxy / sxx;
    }

    /** The four times oversampled peak of a file in dBTP. */
    double ownTruePeakOf (const juce::File& file)
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        // An unreadable file gives a figure so far off that no comparison with a tolerance can
        // pass by accident.
        if (! samplefinish::readWhole (file, buffer, rate))
            return -1000.0;
        // The floor of 1.0e-10 keeps the logarithm finite for a silent file, which then reads -200
        // dB.
        return 20.0 * std::log10 (std::max (samplefinish::peakBetweenSamples (buffer, false), 1.0e-10));
    }

    // The keys of the reply's bands_db, in the order of ownBandsOf(): the same index is used for
    // both, so the order must stay. "31.5" is the nominal name of the band computed at 31.25 Hz.
    const char* const bandNames[] = { "31.5", "63", "125", "250", "500", "1k", "2k", "4k", "8k", "16k" };

    class CoreMixMeasure : public core_export_run::ExportRunTest
    {
    protected:
        /** eq on, limiter (target -14) on, meter off, delay on. */
        void limiterChain (const char* target = "-14")
        {
            // The target is pasted into the JSON as it stands, so a caller can give a number or,
            // with its own quotes, a string. The four entries read "1101" through enabledOf(), and
            // the limiter is entry 1.
            masterChain().setChain (juce::JSON::parse (juce::String (R"({"entries":[{"type":"eq","enabled":true},)")
                                                       + R"({"type":"limiter","enabled":true,"target_lufs_i":)" + target + "},"
                                                       + R"({"type":"meter","enabled":false},{"type":"delay","enabled":true}]})"));
        }

        // The return value is the finished answer; first, when given, takes the immediate one,
        // which for a measure says only that the answer is deferred.
        juce::var measureWith (const char* key, const juce::String& args, juce::var* first = nullptr)
        {
            return exportWith (key, args, first);
        }

        /** Waits until what was posted to the message thread before now has run. */
        void drainMessages()
        {
            bool drained = false;
            // Posted messages are delivered in order, so once this one has run, those posted
            // before it have run as well.
            juce::MessageManager::callAsync ([&drained] { drained = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&drained] { return drained; }, 5000));
        }
    };
}

using namespace core_mix_measure_tests;
namespace te = tracktion::engine;

TEST_F (CoreMixMeasure, TheWholeMixIsMeasuredBeforeTheLimiterAndTheMakeUpWritten)
{
    addWave (0, 0.0, 3.0);
    limiterChain();
    juce::String statesDuringCut;
    // The cut exists only while the export runs, so the states are caught by this hook in the
    // middle of it. The string is read after the final reply has come.
    exportRun().afterMeasureCutForTest = [this, &statesDuringCut] { statesDuringCut = enabledOf (masterChain().getChainVar()); };

    juce::var first;
    const auto reply = measureWith ("mix.measure", "{}", &first);
    EXPECT_EQ (juce::JSON::toString (first, true), "{\"ok\": true, \"deferred\": true}");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    // The limiter and what follows it were off during the render and are back as they were.
    EXPECT_EQ (statesDuringCut, "1000");
    // The meter was off before and is off again: the way back restores each device's earlier state
    // and does not simply switch everything on.
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
    // The marker that remembers a device's state during the cut must go as well, or the chain
    // would still count as cut.
    EXPECT_FALSE (juce::JSON::toString (masterChain().getChainVar()).contains ("measure_cut_was_on"));

    // The kept 32-bit float file, in the measure folder, named by the time.
    const juce::File kept (reply["file"].toString());
    // The wildcard asks for a group of eight characters and one of six, and its star leaves room
    // for a suffix before the extension.
    EXPECT_EQ (kept.getParentDirectory(), dawsession::mixMeasureDir());
    EXPECT_TRUE (kept.getFileName().matchesWildcard ("mix ???????? ??????*.wav", false)) << kept.getFileName();
    // The kept file is measured again from disk, so the figures in the reply are checked against
    // the samples that were written.
    const auto measured = dawsession::measureLoudnessOfFile (kept);
    ASSERT_TRUE (measured.ok);
    EXPECT_NEAR ((double) reply["pre_limiter_lufs_i"], measured.integratedLufs, 0.06);
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (kept));
        ASSERT_NE (r, nullptr);
        // Float samples keep peaks above full scale, which a mix ahead of its limiter may have;
        // integer samples would clip them and spoil the measure.
        EXPECT_TRUE (r->usesFloatingPointData);
    }

    // The make-up toward the target, in the reply, the status line and the limiter.
    const double lufs = reply["pre_limiter_lufs_i"];
    // The make-up is the target minus the measured loudness, so a mix measured at -20 LUFS gets 6
    // dB toward -14.
    const double makeup = reply["makeup_db"];
    EXPECT_DOUBLE_EQ ((double) reply["target_lufs_i"], -14.0);
    EXPECT_NEAR (makeup, -14.0 - measured.integratedLufs, 0.051);
    EXPECT_EQ (runHost.lastLine(), "mix measured: " + juce::String (lufs, 1) + " LUFS into the master's limiter"
                                + juce::String::fromUTF8 (" \xe2\x80\x94 make-up ") + juce::String (makeup, 1)
                                + " dB for its -14.0 LUFS target");
    // Entry 1 is the limiter, so the figure in the reply is also the one the chain now holds.
    EXPECT_NEAR ((double) masterChain().getChainVar()["entries"][1]["makeup_db"], makeup, 0.051);

    // Three runs keep two files.
    measureWith ("mix.measure", "{}");
    measureWith ("mix.measure", "{}");
    EXPECT_EQ (dawsession::mixMeasureDir().findChildFiles (juce::File::findFiles, false, "*.wav").size(), 2);
}

TEST_F (CoreMixMeasure, TheBrainIsToldOnlyTheNetChangeOfTheMeasure)
{
    addWave (0, 0.0, 2.0);
    masterChain();
    // Harvesting comes before the chain is set: the checks below make sure that the node found
    // under "master" is this very chain and is wired, since otherwise its edits would not reach
    // the brain's queue.
    dawcore::chainharvest::harvest (*session);
    auto* master = dawcore::chainhooks::wiredNode (*session, "master");
    ASSERT_EQ (master, &masterChain());
    ASSERT_TRUE (master->isWired());
    limiterChain();
    // Setting the chain may post edits of its own. They are let through now, so that they count as
    // queued before the measure and are not taken for its changes.
    drainMessages();

    const auto before = masterChain().getChainVar();
    const int queuedBefore = session->brain().queued().size();
    ASSERT_TRUE ((bool) measureWith ("mix.measure", "{}")["ok"]);
    // Edits still on their way when the reply arrives have to reach the queue before it is read.
    drainMessages();
    auto sent = session->brain().queued();
    // The queue holds everything since the session began; what remains after this is what the
    // measure itself sent.
    sent.removeRange (0, queuedBefore);

    // The brain's copy: the chain it held before, with the master's device co-edits applied.
    auto copy = before.clone();
    // This points into the cloned chain, so the edits replayed below change the copy in place and
    // leave the chain captured before the measure as it was.
    auto* entries = copy["entries"].getArray();
    ASSERT_NE (entries, nullptr);

    for (const auto& url : sent)
    {
        // Each pair is split at its first "=" and unescaped only afterwards, so an escaped "&" or
        // "=" inside a value can't be taken for a separator.
        juce::StringPairArray query;
        for (const auto& pair : juce::StringArray::fromTokens (url.fromFirstOccurrenceOf ("?", false, false), "&", ""))
            query.set (pair.upToFirstOccurrenceOf ("=", false, false),
                       juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));

        // The measured loudness into the master's limiter: the brain derives the make-up from it
        // and the limiter's target, as the session does.
        if (url.startsWith ("/api/set_master_loudness?"))
        {
            const double measured = query["pre_limiter_lufs_i"].getDoubleValue();
            // Only a limiter that has a target can derive a make-up: with a target of -14, a sent
            // loudness of -20 gives 6 dB.
            for (auto& e : *entries)
                if (e["type"].toString() == "limiter" && e.hasProperty ("target_lufs_i"))
                {
                    e.getDynamicObject()->setProperty ("pre_limiter_lufs_i", measured);
                    e.getDynamicObject()->setProperty ("makeup_db", (double) e["target_lufs_i"] - measured);
                }
            continue;
        }

        // Other requests don't touch the master's devices and have no effect on the copy.
        if (query["stem"] != "master" || ! url.startsWith ("/api/device_"))
            continue;

        // Counts from zero among the entries of one type: occurrence 1 of "eq" means the second
        // eq. The type is compared first, so the count goes down on matching entries only, and it
        // turns negative after the hit, which rules out a second one.
        int occurrence = query["occurrence"].getIntValue();
        juce::DynamicObject* entry = nullptr;
        for (auto& e : *entries)
            if (e["type"].toString() == query["device"] && occurrence-- == 0)
                entry = e.getDynamicObject();

        // An edit for a device the copy doesn't have means the two sides have already parted, so
        // the replay stops here.
        ASSERT_NE (entry, nullptr) << url;

        // Switches and parameter values are the only device edits accepted. Anything else under
        // /api/device_ would alter the chain's structure and fails the test.
        if (url.startsWith ("/api/device_enabled?"))
            entry->setProperty ("enabled", query["enabled"] == "true");
        else if (url.startsWith ("/api/device_param?"))
            entry->setProperty (juce::Identifier (query["param"]), query["value"].getDoubleValue());
        else
            ADD_FAILURE() << "a structure change the measure did not make: " << url;
    }

    // Switch for switch and number for number, the copy is the chain the session holds now.
    const auto now = masterChain().getChainVar();
    // The entries are compared by index, so the lengths must agree first.
    ASSERT_EQ (now["entries"].size(), entries->size());
    for (int i = 0; i < entries->size(); ++i)
    {
        const auto& held = (*entries)[i];
        const auto& real = now["entries"][i];
        // An entry without the property counts as switched on, on both sides.
        EXPECT_EQ ((bool) held.getProperty ("enabled", true), (bool) real.getProperty ("enabled", true)) << i;

        // The properties of both sides are walked, so a number that only one of them holds is
        // found too: the side that lacks it reads -999 and the comparison fails.
        for (auto* side : { held.getDynamicObject(), real.getDynamicObject() })
            for (const auto& property : side->getProperties())
                if (property.name.toString() != "type" && property.name.toString() != "enabled"
                    && (property.value.isDouble() || property.value.isInt() || property.value.isBool()))
                {
                    // The loudness goes with two decimals, and the make-up follows from it.
                    const bool fromLoudness = property.name.toString() == "pre_limiter_lufs_i" || property.name.toString() == "makeup_db";
                    // Rounding to two decimals is off by at most 0.005, hence 0.0051 for the
                    // loudness and the make-up derived from it; other numbers must match to
                    // 1.0e-6.
                    EXPECT_NEAR ((double) held.getProperty (property.name, -999.0), (double) real.getProperty (property.name, -999.0),
                                 fromLoudness ? 0.0051 : 1.0e-6)
                        << i << " " << property.name.toString() << "\n" << sent.joinIntoString ("\n");
                }
    }

    // Without this the comparison above could also pass on a chain that the measure had not
    // changed at all.
    EXPECT_TRUE (now["entries"][1].hasProperty ("makeup_db")) << "the make-up is a real change, and the brain can tell it";
}

TEST_F (CoreMixMeasure, TheMeasureHearsTheMixAfterAndBeforeTheMastersDevicesAsTheExportDoes)
{
    // A known spectrum on the first track: pink noise, then a sine at 1 kHz; the master's
    // neutral EQ and its limiter toward -14 LUFS.
    struct Case { const char* name; juce::AudioBuffer<float> sound; bool pink; };
    // The pink flag chooses the expectations further down: a full spectrum can be compared band by
    // band, a single tone fills just one band.
    const Case cases[] = { { "pink", qtest::audio::pink (0.3f, 3.0, 44100.0), true },
                           { "sine", qtest::audio::sine (1000.0, 0.1f, 3.0, 44100.0), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture's own wave file, pointed at this case's sound before addWave() is called.
        wav = home().getChildFile (juce::String (c.name) + ".wav");
        ASSERT_TRUE (qtest::audio::write (wav, c.sound, 44100.0));
        // Clears the first ten seconds of the track, so the second case doesn't play on top of the
        // three-second clip of the first.
        track (0).deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (10.0) }, nullptr);
        addWave (0, 0.0, 3.0, 0.0, c.name);
        // Set afresh for each case, because a measure writes its make-up into the limiter and the
        // sine would otherwise start with the figure found for the pink noise.
        masterChain().setChain (juce::JSON::parse (R"({"entries":[{"type":"eq","enabled":true},)"
                                                   R"({"type":"limiter","enabled":true,"target_lufs_i":-14}]})"));

        const auto reply = measureWith ("mix.measure", "{}");
        ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
        const auto after = reply["after_master"], before = reply["before_master"];
        ASSERT_TRUE (after.isObject() && ! after.hasProperty ("error")) << juce::JSON::toString (reply);
        ASSERT_TRUE (before.isObject() && ! before.hasProperty ("error")) << juce::JSON::toString (reply);
        // peak_dbfs is taken at different points depending on the chain, and this text says which;
        // with a limiter it is the level going in.
        EXPECT_TRUE (reply["peak_dbfs_stage"].toString().startsWith ("into the master's limiter")) << juce::JSON::toString (reply);

        // Nothing ahead of the limiter but a neutral EQ: before the master is what went into
        // its limiter, and well below the limiter's target.
        EXPECT_NEAR ((double) before["lufs_i"], (double) reply["pre_limiter_lufs_i"], 0.11);
        EXPECT_NEAR ((double) before["peak_dbfs"], (double) reply["peak_dbfs"], 0.011);
        // At least 3 dB under the target, so the limiter's make-up has a real effect and the
        // figures before and after the master can't be mistaken for each other.
        EXPECT_LT ((double) before["lufs_i"], -17.0);

        // After the master: what the export of the same mix holds.
        const auto exported = measureWith ("session.export", R"({"format":"wav","bit_depth":32})");
        // The export follows the measure, so it runs through the limiter with the make-up that was
        // just written.
        ASSERT_TRUE ((bool) exported["ok"]) << juce::JSON::toString (exported);
        const juce::File file (exported["file"].toString());
        ASSERT_TRUE (file.existsAsFile()) << juce::JSON::toString (exported);
        const auto loudness = dawsession::measureLoudnessOfFile (file);
        ASSERT_TRUE (loudness.ok);
        EXPECT_NEAR ((double) after["lufs_i"], loudness.integratedLufs, 0.1);
        EXPECT_NEAR ((double) after["lufs_i"], -14.0, 0.5) << "the limiter brings the mix to its target";
        // The peak is computed here from the exported file, so the reply is compared with what
        // really went to disk.
        EXPECT_NEAR ((double) after["true_peak_dbtp"], ownTruePeakOf (file), 0.1);
        EXPECT_NEAR ((double) after["peak_dbfs"], loudness.peakDbfs, 0.1);
        if (qtest::tools::hasLoudnessReference())
            EXPECT_NEAR ((double) after["lufs_i"], qtest::tools::loudnessReference (file).lufs, 0.1);

        // The octave balance against the test's own analysis of the exported samples.
        const auto own = ownBandsOf (file);
        ASSERT_TRUE (after["bands_db"].isObject()) << juce::JSON::toString (reply);
        for (int b = 0; b < 10; ++b)
        {
            const double heard = after["bands_db"][bandNames[b]];
            // For the sine, only bands above -30 dB are compared closely. Far below that a band
            // holds little more than leakage, on which two analyses need not agree to half a dB,
            // so it is enough that both find it low.
            if (c.pink || own[(size_t) b] > -30.0)
                EXPECT_NEAR (heard, own[(size_t) b], 0.5) << bandNames[b];
            else
                EXPECT_LT (heard, -30.0) << bandNames[b] << ": a sine at 1 kHz leaves this band empty";
        }

        if (c.pink)
        {
            // Pink noise: every octave alike, so no tilt to speak of.
            EXPECT_NEAR ((double) after["tilt_db_per_oct"], ownTiltOf (own), 0.2);
            // Pink noise has equal energy in each octave, so the ten bands lie near -10 dB apiece,
            // a tenth of the whole, and the slope is close to zero.
            EXPECT_NEAR ((double) after["tilt_db_per_oct"], 0.0, 0.6);
        }
        else
        {
            // All of the tone's energy lies between 707 and 1414 Hz, and a share of one is 0 dB.
            EXPECT_NEAR ((double) after["bands_db"]["1k"], 0.0, 0.2);
        }
    }
}

TEST_F (CoreMixMeasure, WithoutALimiterTheMeasureNamesThePeakAfterTheMaster)
{
    addWave (0, 0.0, 2.0);
    const auto reply = measureWith ("mix.measure", "{}");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_TRUE (reply["peak_dbfs_stage"].toString().startsWith ("after the master's devices")) << juce::JSON::toString (reply);
    // With no limiter there is no point to cut at, so the figure called pre-limiter is that of the
    // finished mix, and both peaks agree as well.
    EXPECT_NEAR ((double) reply["after_master"]["lufs_i"], (double) reply["pre_limiter_lufs_i"], 0.051);
    EXPECT_NEAR ((double) reply["after_master"]["peak_dbfs"], (double) reply["peak_dbfs"], 0.0051);
    EXPECT_TRUE (reply["before_master"].isObject());
    // The part before the master is given without an octave balance here, so a reader of the reply
    // must not count on bands_db in it.
    EXPECT_FALSE (reply["before_master"].hasProperty ("bands_db"));
}

TEST_F (CoreMixMeasure, AnExportCarriesThePreLimiterMeasureOnlyTowardATarget)
{
    addWave (0, 0.0, 2.0);
    limiterChain();
    const auto measure = measureWith ("mix.measure", "{}");
    const auto exported = measureWith ("session.export", R"({"format":"wav"})");
    ASSERT_TRUE ((bool) exported["ok"]) << juce::JSON::toString (exported);
    ASSERT_TRUE (exported.hasProperty ("measured"));
    // Equal although the first measure has written a make-up into the limiter in between: the
    // loudness is taken ahead of the limiter, so the make-up can't feed back into it.
    EXPECT_DOUBLE_EQ ((double) exported["measured"]["pre_limiter_lufs_i"], (double) measure["pre_limiter_lufs_i"]);
    EXPECT_FALSE (exported["measured"].hasProperty ("file")) << "an export keeps no measure file";

    // A limiter whose target is no number: no measure.
    limiterChain ("\"loud\"");
    // A target that is not a number makes no error. The export goes through, and its reply just
    // lacks the measured block.
    const auto plain = measureWith ("session.export", R"({"format":"wav"})");
    ASSERT_TRUE ((bool) plain["ok"]);
    EXPECT_FALSE (plain.hasProperty ("measured"));
}

TEST_F (CoreMixMeasure, PartsAreMeasuredAloneWithTheSongsSections)
{
    setBpm (240.0);     // one 4/4 bar a second
    setTrackCount (3);
    track (0).setName ("Drums");
    track (1).setName ("Keys");
    track (2).setName ("Pad");
    addWave (0, 0.0, 4.0);
    // The last clip ends at 20 s, which sets the end of the mix and so of the last section.
    addWave (1, 16.0, 20.0);

    const auto reply = measureWith ("mix.measure",
        R"({"parts":[{"name":"Beat","tracks":["Drums"]},{"name":"Chords","tracks":["Keys"]},{"name":"Air","tracks":["Pad"]}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["master_devices"].toString(), "off: each part before the master's devices");

    // Sections are eight bars long, and a bar lasts 1 s here. The third is still named for its
    // full range, bars 17-24, but ends at 20 s with the mix.
    EXPECT_EQ (juce::JSON::toString (reply["sections"], true),
               "[{\"name\": \"bars 1-8\", \"start_s\": 0.0, \"end_s\": 8.0}, {\"name\": \"bars 9-16\", \"start_s\": 8.0, \"end_s\": 16.0}, "
               "{\"name\": \"bars 17-24\", \"start_s\": 16.0, \"end_s\": 20.0}]");

    // Refers into the reply's own array, so the reply has to stay alive as long as parts is used.
    const auto& parts = *reply["parts"].getArray();
    ASSERT_EQ (parts.size(), 3);
    EXPECT_TRUE (parts[0].hasProperty ("lufs_i"));
    EXPECT_TRUE (parts[1].hasProperty ("lufs_i"));
    // The Pad track has no clip. Silence has no loudness to give, so the part is flagged as silent
    // and carries no figure.
    EXPECT_TRUE ((bool) parts[2]["silent"]);
    EXPECT_FALSE (parts[2].hasProperty ("lufs_i"));
    EXPECT_EQ (juce::File (parts[0]["file"].toString()).getFileName(), "Beat.wav");

    // Each part alone: the Beat render is silent where only Keys plays.
    const auto beat = qtest::audio::read (juce::File (parts[0]["file"].toString()));
    const int rate = 44100;
    // The last look below reads the second from 17 to 18 s, so the file must be longer than that.
    ASSERT_GT (beat.getNumSamples(), 18 * rate);
    // One second from 1 s on, where the Drums clip plays; the line below takes the second from 17
    // s, where only Keys has a clip.
    EXPECT_GT (beat.getMagnitude (0, rate, rate), 0.3f);
    EXPECT_LT (beat.getMagnitude (0, 17 * rate, rate), 1.0e-5f);
    EXPECT_EQ (runHost.lastLine(), "measured 3 parts on their own");
    EXPECT_FALSE (track (1).isMuted (false)) << "the mutes went back";
}

TEST_F (CoreMixMeasure, TwoPartsOfOneNameWriteTwoFiles)
{
    addWave (0, 0.0, 1.0);
    addWave (1, 0.0, 1.0);
    exportRun().request.measure = true;
    // Same name, different tracks: the second file gets " 2" added, since otherwise its render
    // would overwrite the first.
    exportRun().request.parts = { { "Drums", { "Audio 1" } }, { "Drums", { "Audio 2" } } };
    // The request is filled in by hand here and carries a target path, but the files in the reply
    // are named after the parts.
    exportRun().request.file = home().getChildFile ("unused.wav").getFullPathName();
    const auto got = exportFromRequest();

    ASSERT_TRUE ((bool) got["ok"]) << juce::JSON::toString (got);
    EXPECT_EQ (juce::File (got["parts"][0]["file"].toString()).getFileName(), "Drums.wav");
    EXPECT_EQ (juce::File (got["parts"][1]["file"].toString()).getFileName(), "Drums 2.wav");
}

TEST_F (CoreMixMeasure, EightPartsAreMeasured)
{
    addWave (0, 0.0, 1.0);

    const auto reply = measureWith ("mix.measure", qtest::measurePartsArgs (8, R"(["Audio 1"])"));
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    // The count is checked as well, since ok alone wouldn't show that a part had been left out.
    EXPECT_EQ (reply["parts"].getArray()->size(), 8);
}

TEST_F (CoreMixMeasure, AChainLeftCutIsUncutWhenTheBorrowGoesBackAndWhenTheEditOpens)
{
    addWave (0, 0.0, 1.0);
    limiterChain();
    session->save();

    // The quit flow's way back: the cut chain is uncut by the put-back itself.
    exportRun().takeBorrow();
    // The steps of an export are called by hand, without a render. The borrow must be taken first,
    // as it is what putBack() returns.
    exportRun().cutMasterChain();
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1000");
    exportRun().putBack();
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
    EXPECT_FALSE (juce::JSON::toString (masterChain().getChainVar()).contains ("measure_cut_was_on"));

    // A stored chain that a measure left cut opens uncut.
    masterChain().setChain (dawsession::chainCutAtLastLimiter (masterChain().getChainVar()));
    // The return value is the number of chains that were uncut.
    EXPECT_EQ (dawsession::uncutMeasuredChains (edit()), 1);
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
    // The first call removed the marker, so a second finds nothing to do and can't change the
    // chain again.
    EXPECT_EQ (dawsession::uncutMeasuredChains (edit()), 0);
}

TEST_F (CoreMixMeasure, ACancelAfterTwoOfFourPartsAnswersTheTwo)
{
    addWave (0, 0.0, 1.0);
    addWave (1, 0.0, 1.0);
    // Parts are counted from 0, so index 2 is the third, C. The cancel comes as C begins, when A
    // and B are already measured.
    exportRun().stageForTest = [this] (const juce::String& stage, int index) { if (stage == "part" && index == 2) exportRun().cancel = true; };

    const auto reply = measureWith ("mix.measure",
        R"({"parts":[{"name":"A","tracks":["Audio 1"]},{"name":"B","tracks":["Audio 2"]},{"name":"C","tracks":["Audio 1"]},{"name":"D","tracks":["Audio 2"]}]})");
    // Taken out again so that the hook can't cancel a later run.
    exportRun().stageForTest = nullptr;

    EXPECT_FALSE ((bool) reply["ok"]);
    EXPECT_EQ (reply["error"].toString(), "the measure was cancelled");
    // A cancelled measure reports failure and still hands over the parts it finished, so a caller
    // should look at parts even when ok is false.
    ASSERT_EQ (reply["parts"].getArray()->size(), 2);
    EXPECT_EQ (reply["parts"][1]["name"].toString(), "B");
    EXPECT_EQ (runHost.lastLine(), "the measure was cancelled");
    // The mutes that set a part apart have to go back after a cancel too, not just at the regular
    // end.
    EXPECT_FALSE (track (0).isMuted (false));
}

TEST_F (CoreMixMeasure, AnEditFileSavedWithItsChainCutOpensUncut)
{
    limiterChain();
    // Cut by hand and then saved, which leaves the file as it would be if the session had been
    // saved in the middle of a measure.
    masterChain().setChain (dawsession::chainCutAtLastLimiter (masterChain().getChainVar()));
    ASSERT_EQ (enabledOf (masterChain().getChainVar()), "1000");
    session->save();
    const auto folder = session->folder();
    // Makes sure the cut really reached the file; without the marker there, opening it would prove
    // nothing.
    ASSERT_TRUE (folder.getChildFile ("session.tracktionedit").loadFileAsString().contains ("measure_cut_was_on"));

    reopen (false);

    // The chain is fetched anew after the reopening, and its states come from the file alone: the
    // limiter and the delay are on again, the meter stays off.
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
    EXPECT_FALSE (juce::JSON::toString (masterChain().getChainVar()).contains ("measure_cut_was_on"));
}

TEST_F (CoreMixMeasure, AMixMadeToMeasureMinus20LufsReadsSoInLibebur128AndTheStatusLine)
{
    if (! qtest::tools::hasLoudnessReference())
        GTEST_SKIP() << "the loudness reference (libebur128, libsndfile; tools/setup.sh) is not built";

    // A stereo 997 Hz tone at -20 dBFS measures -20 LUFS.
    const auto tone = home().getChildFile ("tone-20.wav");
    // The amplitude is 10^(-20/20) = 0.1. The loudness adds the energy of both channels, so the
    // same tone in a single channel would read about 3 dB lower.
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (997.0, std::pow (10.0f, -20.0f / 20.0f), 6.0, 44100.0, 2), 44100.0, 24));
    track (0).insertWaveClip ("tone", tone, { { te::TimePosition(), te::TimePosition::fromSeconds (6.0) }, {} }, te::DeleteExistingClips::no);
    limiterChain();

    const auto reply = measureWith ("mix.measure", "{}");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
    // The whole text is compared, so the measured figure has to round to -20.0, and -14 minus -20
    // gives the 6.0 dB.
    EXPECT_EQ (runHost.lastLine(), juce::String::fromUTF8 ("mix measured: -20.0 LUFS into the master's limiter \xe2\x80\x94 make-up 6.0 dB for its -14.0 LUFS target"));

    const juce::File kept (reply["file"].toString());
    const auto theirs = qtest::tools::loudnessReference (kept);
    ASSERT_TRUE (theirs.ok) << kept.getFullPathName();
    // 0.1 for the agreement of the two meters and 0.05 for a reply rounded to one decimal.
    EXPECT_NEAR ((double) reply["pre_limiter_lufs_i"], theirs.lufs, 0.1 + 0.05);
    EXPECT_NEAR (theirs.lufs, -20.0, 0.1);
}

TEST_F (CoreMixMeasure, AnExportTheBrainAbandonsStopsWithoutAnsweringAndSaysSo)
{
    addWave (0, 0.0, 3.0);
    limiterChain();

    // Held on the export thread after its pre-limiter measure cut the chain, until the
    // abandon has been taken.
    std::atomic<bool> held { false }, release { false };
    // Blocks the export thread while the chain is cut. The wait ends by itself after about 20 s,
    // so a check that fails before release is set can't hold the thread for good.
    exportRun().afterMeasureCutForTest = [&]
    {
        held = true;
        for (int waited = 0; ! release && waited < 20000; waited += 5)
            juce::Thread::sleep (5);
    };

    // As the brain's request number 9 on a session no window holds.
    auto answered = std::make_shared<bool> (false);
    const auto file = bounces().getChildFile ("gone.wav");
    auto args = juce::JSON::parse (R"({"format":"wav"})");
    args.getDynamicObject()->setProperty ("file", file.getFullPathName());
    // The callback shares ownership of the flag, so a late call would still write to valid memory.
    dawcore::brainentry::answer (*session, "session.export", args, 0, 9, [answered] (const juce::var&) { *answered = true; });
    // The abandon is tried only once the export is known to stand still in the middle of its
    // measure; pumping keeps the message thread working meanwhile.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return held.load(); }, 20000));
    EXPECT_EQ (exportRun().answerWaitingRequest, 9);

    // Another request's abandon changes nothing; this one's drops the answer and cancels.
    dawcore::brainentry::abandon (*session, 8);
    EXPECT_FALSE (exportRun().cancel.load());
    EXPECT_NE (exportRun().answerWaiting, nullptr);
    dawcore::brainentry::abandon (*session, 9);
    EXPECT_EQ (runHost.lastLine(), juce::String::fromUTF8 ("\xe2\x9a\xa0 the agent stopped waiting for its export \xe2\x80\x94 cancelled"));
    // -1 stands for no waiting request. The number and the callback are cleared together, so a
    // later answer has nowhere to go.
    EXPECT_EQ (exportRun().answerWaitingRequest, -1);
    EXPECT_EQ (exportRun().answerWaiting, nullptr);
    EXPECT_TRUE (exportRun().cancel.load());

    // Counted before the export is let go, so the wait below sees the answer that the cancelled
    // run gives to the host.
    const int answersBefore = runHost.answers.size();
    release = true;
    // Both are needed: the host has its answer, and the thread has ended, so nothing still uses
    // the hook or the local flags it refers to when they go away.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return runHost.answers.size() > answersBefore && ! exportRun().thread().isThreadRunning(); }, 20000));
    exportRun().afterMeasureCutForTest = nullptr;

    // The host heard of the outcome, but the abandoned request itself must stay without an answer.
    EXPECT_FALSE (*answered);
    EXPECT_TRUE (runHost.saw ("export cancelled")) << runHost.statusText();
    EXPECT_FALSE (file.exists());
    // Neither the target nor the .exporting file beside it may remain.
    EXPECT_FALSE (bounces().getChildFile ("gone.exporting.wav").exists());
    EXPECT_FALSE (exportRun().borrow.held);
    // The cancel arrived while the chain was cut, so this shows that the way back runs on an
    // abandoned export too.
    EXPECT_EQ (enabledOf (masterChain().getChainVar()), "1101");
}
