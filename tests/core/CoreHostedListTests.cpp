// The device view's list of a track's plug-ins on a headless session: one entry per hosted
// plug-in, rack, drum kit, arpeggiator and instrument, at its position in the whole plug-in
// list with its item id last; and the sampler box's waveform, read from the first minute of
// the file, lifted when quiet and kept per path.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/core/HostedList.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawEngineBehaviour.h"

#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ProgramEngine.h"
#include "tests/support/TempHome.h"
#include "engine/io/AudioFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace core_hosted_list_tests
{
    namespace te = tracktion::engine;

    // Given as UTF-8 bytes and converted explicitly, because juce::String expects plain ASCII from
    // an ordinary char literal.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    // Gives an object's keys in the order they were set, which JUCE's property set keeps, so
    // comparing two such lists checks the order of an entry's fields as well as their presence.
    // Anything but an object gives no keys.
    juce::StringArray keysOf (const juce::var& item)
    {
        juce::StringArray keys;
        if (auto* o = item.getDynamicObject())
            for (auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }

    // Turns a JSON array into plain doubles that can be compared exactly; any other value gives an
    // empty vector, so a missing "peaks" field shows up as size 0.
    std::vector<double> numbersOf (const juce::var& list)
    {
        std::vector<double> out;
        if (auto* a = list.getArray())
            for (auto& v : *a)
                out.push_back ((double) v);
        return out;
    }

    // Reads the file directly with a format manager of its own, past the session's per-path cache,
    // so a test may write the same file name again and see the new content.
    std::vector<double> peaksOfFile (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        return numbersOf (dawcore::hostedlist::readPeaks (formats, file));
    }

    /** A float WAV of silence with single samples set on the left channel. */
    juce::File spikes (const juce::File& file, int length, const std::vector<std::pair<int, float>>& at)
    {
        // The buffer's memory starts out undefined, so it is cleared before the few samples are
        // set.
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        for (auto [i, v] : at)
            b.setSample (0, i, v);
        // 32 bits keep the samples as floats, so values above 1.0 and as small as 2.0e-7 survive
        // the trip through the file.
        EXPECT_TRUE (qtest::audio::write (file, b, 44100.0, 32));
        return file;
    }
}

using namespace core_hosted_list_tests;

TEST (CoreHostedListPeaks, TheSlotsOfATenSecondSampleRead4096SamplesFromTheirStartExceptTheLast)
{
    struct Case { int slot; juce::int64 start; int count; };
    // A slot starts at trunc(441000 * slot / 144), which is 3062.5 samples per slot: slot 1 at
    // 3062, slot 3 at 9187. Each reads 4096 samples, so neighbours overlap by about a thousand.
    // Slot 143 starts at 437937 and is cut to the 441000 - 437937 = 3063 samples that remain.
    for (const auto& c : std::vector<Case> { { 0, 0, 4096 }, { 1, 3062, 4096 }, { 2, 6125, 4096 }, { 3, 9187, 4096 },
                                             { 142, 434875, 4096 }, { 143, 437937, 3063 } })
    {
        const auto [start, count] = dawcore::hostedlist::peakSlot (441000, c.slot);
        EXPECT_EQ (start, c.start) << c.slot;
        EXPECT_EQ (count, c.count) << c.slot;
    }

    // A window shorter than a slot's read: the slots crowd together and the last reads one sample.
    EXPECT_EQ (dawcore::hostedlist::peakSlot (144, 143), (std::pair<juce::int64, int> { 143, 1 }));
    // Slot 143 of 100 samples starts at trunc(100 * 143 / 144) = 99, which leaves one sample; no
    // slot comes out empty even with fewer samples than slots.
    EXPECT_EQ (dawcore::hostedlist::peakSlot (100, 143).second, 1);
    // From the start the whole window is read, since 4096 samples are more than it holds.
    EXPECT_EQ (dawcore::hostedlist::peakSlot (100, 0).second, 100);
}

TEST (CoreHostedListPeaks, EachSlotIsTheLoudestOfTheLeftChannelOverItsOwnRead)
{
    // The left channel rises from 0 to 1 over ten seconds at 44.1 kHz, so a slot's value tells
    // the last sample it read; the right channel is loud throughout and must not count.
    qtest::ScopedTempHome home;
    constexpr int length = 441000;
    juce::AudioBuffer<float> ramp (2, length);
    for (int i = 0; i < length; ++i)
    {
        // Divided by length - 1 so that the last sample is exactly 1.0. With the loudest value at
        // full scale the peaks are not lifted, and each one can be turned back into a sample
        // position.
        ramp.setSample (0, i, (float) ((double) i / (length - 1)));
        ramp.setSample (1, i, 0.95f);
    }
    const auto file = home.home().getChildFile ("ramp.wav");
    ASSERT_TRUE (qtest::audio::write (file, ramp, 44100.0, 32));

    const auto peaks = peaksOfFile (file);
    ASSERT_EQ (peaks.size(), 144u);

    // Slot 143 is left out because its read is cut short at the end of the file, so the distance
    // of 4095 used below does not hold for it.
    for (int j = 0; j < 143; ++j)
    {
        // Undoes the ramp's scaling to find the position of the loudest sample; rounding takes up
        // the small error of the float values.
        const auto lastRead = (juce::int64) std::llround (peaks[(size_t) j] * (length - 1));
        // A read of 4096 samples ends 4095 after its start. Slot 1 ends at sample 7157, and 7157 -
        // 4095 = 3062 = trunc(441000 / 144).
        EXPECT_EQ (lastRead - 4095, (juce::int64) ((double) length * j / 144)) << "slot " << j;
    }
    EXPECT_DOUBLE_EQ (peaks[143], 1.0) << "the last slot reads to the end of the file";
    EXPECT_NEAR (peaks[1], (3062.0 + 4095.0) / (length - 1), 1.0e-6);
}

TEST (CoreHostedListPeaks, QuietSamplesAreLiftedAtMostTwentyFiveTimes)
{
    qtest::ScopedTempHome home;
    constexpr int length = 44100;   // one second: slot j starts at 306.25 j
    // One factor, taken from the loudest peak of the whole picture, applies to every slot, so the
    // second sample keeps its proportion to the first: with 0.02 as the loudest, the factor is 25
    // and 0.01 shows as 0.25.
    struct Case { float loud, other; double loudShown, otherShown; };
    const std::vector<Case> table {
        { 0.02f, 0.01f, 0.5, 0.25 },             // 1 / 0.02 would be 50: held at 25
        { 0.5f, 0.25f, 1.0, 0.5 },               // lifted to full scale
        { 0.04f, 0.02f, 1.0, 0.5 },              // exactly 25 times
        { 1.0f, 0.5f, 1.0, 0.5 },                // at full scale: as read
        { 1.5f, 0.5f, 1.5, 0.5 },                // over full scale: as read
        { 5.0e-7f, 2.0e-7f, 5.0e-7, 2.0e-7 },    // below one millionth: as read
    };

    for (const auto& c : table)
    {
        // The loud sample sits in slot 10's own span, the other one in slot 100's.
        const auto file = spikes (home.home().getChildFile ("quiet.wav"), length, { { 3063 + 100, c.loud }, { 30625 + 100, c.other } });
        // Slot 10 reads samples 3062 to 7157 and finds the loud one at 3163. Slot 100 starts at
        // 30625 and finds the other at 30725. Neither read reaches the other's sample, so each
        // shows one value alone.
        const auto peaks = peaksOfFile (file);
        ASSERT_EQ (peaks.size(), 144u);
        // The tolerance scales with the expected value. A fixed 1.0e-5 would let the row of 5.0e-7
        // pass even if the slot read as silence.
        EXPECT_NEAR (peaks[10], c.loudShown, c.loudShown * 1.0e-5) << c.loud;
        EXPECT_NEAR (peaks[100], c.otherShown, c.otherShown * 1.0e-5) << c.loud;
        // Slot 50 reads samples 15312 to 19407, where nothing was set; silence has to stay exactly
        // zero whatever the factor.
        EXPECT_EQ (peaks[50], 0.0) << c.loud;
    }
}

TEST (CoreHostedListPeaks, OnlyTheFirstMinuteCounts)
{
    qtest::ScopedTempHome home;
    // One second longer than the minute that is read: 488000 samples, of which the first 480000
    // form the window.
    constexpr int rate = 8000, length = 61 * rate;
    // Loud only after 60 s, just past what the last slot may read (it stops at the window's
    // end): nothing of it shows; a quiet click at 59 s is lifted to full scale.
    const auto file = home.home().getChildFile ("long.wav");
    juce::AudioBuffer<float> b (1, length);
    b.clear();
    // Sample 480010. Slot 143 starts at 476666, and a full read of 4096 would run to 480761 and
    // take this sample in; it stays out only because the read is cut at 480000.
    b.setSample (0, 60 * rate + 10, 0.9f);
    // Sample 472000, inside slot 141, which starts at 470000; slot 140 reads no further than
    // 470761 and slot 142 starts at 473333.
    b.setSample (0, 59 * rate, 0.3f);
    ASSERT_TRUE (qtest::audio::write (file, b, rate, 32));
    const auto peaks = peaksOfFile (file);
    ASSERT_EQ (peaks.size(), 144u);
    // This maximum would be 1.0 with the 0.9 included too. The check of slot 141 tells the two
    // apart: lifted by 1 / 0.9 instead of 1 / 0.3, the click would show as only 0.33.
    EXPECT_NEAR (*std::max_element (peaks.begin(), peaks.end()), 1.0, 1.0e-6) << "0.3 lifted, 0.9 never read";
    // 59 s of a 60 s window falls in slot trunc(144 * 59 / 60) = 141.
    EXPECT_NEAR (peaks[141], 1.0, 1.0e-6);
}

TEST (CoreHostedListPeaks, WavFlacAndMp3FilesAllGiveAPicture)
{
    qtest::ScopedTempHome home;
    // At 220 Hz a read of 4096 samples covers about 20 periods, so every full read meets a crest
    // and the slots should come out nearly equal.
    const auto tone = qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0, 2);
    const auto wav = home.home().getChildFile ("tone.wav"), flac = home.home().getChildFile ("tone.flac"),
               mp3 = home.home().getChildFile ("tone.mp3");
    ASSERT_TRUE (qtest::audio::write (wav, tone, 44100.0, 24));
    ASSERT_TRUE (qtest::audio::write (flac, tone, 44100.0, 24, qtest::audio::Format::flac));

    // A lossy file's steady tone comes back a little less even.
    std::vector<std::pair<juce::File, double>> files { { wav, 0.99 }, { flac, 0.99 } };
    // The MP3 is made by an outside program. The exit code is asked for only after the process has
    // finished, and the file must really exist before it joins the table. A failure here is
    // recorded without ending the test, so the WAV and FLAC files are still checked.
    juce::ChildProcess sox;
    if (sox.start (juce::StringArray { "sox", wav.getFullPathName(), mp3.getFullPathName() }) && sox.waitForProcessToFinish (30000)
        && sox.getExitCode() == 0 && mp3.existsAsFile())
        files.push_back ({ mp3, 0.75 });
    else
        ADD_FAILURE() << "sox could not write an MP3 file (tools/setup.sh installs sox with libsox-fmt-mp3)";

    for (const auto& [file, evenness] : files)
    {
        // The file's extension differs but the reading path is the same, so all the formats must
        // give the full 144 slots.
        const auto peaks = peaksOfFile (file);
        ASSERT_EQ (peaks.size(), 144u) << file.getFileName();
        EXPECT_NEAR (*std::max_element (peaks.begin(), peaks.end()), 1.0, 1.0e-6) << file.getFileName() << ": 0.5 lifted twice";
        // Every slot of a steady tone is about as loud (an MP3's encoder delay and padding touch
        // only the first and the last few).
        EXPECT_GT (*std::min_element (peaks.begin() + 1, peaks.begin() + 130), evenness) << file.getFileName();
    }
}

TEST (CoreHostedListPeaks, ReversedPeaksTurnAnArrayAroundAndAnythingElseIntoAnEmptyOne)
{
    // The input is any JSON value, not just an array: the text, the void value and the object must
    // all give an empty array, so a caller can treat the result as an array without asking.
    struct Case { juce::var in; juce::String out; };
    const std::vector<Case> table {
        { juce::JSON::parse ("[0.1, 0.5, 1]"), "[1, 0.5, 0.1]" },
        { juce::JSON::parse ("[]"), "[]" },
        { juce::var ("0.5"), "[]" },
        { juce::var(), "[]" },
        { juce::JSON::parse (R"({"a": 1})"), "[]" },
    };
    for (const auto& c : table)
        EXPECT_EQ (juce::JSON::toString (dawcore::hostedlist::reversedPeaks (c.in), true), c.out) << juce::JSON::toString (c.in, true);
}

/** The list on a session with the built test plug-ins known and the program's engine hooks
    (the quarantine list the guard keeps). */
class CoreHostedList : public core_instrument_support::InstrumentSessionTest
{
protected:
    // The engine has to be the program's own kind: the quarantine test casts its behaviour object
    // to DawEngineBehaviour and would find nothing on a plain engine.
    std::unique_ptr<te::Engine> makeEngine() override
    {
        return qtest::programEngine();
    }

    // Hosts a built test plug-in at a position in the track's whole plug-in list, where the
    // volume, the device chain and the meter count too. The plug-ins from that position on move up
    // by one, so indices noted earlier must be adjusted. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    te::ExternalPlugin& load (te::AudioTrack& track, const juce::String& name, int index)
    {
        auto description = hosted_test::describeTestPlugin (*engine, name);
        EXPECT_TRUE (description.has_value()) << name;
        auto* plugin = hosted_test::host (edit(), track, *description, index);
        EXPECT_NE (plugin, nullptr);
        return *plugin;
    }

    // The entries describe the track at the moment of the call; after a change to a plug-in the
    // list has to be asked for again.
    juce::Array<juce::var> hostedPluginsFor (const juce::String& track) { return dawcore::hostedlist::entriesFor (*session, track); }
    // Goes through the session's cache, unlike peaksOfFile, so only the first call for a path can
    // depend on what the file holds.
    juce::var samplerPeaksFor (const juce::String& path)               { return session->samplerPeaks().peaksFor (path); }

    /** The entry of the plug-in at that index of the track's list; void when there is none. */
    juce::var entryAt (const juce::String& track, int index)
    {
        // Searched by the "index" field and not by place in the array, as the two differ as soon
        // as the track holds a plug-in without an entry. The returned value shares the
        // reference-counted object, so it outlives the temporary array.
        for (auto& item : hostedPluginsFor (track))
            if ((int) item["index"] == index)
                return item;
        return {};
    }

    te::AudioTrack* trackNamed (const juce::String& name) { return session->tracks().trackById (name); }

    // Writes one second of a steady tone. The amplitude can be chosen so that a second file under
    // the same name would give a clearly different picture.
    juce::File writeTone (const juce::String& fileName, float amplitude = 0.5f)
    {
        const auto file = home().getChildFile (fileName);
        EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (330.0, amplitude, 1.0, 44100.0, 2), 44100.0, 24));
        return file;
    }
};

TEST_F (CoreHostedList, AHostedPluginAfterTheVolumeIsTheOnlyEntryAtItsPlaceWithItsItemIdLast)
{
    // Keys holds the volume first; Bass its device chain first, then the volume.
    struct Case { te::AudioTrack* track; const char* name; int volumeAt, hostedAt; };
    // The two tracks start with different built-in plug-ins, so the same position would not serve
    // for both; each row puts the hosted plug-in directly after the volume.
    for (const auto& c : std::vector<Case> { { keys, "Keys", 0, 1 }, { bass, "Bass", 1, 2 } })
    {
        auto& list = c.track->pluginList;
        ASSERT_NE (dynamic_cast<te::VolumeAndPanPlugin*> (list[c.volumeAt]), nullptr) << c.name;
        auto& gain = load (*c.track, "QTestGain", c.hostedAt);
        ASSERT_EQ (list.indexOf (&gain), c.hostedAt);
        // There must be plug-ins both before and after the hosted one; otherwise finding a single
        // entry would not show that the others are left out.
        ASSERT_GT (list.size(), c.hostedAt + 1) << "a level meter after it gets no entry either";

        const auto items = hostedPluginsFor (c.name);
        ASSERT_EQ (items.size(), 1) << c.name;
        EXPECT_EQ ((int) items[0]["index"], c.hostedAt);
        // The comparison covers the order as well: item_id closes the entry, and fields without a
        // meaning here, such as latency or failure, are absent rather than false.
        EXPECT_EQ (keysOf (items[0]), juce::StringArray ({ "index", "name", "format", "kind", "quarantined", "enabled", "item_id" }));
        EXPECT_EQ (items[0]["item_id"].toString(), gain.itemID.toString());
        EXPECT_EQ (items[0]["name"].toString(), "QTestGain");
    }

    // An unknown track name and the master give an empty list, not an error.
    EXPECT_TRUE (hostedPluginsFor ("Nowhere").isEmpty());
    EXPECT_TRUE (hostedPluginsFor ("master").isEmpty());
}

TEST_F (CoreHostedList, HostedPluginsNameTheirFormatAndWhetherTheyPlayNotes)
{
    load (*keys, "QTestSynth", 0);
    load (*bass, "QTestGain", 0);
    // Built from a hand-written state that names a file which does not exist, so the plug-in takes
    // its place in the list but no instance can be loaded. Its entry must then carry "failed".
    auto& broken = dynamic_cast<te::ExternalPlugin&> (*bass->pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::ExternalPlugin::xmlTypeName, nullptr)
                                         .setProperty (te::IDs::filename, "/nowhere/Broken.vst3", nullptr)
                                         .setProperty (te::IDs::name, "Broken", nullptr)
                                         .setProperty (te::IDs::pluginFormat, "VST3", nullptr), 1));

    struct Case { const char* track; int index; const char* name; juce::String format; bool instrument, failed; };
    // The broken plug-in's expected format follows what the plug-in itself reports, and its
    // position is asked of the list instead of assumed.
    std::vector<Case> table {
        { "Keys", 0, "QTestSynth", "INST" + dot + "VST3", true, false },
        { "Bass", 0, "QTestGain", "VST3", false, false },
        { "Bass", bass->pluginList.indexOf (&broken), "Broken", broken.getPluginFormatName() == "VST3" ? "VST3" : "external", false, true },
    };

    // An LV2 plug-in of Debian's x42 set, when it is installed.
    if (juce::File ("/usr/lib/lv2/balance.lv2").isDirectory())
    {
        auto d = hosted_test::describe (*engine, "LV2", "http://gareus.org/oss/lv2/balance");
        ASSERT_TRUE (d.has_value());
        auto* lv2 = hosted_test::host (edit(), *bass, *d, 0);
        ASSERT_NE (lv2, nullptr);
        ASSERT_NE (lv2->getAudioPluginInstance(), nullptr);
        // The LV2 plug-in went in at position 0, so everything noted for Bass moves up by one:
        // QTestGain from 0 to 1. Keys is untouched.
        for (auto& c : table)
            if (juce::String (c.track) == "Bass")
                ++c.index;
        // No name is given, so the loop below skips that check: the name belongs to the installed
        // package. An LV2 plug-in has no format label of its own and shows as "external".
        table.push_back ({ "Bass", 0, nullptr, "external", false, false });
    }
    else
    {
        ADD_FAILURE() << "the package x42-plugins is not installed (tools/setup.sh installs it)";
    }

    for (const auto& c : table)
    {
        const auto item = entryAt (c.track, c.index);
        ASSERT_TRUE (item.isObject()) << c.track << " " << c.index;
        if (c.name != nullptr)
            EXPECT_EQ (item["name"].toString(), c.name);
        EXPECT_EQ (item["format"].toString(), c.format) << item["name"].toString();
        EXPECT_EQ (item["kind"].toString(), "external");
        // These fields mark a fact by being there; where it does not hold, the key is missing, so
        // presence is what is tested and not a value.
        EXPECT_EQ (item.hasProperty ("instrument"), c.instrument) << item["name"].toString();
        EXPECT_EQ (item.hasProperty ("failed"), c.failed) << item["name"].toString();
        EXPECT_FALSE (item.hasProperty ("latency_ms")) << item["name"].toString() << ": no latency reported";
        EXPECT_FALSE (item["format"].toString().contains ("AU"));
    }
    // The optional keys have fixed places: "instrument" comes right after "kind", and "failed"
    // stands between "enabled" and "item_id".
    EXPECT_EQ (keysOf (entryAt ("Keys", 0)), juce::StringArray ({ "index", "name", "format", "kind", "instrument", "quarantined",
                                                                  "enabled", "item_id" }));
    EXPECT_EQ (keysOf (entryAt ("Bass", bass->pluginList.indexOf (&broken))),
               juce::StringArray ({ "index", "name", "format", "kind", "quarantined", "enabled", "failed", "item_id" }));
}

TEST_F (CoreHostedList, LatencyIsShownInMillisecondsWithOneDecimalOnlyWhenThereIsSome)
{
    auto& gain = load (*bass, "QTestGain", 1);
    auto* latency = hosted_test::paramNamed (gain, "Latency");
    ASSERT_NE (latency, nullptr);

    // Zero stands between other values on purpose: the field must disappear after it was shown and
    // come back with the next latency.
    for (int samples : { 256, 1000, 0, 77 })
    {
        // The parameter runs from 0 to 1 and the test plug-in maps it to samples with 4096 as full
        // scale, so 256 samples are set as 0.0625.
        latency->setParameter ((float) samples / 4096.0f, juce::sendNotificationSync);
        // The new latency may arrive only once messages are handled, so the loop is pumped until
        // the instance reports it; asking for the entry earlier could show the previous value.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return gain.getAudioPluginInstance()->getLatencySamples() == samples; }, 5000)) << samples;
        const auto item = entryAt ("Bass", 1);

        if (samples == 0)
        {
            EXPECT_FALSE (item.hasProperty ("latency_ms"));
            continue;
        }

        const double rate = gain.getAudioPluginInstance()->getSampleRate();
        ASSERT_GT (rate, 0.0);
        const double shown = item["latency_ms"];
        // Ten thousand over ten rounds milliseconds to tenths: at 44100 Hz, 256 samples are 5.805
        // ms and show as 5.8, and 77 samples are 1.746 ms and show as 1.7.
        EXPECT_NEAR (shown, std::round (samples / rate * 10000.0) / 10.0, 1.0e-9) << samples << " at " << rate;
        EXPECT_NEAR (shown * 10.0, std::round (shown * 10.0), 1.0e-9) << "one decimal";
        // Rounding to tenths can move the value by half a step at most, which is 0.05 ms.
        EXPECT_NEAR (shown, samples / rate * 1000.0, 0.05);
        // The field sits directly in front of "enabled".
        EXPECT_EQ (keysOf (item).indexOf ("latency_ms") + 1, keysOf (item).indexOf ("enabled"));
    }
}

TEST_F (CoreHostedList, TheQuarantineListOfTheEngineMarksPluginsWhateverTheirCase)
{
    load (*bass, "QTestGain", 1);
    auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine->getEngineBehaviour());
    ASSERT_NE (behaviour, nullptr);
    // Only EXPECT checks follow, which never leave the test early, so the restoring line at the
    // end is reached whatever the rows give.
    const auto saved = behaviour->quarantined;

    struct Case { juce::StringArray list; bool marked; };
    // A name matches as a whole, in any case and at any place in the list: "QTestGai" is only the
    // beginning of the plug-in's name and marks nothing.
    for (const auto& c : std::vector<Case> { { { "qtestgain" }, true }, { { "Other", "QTESTGAIN" }, true }, { { "QTestGai" }, false }, { {}, false } })
    {
        behaviour->quarantined = c.list;
        EXPECT_EQ ((bool) entryAt ("Bass", 1)["quarantined"], c.marked) << c.list.joinIntoString ("|");
    }
    behaviour->quarantined = saved;
}

TEST_F (CoreHostedList, InstrumentsArpeggiatorsAndRacksGetTheirOwnEntries)
{
    // setUp holds a command's key, a space and its JSON arguments. A null name or body is not
    // checked, whereas a null format means that the entry must have no "format" field at all.
    struct Case { const char* setUp; const char* name; const char* format; const char* kind; const char* body; };
    // The rows run in this order on one session and build on each other: drum_rack.promote works
    // on the drum kit that the row before it put on Keys.
    const std::vector<Case> table {
        { R"(track.set_instrument {"track": "Keys", "instrument": "4osc"})", "Synth (4OSC)", "INSTRUMENT", "instrument", nullptr },
        { R"(track.set_instrument {"track": "Keys", "instrument": "drums", "kit": "gm"})", "Drum Kit", "INSTRUMENT", "instrument", "drumkit" },
        { R"(drum_rack.promote {"track": "Keys"})", "Drum Kit", "INSTRUMENT", "instrument", "drumkit" },
        { R"(track.set_instrument {"track": "Keys", "instrument": "sampler"})", "Sampler", "INSTRUMENT", "instrument", "sampler" },
        { R"(track.set_arp {"track": "Keys"})", "Arpeggiator", "MIDI FX", "arp", "arp" },
        { R"(rack.create {"track": "Bass", "plugins": ["QTestGain"], "name": "Space"})", nullptr, nullptr, "rack", "rack" },
    };

    for (const auto& c : table)
    {
        const auto text = juce::String (c.setUp);
        // Cut at the first space only, because the JSON arguments contain spaces as well.
        const auto key = text.upToFirstOccurrenceOf (" ", false, false);
        runOk (key.toRawUTF8(), text.fromFirstOccurrenceOf (" ", false, false));
        const auto trackName = juce::String (c.kind) == "rack" ? "Bass" : "Keys";

        juce::var found;
        for (auto& item : hostedPluginsFor (trackName))
            if (item["kind"].toString() == c.kind && (c.name == nullptr || item["name"].toString() == c.name))
                found = item;

        ASSERT_TRUE (found.isObject()) << text;
        // Follows the entry's index back into the real plug-in list; the item id must be that of
        // the plug-in found there, otherwise a command sent with the index would reach another
        // one.
        auto* plugin = trackNamed (trackName)->pluginList[(int) found["index"]];
        ASSERT_NE (plugin, nullptr) << text;
        EXPECT_EQ (found["item_id"].toString(), plugin->itemID.toString()) << text;
        EXPECT_EQ (keysOf (found).getReference (keysOf (found).size() - 1), "item_id") << text;
        if (c.format != nullptr)
            EXPECT_EQ (found["format"].toString(), c.format) << text;
        else
            EXPECT_FALSE (found.hasProperty ("format")) << text;
        if (c.body != nullptr)
            EXPECT_TRUE (found.hasProperty (c.body)) << text;
        EXPECT_TRUE ((bool) found["enabled"]) << text;

        // A null body becomes an empty juce::String, so the comparison is simply false for the
        // synth's row.
        if (juce::String (c.body) == "drumkit")
            EXPECT_GE (found["drumkit"].size(), 8) << text << ": the stock kit's pads";
        if (juce::String (c.kind) == "arp")
        {
            // The arpeggiator's entry has no "quarantined" field, unlike those of external
            // plug-ins.
            EXPECT_EQ (keysOf (found), juce::StringArray ({ "index", "name", "format", "kind", "arp", "enabled", "held", "item_id" }));
            EXPECT_TRUE (found["held"].isArray());
            EXPECT_TRUE (found["arp"].isObject());
        }
        if (juce::String (c.kind) == "rack")
        {
            EXPECT_TRUE (found["rack"].isObject()) << "the rack's description";
            EXPECT_EQ (found["name"].toString(), plugin->getName());
        }
    }
}

TEST_F (CoreHostedList, ASamplerIsNamedAfterItsSampleAndShowsItsWaveformTurnedWithIt)
{
    runOk ("track.set_instrument", R"({"track": "Keys", "instrument": "sampler"})");
    auto* sampler = keys->pluginList.findFirstPluginOfType<te::SimplerPlugin>();
    ASSERT_NE (sampler, nullptr);
    const int index = keys->pluginList.indexOf (sampler);

    // With no sample loaded the name stands alone, and "peaks" is left out instead of being an
    // empty array.
    auto item = entryAt ("Keys", index);
    EXPECT_EQ (item["name"].toString(), "Sampler");
    EXPECT_FALSE (item.hasProperty ("peaks"));
    EXPECT_EQ (keysOf (item), juce::StringArray ({ "index", "name", "format", "kind", "enabled", "sampler", "item_id" }));

    // A sample that swells: its picture is not the same backwards.
    const auto file = home().getChildFile ("Swell Pad.wav");
    juce::AudioBuffer<float> swell (1, 44100);
    // The amplitude climbs from 0 to 0.8 over one second, so the first slots are quieter than the
    // last and a turned picture can be told from the original.
    for (int i = 0; i < swell.getNumSamples(); ++i)
        swell.setSample (0, i, 0.8f * (float) i / 44100.0f * std::sin ((float) i * 0.05f));
    ASSERT_TRUE (qtest::audio::write (file, swell, 44100.0, 24));
    runOk ("instrument.load_sample", R"({"track": "Keys", "path": ")" + file.getFullPathName() + "\"}");
    // The command may return before the audio is loaded, so the test waits for the sampler to hold
    // its data before it looks at the entry.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return sampler->getSampleBlob() != nullptr; }, 5000));

    item = entryAt ("Keys", index);
    // The file name is shown without its extension.
    EXPECT_EQ (item["name"].toString(), "Sampler" + dot + "Swell Pad");
    const auto forward = numbersOf (item["peaks"]);
    ASSERT_EQ (forward.size(), 144u);
    // The entry carries the same picture the session keeps for that path, not a second reading
    // with other numbers.
    EXPECT_EQ (forward, numbersOf (samplerPeaksFor (file.getFullPathName())));
    EXPECT_LT (forward.front(), forward.back());
    EXPECT_EQ (keysOf (item), juce::StringArray ({ "index", "name", "format", "kind", "enabled", "sampler", "peaks", "item_id" }));

    // Written straight into the plug-in's state; the next entry must pick it up without the sample
    // being loaded again.
    sampler->state.setProperty (te::SimplerPlugin::reverseProp(), true, nullptr);
    const auto backward = numbersOf (entryAt ("Keys", index)["peaks"]);
    // Exact equality is right here: the kept numbers are only put in reverse order, never worked
    // out anew.
    EXPECT_EQ (backward, std::vector<double> (forward.rbegin(), forward.rend()));
}

TEST_F (CoreHostedList, APictureIsKeptPerPathAlsoWhenTheFileCouldNotBeRead)
{
    const auto tone = writeTone ("tone.wav");
    // This first call fills the cache for the path; everything after it is compared with this
    // picture.
    const auto first = samplerPeaksFor (tone.getFullPathName());
    ASSERT_EQ (first.size(), 144);

    // Kept: a later call answers the first picture, whatever the file holds now.
    writeTone ("tone.wav", 0.001f);
    ASSERT_EQ (numbersOf (dawcore::hostedlist::readPeaks (*std::make_unique<juce::AudioFormatManager>(), tone)).size(), 0u)
        << "a manager without formats reads nothing";
    // A fresh reading would be easy to spot: an amplitude of 0.001 lifted by the most allowed, 25,
    // peaks at 0.025, while the first tone of 0.5 was lifted to 1.0.
    EXPECT_EQ (numbersOf (samplerPeaksFor (tone.getFullPathName())), numbersOf (first));

    struct Case { juce::String path; };
    const auto text = home().getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not a sound"));
    // Four ways to have no picture: a file that is not audio despite its extension, a missing
    // file, an empty path and a path that is not absolute.
    for (const auto& c : std::vector<Case> { { text.getFullPathName() }, { home().getChildFile ("missing.wav").getFullPathName() }, { "" },
                                             { "relative.wav" } })
    {
        const auto peaks = samplerPeaksFor (c.path);
        EXPECT_TRUE (peaks.isArray()) << c.path;
        EXPECT_EQ (peaks.size(), 0) << c.path;
        // The failure itself is stored under the path exactly as it was given, so a bad file is
        // not opened again each time the device view asks for its list.
        EXPECT_EQ (session->samplerPeaks().cache.count (c.path), 1u) << c.path;
    }

    // The unreadable path stays empty once a real sound is written there.
    text.deleteFile();
    writeTone ("notes.wav");
    EXPECT_EQ (samplerPeaksFor (text.getFullPathName()).size(), 0);
}
