// The arrangement's clip menu on a session window's own view: which entries each clip kind
// gets, and a choice through the menu's result handler ticking its entry. What the choices do
// to the edit, its undo steps and the status line is tested headless
// (tests/core/CoreClipMenuTests.cpp).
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
        // collect fills these members by position, so their order must match its push_back.
        int id = 0;
        juce::String text;
        bool ticked = false, enabled = true, isSubmenu = false;
    };

    void collect (const juce::PopupMenu& menu, std::vector<MenuEntry>& out)
    {
        // Walks depth first: a submenu's title comes directly before its entries, and the flat
        // list keeps no record of the level.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Skipped so that joined texts hold no empty pieces between entries.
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
        // collect appends, so it starts from an empty vector here.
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

    // Matches the whole text and returns the first hit in menu order, as a pointer into the given
    // vector, not a copy; nullptr means the entry is absent.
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
        // Refreshes the view first, so edits made to clips since the last call are seen when the
        // menu is built.
        view().rebuildClips();
        return view().buildClipMenu (clip, laneOf (trackIndexOf (clip)));
    }

    // Compares track pointers, not names; -1 means that no audio track holds the clip.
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
        // Goes straight to the result handler with the clip's ID and lane, as if the entry had
        // been picked; no menu is shown.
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

    // Gives nullptr for a clip that is not audio; the test passes it wave clips.
    te::AudioClipBase* audio (te::Clip* c)  { return dynamic_cast<te::AudioClipBase*> (c); }
};

TEST_F (AppArrangeClipMenu, EachClipKindGetsItsOwnEntries)
{
    using namespace app_arrange_clip_menu_tests;
    setTrackCount (3);
    auto* wave = addWave (0, 1.0, 3.0);
    auto* midi = addMidiClip (1, 0.0, 2.0);
    auto* steps = track (2).insertNewClip (te::TrackItem::Type::step, "Beat", { te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (2.0) });
    ASSERT_NE (steps, nullptr);

    // Comparing the joined string checks the order too, and that a step clip gets nothing beyond
    // these three entries.
    EXPECT_EQ (textsOf (menuOf (steps)).joinIntoString ("|"), "Split at playhead|Duplicate|Delete");

    const auto midiTexts = textsOf (menuOf (midi));
    // The texts go through fromUTF8 because one of them holds a non-ASCII character written as
    // bytes.
    for (const char* absent : { "Consolidate", "Normalize \xe2\x86\x92 -1 dB", "Warp to Tempo", "Add warp marker at playhead",
                                "Stretch quality", "Clip Effects", "Tune Notes" })
        EXPECT_FALSE (midiTexts.contains (juce::String::fromUTF8 (absent))) << absent;
    // Submenu entries are in the flat list as well, so these may sit at any depth.
    for (const char* present : { "Loop", "Quantize", "Velocity", "Groove", "Extract Groove", "1/8 triplet", "Humanize" })
        EXPECT_TRUE (midiTexts.contains (present)) << present;

    // Warp off: no "Clear warp", effects offered; warp on: the reverse.
    auto entries = entriesOf (menuOf (wave));
    EXPECT_EQ (find (entries, "Clear warp"), nullptr);
    ASSERT_NE (find (entries, "Clip Effects"), nullptr);
    EXPECT_NE (find (entries, "Add filter (LPF/HPF)"), nullptr);
    ASSERT_NE (find (entries, "Stretch quality"), nullptr);
    int stretchEntries = 0;
    // Counted by id range because the entry texts depend on the engine's stretch modes.
    for (auto& e : entries)
        stretchEntries += e.id >= clipmenu::firstStretch && e.id < clipmenu::firstStretch + 100 ? 1 : 0;
    EXPECT_GT (stretchEntries, 0);
    EXPECT_LE (stretchEntries, 10);
    // Together with the limit of 10 above, this pins the count once the engine has ten modes or
    // more: with 14, at least 10 and at most 10. With 6 it must lie between 6 and 10.
    EXPECT_LE (std::min (dawsession::stretchModeNames (edit().engine).size(), 10), stretchEntries);
    ASSERT_NE (find (entries, "Off"), nullptr);

    audio (wave)->setWarpTime (true);
    // The entries are a snapshot, so they are collected again after the clip changes.
    entries = entriesOf (menuOf (wave));
    EXPECT_NE (find (entries, "Clear warp"), nullptr);
    EXPECT_EQ (find (entries, "Clip Effects"), nullptr);
    EXPECT_EQ (find (entries, "Add filter (LPF/HPF)"), nullptr);

    // Warp goes off first, so that the missing effects can only be due to the reversal.
    audio (wave)->setWarpTime (false);
    audio (wave)->setIsReversed (true);
    EXPECT_EQ (find (entriesOf (menuOf (wave)), "Clip Effects"), nullptr) << "reversed";
    audio (wave)->setIsReversed (false);

    // Three clips under a time selection are consolidated together.
    addWave (0, 3.5, 4.5);
    // This clip runs from 5.0 to 6.0 and is only partly covered by the selection ending at 5.5,
    // yet it counts. With the clips at 1.0 and 3.5 that makes three; the one at 8.0 lies outside.
    addWave (0, 5.0, 6.0);
    addWave (0, 8.0, 9.0);
    // Needed here because the menu below is built without menuOf, which would have refreshed the
    // view.
    view().rebuildClips();
    // Naming the same lane twice keeps the selection to the first track.
    view().timeSelection = { true, 1.5, 5.5, laneOf (0), laneOf (0) };
    const auto withSelection = entriesOf (view().buildClipMenu (wave, laneOf (0)));
    const auto consolidate = find (withSelection, "Consolidate (3 clips)");
    ASSERT_NE (consolidate, nullptr);
    EXPECT_TRUE (consolidate->enabled);

    // Takes: "Show takes (N)" with comps counted, ticked while the lanes show.
    auto* wc = dynamic_cast<te::WaveAudioClip*> (wave);
    // The same file serves for both takes, since only their number matters here.
    wc->addTake (wav.getFullPathName());
    wc->addTake (wav.getFullPathName());
    // The number is read from the clip, not written out, because the count with comps need not
    // equal the two takes added.
    const auto label = "Show takes (" + juce::String (wc->getNumTakes (true)) + ")";
    const auto takes = find (entriesOf (menuOf (wave)), label);
    ASSERT_NE (takes, nullptr) << label;
    EXPECT_FALSE (takes->ticked);
    EXPECT_EQ (choose (wave, clipmenu::takes), "showing takes");
    EXPECT_TRUE (find (entriesOf (menuOf (wave)), label)->ticked);
    // The same id works as a toggle: the first choice showed the lanes, this one hides them.
    EXPECT_EQ (choose (wave, clipmenu::takes), "takes hidden");
}
