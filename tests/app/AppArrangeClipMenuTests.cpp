// The arrangement's clip menu on a session window's own view: which entries each clip kind
// gets, the split margin, and what the choices do to the edit, its undo steps and the
// window's status line. Choices go through the menu's result handler.
#include "tests/app/AppClipFixture.h"

#include "daw/session/DawWarp.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/timeline/ArrangeViewClipMenuIds.h"

#include "engine/model/clips/StepClip.h"
#include "engine/playback/TransportControl.h"

namespace app_arrange_clip_menu_tests
{
    /** One entry of a menu, submenus included, as "text" with "[x]" when ticked and "(off)"
        when disabled; submenus as "text >". */
    struct MenuEntry
    {
        int id = 0;
        juce::String text;
        bool ticked = false, enabled = true, isSubmenu = false;
    };

    void collect (const juce::PopupMenu& menu, std::vector<MenuEntry>& out)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                continue;

            out.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled, item.subMenu != nullptr });

            if (item.subMenu != nullptr)
                collect (*item.subMenu, out);
        }
    }

    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> out;
        collect (menu, out);
        return out;
    }

    juce::StringArray textsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (auto& e : entriesOf (menu))
            texts.add (e.text);
        return texts;
    }

    const MenuEntry* find (const std::vector<MenuEntry>& entries, const juce::String& text)
    {
        for (auto& e : entries)
            if (e.text == text)
                return &e;
        return nullptr;
    }
}

class AppArrangeClipMenu : public AppClipFixture
{
protected:
    int laneOf (int trackIndex) { return view().laneNames.indexOf (track (trackIndex).getName()); }

    juce::PopupMenu menuOf (te::Clip* clip)
    {
        view().rebuildClips();
        return view().buildClipMenu (clip, laneOf (trackIndexOf (clip)));
    }

    int trackIndexOf (te::Clip* clip)
    {
        for (int i = 0; i < te::getAudioTracks (edit()).size(); ++i)
            if (&track (i) == clip->getTrack())
                return i;
        return -1;
    }

    juce::String choose (te::Clip* clip, int id)
    {
        w->statusText = {};
        view().clipMenuChosen (id, { clip->itemID, laneOf (trackIndexOf (clip)) });
        return w->statusText;
    }

    te::MidiClip* addMidiClip (int trackIndex, double start, double end)
    {
        track (trackIndex).state.setProperty ("qorTrackKind", "midi", nullptr);
        auto clip = track (trackIndex).insertMIDIClip ("m", { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) });
        view().rebuildClips();
        return clip.get();
    }

    te::AudioClipBase* audio (te::Clip* c)  { return dynamic_cast<te::AudioClipBase*> (c); }
    void playheadAt (double s)             { edit().getTransport().setPosition (te::TimePosition::fromSeconds (s)); }
};

TEST_F (AppArrangeClipMenu, EachClipKindGetsItsOwnEntries)
{
    using namespace app_arrange_clip_menu_tests;
    setTrackCount (3);
    auto* wave = addWave (0, 1.0, 3.0);
    auto* midi = addMidiClip (1, 0.0, 2.0);
    auto* steps = track (2).insertNewClip (te::TrackItem::Type::step, "Beat", { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0) });
    ASSERT_NE (steps, nullptr);

    EXPECT_EQ (textsOf (menuOf (steps)).joinIntoString ("|"), "Split at playhead|Duplicate|Delete");

    const auto midiTexts = textsOf (menuOf (midi));
    for (const char* absent : { "Consolidate", "Normalize \xe2\x86\x92 -1 dB", "Warp to Tempo", "Add warp marker at playhead",
                                "Stretch quality", "Clip Effects", "Tune Notes" })
        EXPECT_FALSE (midiTexts.contains (juce::String::fromUTF8 (absent))) << absent;
    for (const char* present : { "Loop", "Quantize", "Velocity", "Groove", "Extract Groove", "1/8 triplet", "Humanize" })
        EXPECT_TRUE (midiTexts.contains (present)) << present;

    // Warp off: no "Clear warp", effects offered; warp on: the reverse.
    auto entries = entriesOf (menuOf (wave));
    EXPECT_EQ (find (entries, "Clear warp"), nullptr);
    ASSERT_NE (find (entries, "Clip Effects"), nullptr);
    EXPECT_NE (find (entries, "Add filter (LPF/HPF)"), nullptr);
    ASSERT_NE (find (entries, "Stretch quality"), nullptr);
    int stretchEntries = 0;
    for (auto& e : entries)
        stretchEntries += e.id >= clipmenu::firstStretch && e.id < clipmenu::firstStretch + 100 ? 1 : 0;
    EXPECT_GT (stretchEntries, 0);
    EXPECT_LE (stretchEntries, 10);
    EXPECT_LE (std::min (dawsession::stretchModeNames (edit().engine).size(), 10), stretchEntries);
    ASSERT_NE (find (entries, "Off"), nullptr);

    audio (wave)->setWarpTime (true);
    entries = entriesOf (menuOf (wave));
    EXPECT_NE (find (entries, "Clear warp"), nullptr);
    EXPECT_EQ (find (entries, "Clip Effects"), nullptr);
    EXPECT_EQ (find (entries, "Add filter (LPF/HPF)"), nullptr);

    audio (wave)->setWarpTime (false);
    audio (wave)->setIsReversed (true);
    EXPECT_EQ (find (entriesOf (menuOf (wave)), "Clip Effects"), nullptr) << "reversed";
    audio (wave)->setIsReversed (false);

    // Three clips under a time selection are consolidated together.
    addWave (0, 3.5, 4.5);
    addWave (0, 5.0, 6.0);
    addWave (0, 8.0, 9.0);
    view().rebuildClips();
    view().timeSelection = { true, 1.5, 5.5, laneOf (0), laneOf (0) };
    const auto withSelection = entriesOf (view().buildClipMenu (wave, laneOf (0)));
    const auto consolidate = find (withSelection, "Consolidate (3 clips)");
    ASSERT_NE (consolidate, nullptr);
    EXPECT_TRUE (consolidate->enabled);

    // Takes: "Show takes (N)" with comps counted, ticked while the lanes show.
    auto* wc = dynamic_cast<te::WaveAudioClip*> (wave);
    wc->addTake (wav.getFullPathName());
    wc->addTake (wav.getFullPathName());
    const auto label = "Show takes (" + juce::String (wc->getNumTakes (true)) + ")";
    const auto takes = find (entriesOf (menuOf (wave)), label);
    ASSERT_NE (takes, nullptr) << label;
    EXPECT_FALSE (takes->ticked);
    EXPECT_EQ (choose (wave, clipmenu::takes), "showing takes");
    EXPECT_TRUE (find (entriesOf (menuOf (wave)), label)->ticked);
    EXPECT_EQ (choose (wave, clipmenu::takes), "takes hidden");
}

TEST_F (AppArrangeClipMenu, ThePlayheadSplitKeepsAMarginFromTheClipsEnds)
{
    const std::vector<std::pair<double, double>> margins { { 120.0, 0.05 }, { 30.0, 0.125 }, { 60.0, 0.0625 } };
    for (auto [bpm, margin] : margins)
    {
        setBpm (bpm);
        EXPECT_NEAR (view().splitMarginAt (1.0), margin, 1e-9) << bpm;
    }

    setBpm (120.0);
    struct Case { double playhead; int clipsAfter; juce::String status; };
    const std::vector<Case> cases {
        { 2.04, 1, juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first") },
        { 3.96, 1, juce::String::fromUTF8 ("can't split \xe2\x80\x94 put the playhead inside the clip first") },
        { 2.06, 2, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.playhead);
        track (0).deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (100.0) }, nullptr);
        auto* clip = addWave (0, 2.0, 4.0);
        playheadAt (c.playhead);
        const auto status = choose (clip, clipmenu::split);
        EXPECT_EQ (track (0).getClips().size(), c.clipsAfter);

        if (c.status.isNotEmpty())
            EXPECT_EQ (status, c.status);
        else
            EXPECT_EQ (undoName(), "split clip");
    }
}

TEST_F (AppArrangeClipMenu, AClipThatWentAnswersEveryChoice)
{
    auto* clip = addWave (0, 0.0, 2.0);
    const ArrangeView::ClipMenuTarget target { clip->itemID, laneOf (0) };
    track (0).deleteRegion ({ te::TimePosition(), te::TimePosition::fromSeconds (100.0) }, nullptr);

    for (int id : { 1, 2, 3, 4, 8, 11, 40, 124, 1000 })
    {
        w->statusText = {};
        view().clipMenuChosen (id, target);
        EXPECT_EQ (w->statusText, "that clip is gone") << id;
    }

    w->statusText = "kept";
    view().clipMenuChosen (0, target);
    EXPECT_EQ (w->statusText, "kept") << "a dismissed menu says nothing";
}

TEST_F (AppArrangeClipMenu, WarpToTempoStretchesOnlyWithASourceTempo)
{
    setBpm (60.0);
    auto* plain = addWave (0, 0.0, 2.0);
    EXPECT_EQ (choose (plain, clipmenu::warpToTempo),
               juce::String::fromUTF8 ("warp on, but nothing to stretch \xe2\x80\x94 no source tempo for this file (tag the filename, e.g. loop_120bpm.wav)"));
    EXPECT_NEAR (plain->getPosition().getLength().inSeconds(), 2.0, 1e-6);
    EXPECT_EQ (undoName(), "clip warp");

    const auto loop = home().getChildFile ("loop_120bpm.wav");
    ASSERT_TRUE (qtest::audio::write (loop, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
    const te::ClipPosition where { { te::TimePosition::fromSeconds (10.0), te::TimePosition::fromSeconds (12.0) }, {} };
    auto tagged = track (1).insertWaveClip ("loop_120bpm", loop, where, te::DeleteExistingClips::no);
    view().rebuildClips();
    EXPECT_EQ (choose (tagged.get(), clipmenu::warpToTempo), juce::String::fromUTF8 ("warped to the song tempo \xc2\xb7 2.00s -> 4.00s"));
    EXPECT_EQ (choose (tagged.get(), clipmenu::warpToTempo), "warp off");
}

TEST_F (AppArrangeClipMenu, WarpMarkersStayInsideTheClipAndItsWarpedRange)
{
    // The clip plays the whole 4 s file from 2 s: its ends map onto the warped ends.
    auto* clip = audio (addWave (0, 2.0, 6.0));
    auto& manager = clip->getWarpTimeManager();
    const auto hasMarkerAt = [&manager] (double warp)
    {
        for (auto& m : manager.getMarkers())
            if (std::abs (m.warpTime.inSeconds() - warp) < 1e-6)
                return true;
        return false;
    };

    EXPECT_TRUE (view().addWarpMarkerAt (*clip, 0.5)) << "before the clip's start";
    EXPECT_EQ (w->statusText, "warp marker added at 2.00s");
    EXPECT_EQ (undoName(), "add warp marker");
    EXPECT_TRUE (clip->warpTime.get());
    const double ws = manager.getWarpedStart().inSeconds(), we = manager.getWarpedEnd().inSeconds();
    EXPECT_TRUE (hasMarkerAt (ws + 0.001)) << "1 ms inside the warped start";

    playheadAt (9.0);
    EXPECT_TRUE (view().addWarpMarkerAtPlayhead (*clip));
    EXPECT_EQ (w->statusText, "warp marker added at 6.00s");
    EXPECT_TRUE (hasMarkerAt (we - 0.001)) << "1 ms inside the warped end";

    EXPECT_TRUE (view().addWarpMarkerAt (*clip, 3.25));
    EXPECT_TRUE (hasMarkerAt (1.25));

    clip->setIsReversed (true);
    EXPECT_FALSE (view().addWarpMarkerAt (*clip, 3.0));
    EXPECT_EQ (w->statusText, "can't add a warp marker to a reversed clip");
    clip->setIsReversed (false);
    clip->setAutoTempo (true);
    EXPECT_FALSE (view().addWarpMarkerAt (*clip, 3.0));
    EXPECT_EQ (w->statusText, "can't place a warp marker by hand while Warp to Tempo is on");
    clip->setAutoTempo (false);

    // Clearing takes the markers, the groove's properties and the warp flag.
    clip->state.setProperty (storedids::grooveName, "Basic 8th", nullptr);
    clip->state.setProperty (storedids::grooveStrength, 0.5, nullptr);
    view().proxyWatchTicks = 0;
    EXPECT_EQ (choose (clip, clipmenu::clearWarp), "warp cleared");
    EXPECT_EQ (undoName(), "clear warp");
    EXPECT_EQ (manager.getNumMarkers(), 0);
    EXPECT_FALSE (clip->warpTime.get());
    EXPECT_FALSE (clip->state.hasProperty (storedids::grooveName));
    EXPECT_FALSE (clip->state.hasProperty (storedids::grooveStrength));
    EXPECT_EQ (view().proxyWatchTicks, 1800);
}

TEST_F (AppArrangeClipMenu, TheAudioChoicesReportWhatTheyDid)
{
    auto* clip = audio (addWave (0, 0.0, 2.0));
    // The 0.5 peak sits at -6.0 dB: one more than 5 dB up to -1 dB.
    EXPECT_EQ (choose (clip, clipmenu::normalise), juce::String::fromUTF8 ("normalized to -1 dB \xc2\xb7 +5.0 dB"));
    EXPECT_NEAR (clip->getGainDB(), 5.0, 0.05);

    const auto quiet = home().getChildFile ("quiet.wav");
    ASSERT_TRUE (qtest::audio::write (quiet, qtest::audio::silence (1.0, 44100.0), 44100.0));
    auto silent = track (1).insertWaveClip ("quiet", quiet, { { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (1.0) }, {} },
                                            te::DeleteExistingClips::no);
    view().rebuildClips();
    EXPECT_EQ (choose (silent.get(), clipmenu::normalise), juce::String::fromUTF8 ("can't normalize \xe2\x80\x94 that clip is silent or unreadable"));

    EXPECT_EQ (choose (clip, clipmenu::loop), juce::String::fromUTF8 ("loop on \xe2\x80\x94 drag the clip's right edge out to repeat it"));
    EXPECT_TRUE (clip->isLooping());
    EXPECT_EQ (choose (clip, clipmenu::loop), "loop off");
    EXPECT_FALSE (clip->isLooping());

    view().proxyWatchTicks = 0;
    EXPECT_EQ (choose (clip, clipmenu::firstAddEffect), "clip effect added: filter");
    EXPECT_EQ (undoName(), "add clip effect");
    EXPECT_EQ (view().proxyWatchTicks, 1800);
    EXPECT_EQ (dawsession::listClipEffects (*clip).size(), 1);
    EXPECT_EQ (choose (clip, clipmenu::firstRemoveEffect), "clip effect removed");
    EXPECT_EQ (undoName(), "remove clip effect");
    EXPECT_EQ (dawsession::listClipEffects (*clip).size(), 0);
    EXPECT_EQ (choose (clip, clipmenu::firstRemoveEffect), "couldn't remove that clip effect");

    const auto names = dawsession::stretchModeNames (edit().engine);
    ASSERT_GE (names.size(), 2);
    EXPECT_EQ (choose (clip, clipmenu::firstStretch + 1), "stretch quality: " + names[1]);
    EXPECT_EQ (undoName(), "clip stretch mode");
    EXPECT_EQ (clip->getTimeStretchMode(), *dawsession::stretchModeFromName (edit().engine, names[1]));

    // Audio-only ids do nothing on a MIDI clip.
    auto* midi = addMidiClip (1, 4.0, 6.0);
    for (int id : { clipmenu::normalise, clipmenu::warpToTempo, clipmenu::firstAddEffect, clipmenu::firstStretch })
        EXPECT_EQ (choose (midi, id), "") << id;
}
