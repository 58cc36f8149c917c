// Render to file: refusals before rendering, disk space, formats and depths, range, tail
// and trim, cancel, and an earlier destination that survives a failed final rename.
#include "tests/support/DrumPads.h"
#include "tests/support/RenderSupport.h"

#include "daw/export/DawMissingMedia.h"
#include "daw/instruments/SimplerPlugin.h"
#include "daw/session/DawHealing.h"

#include "engine/model/MarkerManager.h"
#include "engine/model/PluginCache.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/AudioFormats.h"

using namespace app_render;

namespace app_render_to_file
{
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    /** The names in the folder, sorted. */
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::int64 lengthOf (const juce::File& f)
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        return r == nullptr ? -1 : r->lengthInSamples;
    }
}

using namespace app_render_to_file;

class DawRenderToFile : public RenderTest {};

TEST_F (DawRenderToFile, RefusesAnMp3DestinationSilently)
{
    render_graph_test::addClip (track (0), source ("tone.wav"), 0.0, 1.0);
    auto dest = out ("Mix.MP3");
    EXPECT_FALSE (render (dest, options()));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (namesIn (dest.getParentDirectory()).isEmpty());
}

TEST_F (DawRenderToFile, RefusesMissingArrangementAudioBeforeRendering)
{
    const auto dash = juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    const auto ellipsis = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));

    // One missing kick, played by two clips: named once; an earlier file stays as it was.
    auto kick = source ("kick.wav");
    render_graph_test::addClip (track (0), kick, 0.0, 1.0);
    render_graph_test::addClip (track (0), kick, 2.0, 1.0);
    kick.deleteFile();

    auto dest = out ("mix.wav");
    ASSERT_TRUE (dest.replaceWithText ("an earlier render"));
    const auto before = bytesOf (dest);

    EXPECT_FALSE (render (dest, options()));
    EXPECT_EQ (error, "1 audio file is missing (kick.wav)" + dash + "relink or remove the clips that play it, then render again");
    EXPECT_EQ (bytesOf (dest), before);
    EXPECT_EQ (namesIn (dest.getParentDirectory()), juce::StringArray ("mix.wav"));

    // Six missing files: four names, "…", and the count of six.
    for (int i = 0; i < 5; ++i)
    {
        auto f = source ("gone" + juce::String (i) + ".wav");
        render_graph_test::addClip (track (0), f, 4.0 + i, 1.0);
        f.deleteFile();
    }
    error.clear();
    EXPECT_FALSE (render (dest, options()));
    EXPECT_EQ (error, "6 audio files are missing (kick.wav, gone0.wav, gone1.wav, gone2.wav, " + ellipsis + ")" + dash
                        + "relink or remove the clips that play them, then render again");
    EXPECT_EQ (bytesOf (dest), before);
}

TEST_F (DawRenderToFile, OnlyAudioTheRenderPlaysCanStopIt)
{
    // Track 0 plays a present file; track 1 a missing one; a launcher slot of track 0 too.
    render_graph_test::addClip (track (0), source ("present.wav"), 0.0, 1.0);
    auto other = source ("other.wav");
    render_graph_test::addClip (track (1), other, 0.0, 1.0);
    auto slotFile = source ("slot.wav");
    auto* onArrangement = render_graph_test::addClip (track (0), slotFile, 3.0, 1.0);
    auto slotState = onArrangement->state.createCopy();
    onArrangement->removeFromParent();
    track (0).getClipSlotList().ensureNumberOfSlots (1);
    ASSERT_NE (track (0).getClipSlotList().getSlot (0)->insertClipWithState (slotState), nullptr);
    other.deleteFile();
    slotFile.deleteFile();

    // The slot's file is listed but stops no render of the arrangement.
    auto missing = dawsession::findMissingMedia (*edit);
    ASSERT_EQ (missing.size(), 2u);
    EXPECT_EQ (missing[0].name, "slot.wav");
    EXPECT_EQ (missing[1].name, "other.wav");
    EXPECT_EQ (dawsession::missingArrangementAudio (*edit, nullptr, nullptr), juce::StringArray ("other.wav"));

    auto o = options();
    o.track = &track (0);
    EXPECT_TRUE (render (out ("one.wav"), o)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (render (out ("mix.wav"), options()));
    EXPECT_TRUE (error.startsWith ("1 audio file is missing (other.wav)"));
}

TEST_F (DawRenderToFile, LibraryItemsAndSamplersAreNamedAsTheUserKnowsThem)
{
    auto* clip = render_graph_test::addClip (track (0), source ("lib.wav"), 0.0, 1.0);
    clip->setName ("Verse loop");
    clip->getSourceFileReference().setToProjectFileReference (te::ProjectItemID (4242, 7));

    // A sampler device without a sample is never missing; one whose sample went is.
    auto sampler = track (1).pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::SimplerPlugin::xmlTypeName, {}), 0);
    ASSERT_NE (sampler, nullptr);

    auto missing = dawsession::findMissingMedia (*edit);
    ASSERT_EQ (missing.size(), 1u);
    EXPECT_EQ (missing[0].clip, clip);
    EXPECT_EQ (missing[0].name, "Verse loop");
    EXPECT_EQ (missing[0].where, "library item " + te::ProjectItemID (4242, 7).toString());

    sampler->state.setProperty ("source", home().getChildFile ("media/pad.wav").getFullPathName(), nullptr);
    missing = dawsession::findMissingMedia (*edit);
    ASSERT_EQ (missing.size(), 2u);
    EXPECT_EQ (missing[1].simpler, sampler.get());
    EXPECT_EQ (missing[1].name, "pad.wav");
    EXPECT_EQ (missing[1].index, -1);
}

TEST_F (DawRenderToFile, RefusesARenderTheDiskCannotHold)
{
    render_graph_test::addClip (track (0), source ("tone.wav"), 0.0, 1.0);
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 10 << 20; };

    auto o = options();
    o.start = 0.0;
    o.end = 300.0;
    auto dest = out ("long.wav");
    EXPECT_FALSE (render (dest, o));
    EXPECT_EQ (error, "the disk is full: this render needs about 228 MB and 10 MB are free - free some space and try again");
    EXPECT_FALSE (dest.exists());

    // Plenty of room at the start, 5 MB at the end of a render that failed otherwise (its
    // folder is a file).
    static std::atomic<int> asked { 0 };
    asked = 0;
    dawsession::g_freeBytesQuery = [] (const juce::File&) { return ++asked == 1 ? (juce::int64) 1 << 40 : (juce::int64) 5 << 20; };
    auto blocker = out ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    error.clear();
    EXPECT_FALSE (render (blocker.getChildFile ("mix.wav"), options()));
    EXPECT_TRUE (error.startsWith ("the disk is full: it filled up during the render (5 MB free)")) << error;
}

TEST_F (DawRenderToFile, ARenderThatWouldReachPastADayNamesWhatLiesThatFar)
{
    render_graph_test::addClip (track (0), source ("tone.wav"), 0.0, 1.0);
    auto marker = edit->getMarkerManager().createMarker (-1, te::TimePosition::fromSeconds (1.0e300), te::TimeDuration::fromSeconds (1.0), nullptr);
    ASSERT_NE (marker, nullptr);

    auto dest = out ("far.wav");
    EXPECT_FALSE (render (dest, options()));
    EXPECT_EQ (error, "a marker at " + juce::String (1.0e300) + " s is past what a render can reach (24 hours) - move or delete it");
    EXPECT_FALSE (dest.exists());

    // A clip as far out is named by its name; within a day, the render goes ahead.
    marker->removeFromParent();
    auto* far = render_graph_test::addClip (track (0), source ("far tone.wav"), 200000.0, 1.0);
    far->setName ("Far Tone");
    error.clear();
    EXPECT_FALSE (render (dest, options()));
    EXPECT_TRUE (error.startsWith ("the clip \"Far Tone\" at 200000 s is past what a render can reach")) << error;

    far->removeFromParent();
    error.clear();
    EXPECT_TRUE (render (dest, options())) << error;
}

TEST_F (DawRenderToFile, WritesTheDepthEachFormatCanHold)
{
    if (! hasSox())
        GTEST_SKIP() << "sox is not installed";

    render_graph_test::addClip (track (0), render_graph_test::writeSource (home(), "sine", qtest::audio::sine (440.0, 0.3f, 1.0, rate)), 0.0, 1.0);

    struct Case { const char* name; int asked; const char* bits; const char* encoding; };
    const Case cases[] = {
        { "a.aiff", 32, "24", "Signed Integer PCM" },
        { "b.wav", 32, "32", "Floating Point PCM" },
        { "c.flac", 16, "16", "FLAC" },
        { "d.wav", 16, "16", "Signed Integer PCM" },
    };

    for (auto& c : cases)
    {
        auto o = options();
        o.bitDepth = c.asked;
        o.dither = true;
        auto dest = out (c.name);
        ASSERT_TRUE (render (dest, o)) << c.name << ": " << error;
        EXPECT_EQ (run ({ "soxi", "-b", dest.getFullPathName() }, true).trim(), c.bits) << c.name;
        EXPECT_EQ (run ({ "soxi", "-e", dest.getFullPathName() }, true).trim(), c.encoding) << c.name;
    }

    // Only the destinations are left; the float file is the source as it was, undithered.
    EXPECT_EQ (namesIn (out ("x").getParentDirectory()), juce::StringArray ({ "a.aiff", "b.wav", "c.flac", "d.wav" }));
    auto written = qtest::audio::read (out ("b.wav"));
    auto sine = qtest::audio::sine (440.0, 0.3f, 1.0, rate);
    ASSERT_EQ (written.getNumSamples(), sine.getNumSamples());
    EXPECT_LT (render_graph_test::maxError (written, 0, 0, sine.getNumSamples(), [&] (int i) { return sine.getSample (0, i); }), 1.0e-7f);
}

TEST_F (DawRenderToFile, CutsTheQuietTailOfAMixButNeverOfARange)
{
    if (! hasSox())
        GTEST_SKIP() << "sox is not installed";

    render_graph_test::addClip (track (0), source ("tone.wav"), 0.0, 1.0);
    render_graph_test::addPlugin (track (0), EndlessTail::xmlTypeName, 0);
    EXPECT_DOUBLE_EQ (dawsession::exportTailSeconds (*edit, 120.0), 30.0);

    // A tone 1.3 s past the end: cut 512 samples after the last loud block.
    EndlessTail::tailMs = 1300.0;
    auto mix = out ("mix.wav");
    ASSERT_TRUE (render (mix, options())) << error;
    const auto length = lengthOf (mix);
    EXPECT_GE (length, (juce::int64) (2.3 * rate));
    EXPECT_LE (length, (juce::int64) (2.3 * rate) + 2048);
    EXPECT_LE (soxPeakDb (mix, { "-512s" }), -70.0);
    EXPECT_GT (soxPeakDb (mix, { "-1024s", "512s" }), -70.0);

    // A tail that is silent from the content end on is cut at the content end.
    EndlessTail::tailMs = 0.0;
    ASSERT_TRUE (render (mix, options())) << error;
    EXPECT_EQ (lengthOf (mix), (juce::int64) rate);

    // A range keeps its length whatever its end holds.
    EndlessTail::tailMs = 1300.0;
    auto o = options();
    o.start = 2.0;
    o.end = 6.0;
    auto ranged = out ("range.wav");
    ASSERT_TRUE (render (ranged, o)) << error;
    EXPECT_GE ((double) lengthOf (ranged) / rate, 3.95);

    // With silence trimming the engine trims both ends; the file only has to hold audio.
    EndlessTail::tailMs = 0.0;
    o = options();
    o.trimSilence = true;
    auto trimmed = out ("trimmed.wav");
    ASSERT_TRUE (render (trimmed, o)) << error;
    EXPECT_LT (lengthOf (trimmed), (juce::int64) (31.0 * rate));
    EXPECT_EQ (namesIn (trimmed.getParentDirectory()), juce::StringArray ({ "mix.wav", "range.wav", "trimmed.wav" }));
}

TEST_F (DawRenderToFile, ACancelledOrUnmovableRenderLeavesTheEarlierFile)
{
    render_graph_test::addClip (track (0), source ("tone.wav", 3.0), 0.0, 3.0);
    auto dest = out ("mix.wav");
    ASSERT_TRUE (dest.replaceWithText ("an earlier render"));
    const auto before = bytesOf (dest);

    std::atomic<bool> cancel { true };
    std::atomic<float> progress { 0.0f };
    auto o = options();
    o.cancel = &cancel;
    o.progress = &progress;
    EXPECT_FALSE (render (dest, o));
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (bytesOf (dest), before);
    EXPECT_EQ (namesIn (dest.getParentDirectory()), juce::StringArray ("mix.wav"));

    // The final rename fails: nothing of the earlier file is lost, no temporary is left.
    static juce::String renamedFrom;
    dawsession::g_replaceFileQuery = [] (const juce::File& from, const juce::File&) { renamedFrom = from.getFileName(); return false; };
    cancel = false;
    EXPECT_FALSE (render (dest, o));
    EXPECT_EQ (renamedFrom, "mix.exporting.wav");
    EXPECT_EQ (bytesOf (dest), before);
    EXPECT_EQ (namesIn (dest.getParentDirectory()), juce::StringArray ("mix.wav"));

    // And with the rename working, the stepped render lands with its progress complete.
    dawsession::g_replaceFileQuery = defaultReplace;
    EXPECT_TRUE (render (dest, o)) << error;
    EXPECT_FLOAT_EQ (progress.load(), 1.0f);
    EXPECT_EQ (lengthOf (dest), (juce::int64) (3.0 * rate));
}

TEST_F (DawRenderToFile, DrumPadsAndSamplerSoundsAreFoundByTheirNotesAndIndices)
{
    const auto gone = [this] (const char* name) { return home().getChildFile ("media/" + juce::String (name)).getFullPathName(); };

    // The first drum rack of a track: a pad without a key filter gives nothing; a second
    // drum rack on the track is never looked at.
    auto pads = app_drum_pads::addDrumRack (*edit, track (0), { 36, -1, 40 });
    auto later = app_drum_pads::addDrumRack (*edit, track (0), { 50 });
    // Inserted at the front, the later rack comes first on the list: put it last again.
    auto first = track (0).pluginList.getPlugins()[0];
    first->state.getParent().moveChild (first->state.getParent().indexOf (first->state), -1, nullptr);

    for (auto* p : pads)
        p->state.setProperty ("source", gone ("pad.wav"), nullptr);
    later[0]->state.setProperty ("source", gone ("later.wav"), nullptr);

    const auto found = dawsession::drumRackPadSimplers (*edit);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0], std::make_pair (pads[0], 36));
    EXPECT_EQ (found[1], std::make_pair (pads[2], 40));

    // A key-zone sampler's sounds are counted among its "SOUND" children only.
    juce::ValueTree sampler (te::IDs::PLUGIN);
    sampler.setProperty (te::IDs::type, "sampler", nullptr);
    for (auto source : { juce::String(), gone ("one.wav"), source ("two.wav").getFullPathName(), gone ("three.wav") })
        sampler.appendChild (juce::ValueTree ("SOUND").setProperty ("source", source, nullptr), nullptr);
    ASSERT_NE (track (1).pluginList.insertPlugin (sampler, 0), nullptr);

    auto missing = dawsession::findMissingMedia (*edit);
    ASSERT_EQ (missing.size(), 4u);
    EXPECT_EQ (missing[0].index, 1);
    EXPECT_EQ (missing[0].name, "one.wav");
    EXPECT_NE (missing[0].sampler, nullptr);
    EXPECT_EQ (missing[1].index, 3);
    EXPECT_EQ (missing[2].simpler, pads[0]);
    EXPECT_EQ (missing[2].index, 36);
    EXPECT_EQ (missing[3].index, 40);
    EXPECT_EQ (missing[3].where, gone ("pad.wav"));
}

TEST_F (DawRenderToFile, AKeyZoneSamplerRingsOutItsLongestSound)
{
    auto sampler = track (0).pluginList.insertPlugin (edit->getPluginCache().createNewPlugin (te::SamplerPlugin::xmlTypeName, {}), 0);
    auto* keyzone = dynamic_cast<te::SamplerPlugin*> (sampler.get());
    ASSERT_NE (keyzone, nullptr);
    ASSERT_TRUE (keyzone->addSound (source ("short.wav", 0.5).getFullPathName(), "short", 0.0, 0.0, 0.0f).isEmpty());
    ASSERT_TRUE (keyzone->addSound (source ("long.wav", 2.5).getFullPathName(), "long", 0.0, 0.0, 0.0f).isEmpty());

    EXPECT_NEAR (dawsession::exportTailSeconds (*edit, 120.0), 2.5, 1.0e-3);
    EXPECT_NEAR (dawsession::exportTailSeconds (*edit, 1.0), 1.0, 1.0e-9) << "at most the cap";
    keyzone->setEnabled (false);
    EXPECT_EQ (dawsession::exportTailSeconds (*edit, 120.0), 0.0) << "a plug-in switched off rings out nothing";
}
