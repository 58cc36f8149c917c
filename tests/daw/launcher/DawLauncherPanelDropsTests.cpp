// Drops on the Rizu Vuva through the drag-target functions: where a drop lands, new channels
// made later by one asynchronous call, the first empty slot, the 32-file limit, pads moved or
// copied out of the deck, the MIDI refusal, launching on a live deck, the clip description
// and the hover state painting shows.
#include "tests/support/LauncherPanelFixture.h"

#include "engine/playback/TransportControl.h"
#include "tests/support/LyingWav.h"

namespace launcher_panel_drops_tests
{
    using namespace launcher_panel_fixture;

    // Gives one-line JSON, so that arguments sent by the panel can be compared with a literal as
    // text. The order of the properties counts in that comparison: a literal has to list them in
    // the order the panel sets them.
    juce::String dropJson (const juce::var& v)   { return juce::JSON::toString (v, true); }
    // Parsing and printing the literal again removes differences in its spacing.
    juce::String dropJson (const char* text)     { return juce::JSON::toString (juce::JSON::parse (text), true); }

    // Runs the panel against a recording dispatch. Commands land in sent in the order they were
    // given and messages in said, but no command changes the edit, so the first empty slot of a
    // channel stays where the test put it from one drop to the next.
    class DawLauncherPanelDrops : public PanelTest
    {
    protected:
        /** The panel with a dispatch that records and answers like the interpreter would:
            a new channel is named as asked, everything else is ok. */
        LauncherPanel& makeDropPanel (int width = 520, int height = 700)
        {
            // Several tests use fixed points, such as x 510 or y 680, that rely on this default
            // size.
            auto& p = make (width, height);
            p.dispatch = [this] (int id, const juce::var& args)
            {
                const auto key = dawcmd::keyForId (id);
                // Recorded before the answer is chosen, so a command that is then refused still
                // appears in the list.
                sent.push_back ({ key, args });

                if (key == "track.add_blank")
                {
                    auto reply = juce::JSON::parse (R"({"ok": true})");
                    // The reply carries the name of the new channel under "track", the asked one
                    // if there was any. This branch ignores answer, so making a channel succeeds
                    // even while a test has other commands refused.
                    reply.getDynamicObject()->setProperty ("track", args.getProperty ("name", "Audio 9"));
                    return reply;
                }

                // A void answer stands for plain success. A test that sets answer to a refusal has
                // to put it back to void before it expects later commands to work.
                return answer.isVoid() ? juce::JSON::parse (R"({"ok": true})") : answer;
            };
            p.say = [this] (const juce::String& text) { said.add (text); };
            return p;
        }

        // Writes short sine files named stem plus index and gives their full paths in that order.
        // A stem with a folder in it, such as "tree/t", needs the folder to exist already.
        juce::StringArray loops (int count, const juce::String& stem = "loop")
        {
            juce::StringArray out;

            for (int i = 0; i < count; ++i)
            {
                const auto f = home().getChildFile (stem + juce::String (i) + ".wav");
                // EXPECT and not ASSERT, because a fatal assertion can only return from a function
                // without a result.
                EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (220.0, 0.5f, 0.05, 44100.0), 44100.0));
                out.add (f.getFullPathName());
            }

            return out;
        }

        // Needs the panel to be made first, since the row comes from its layout.
        int rowMiddle (const juce::String& channel) const   { return panel->chanRowRect (channel).getCentreY(); }

        juce::DragAndDropTarget::SourceDetails item (const juce::String& description, juce::Point<int> at)
        {
            // No source component is given, so the panel has only the description text to go by.
            return { description, nullptr, at };
        }

        /** Waits for the deferred work of a drop to have sent the command. */
        bool sentEventually (const juce::String& key)
        {
            // Pumping lets posted calls run in the test's own thread; the answer is false if the
            // key has not shown up after 5 seconds. Waiting for the last command of a drop means
            // the earlier ones are recorded as well.
            return qtest::pumpUntil ([this, key] { return sentKeys().contains (key); }, 5000);
        }

        juce::StringArray said;
    };
}

using namespace launcher_panel_drops_tests;

TEST_F (DawLauncherPanelDrops, DropCellsOffTheChannelsMakeNewChannels)
{
    auto& bass = channel ("Bass");
    // Pads at 0 and 2 leave a gap, so the first empty slot is 1 and not the one after the last
    // pad.
    audioPad (bass, 0);
    audioPad (bass, 2);
    channel ("Keys", true);
    // One stored snapshot makes the snapshot row appear above the channels.
    saveSnapshots (R"([{"name": "A", "on": []}])");
    makeDropPanel();
    const auto bassRow = panel->chanRowRect ("Bass");
    const auto keysRow = panel->chanRowRect ("Keys");
    // Anchors the fixed points of the table: y 10 and y 50 are above the first channel row only
    // while that row starts at 66.
    ASSERT_EQ (bassRow.getY(), 66);

    struct Case { juce::Point<int> at; const char* channel; int slot; bool newChannel; };
    // Inside a row the x position plays no part: the drop goes to the channel's first empty slot.
    // Off the rows the channel is empty, the slot is 0 and newChannel is set.
    const Case cases[] = {
        { { 200, 10 }, "", 0, true },                             // the title band
        { { 200, 50 }, "", 0, true },                             // the snapshot row
        { { 5, bassRow.getY() }, "Bass", 1, false },              // any point of a row
        { { 510, bassRow.getBottom() - 1 }, "Bass", 1, false },
        { { 100, keysRow.getY() }, "Keys", 0, false },
        { { 100, keysRow.getBottom() + 4 }, "", 0, true },        // below the last channel
    };

    for (const auto& c : cases)
    {
        const auto cell = panel->dropCellAt (c.at);
        EXPECT_EQ (cell.channel, c.channel) << c.at.toString();
        EXPECT_EQ (cell.slot, c.slot) << c.at.toString();
        EXPECT_EQ (cell.newChannel, c.newChannel) << c.at.toString();
    }

    // A desktop drop on the title band makes a channel named after the file.
    const auto files = loops (1, "Title ");
    panel->filesDropped (files, 200, 10);
    EXPECT_TRUE (sent.empty()) << "the new channel's commands run later";
    ASSERT_TRUE (sentEventually ("slot.set_clip"));
    EXPECT_EQ (sentKeys(), "track.add_blank slot.set_clip");
    // The channel takes the file's name without its extension.
    EXPECT_EQ (dropJson (sent[0].args), dropJson (R"({"name": "Title 0", "deck_channel": true})"));
    EXPECT_EQ (sent[1].args["track"].toString(), "Title 0");
    EXPECT_EQ ((int) sent[1].args["scene"], 0);
    EXPECT_EQ (sent[1].args["source"].toString(), files[0]);
}

TEST_F (DawLauncherPanelDrops, AnEmptyDeckDropRunsLaterWithoutThePanel)
{
    makeDropPanel();
    EXPECT_TRUE (panel->dropCellAt ({ 200, 100 }).newChannel);
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ wav.getFullPathName() }));
    // A missing file, a file that is no audio and a relative path: nothing in this list can be
    // loaded, so the drag is not taken.
    EXPECT_FALSE (panel->isInterestedInFileDrag ({ home().getChildFile ("absent.wav").getFullPathName(), "/tmp/notes.txt", "relative.wav" }));

    // Making a channel is posted, so nothing has been sent when the call returns. The dispatch
    // captures the fixture and not the panel, which is why the commands can still be recorded once
    // the panel is gone.
    panel->filesDropped ({ wav.getFullPathName() }, 200, 100);
    panel.reset();  // the posted call keeps no reference to the panel
    ASSERT_TRUE (sentEventually ("slot.set_clip"));
    EXPECT_EQ (dropJson (sent[0].args), dropJson (R"({"name": "loop2s", "deck_channel": true})"));
    EXPECT_EQ (sent[1].args["track"].toString(), "loop2s");
    EXPECT_EQ (sentKeys(), "track.add_blank slot.set_clip") << "nothing is launched on a stopped transport";
}

TEST_F (DawLauncherPanelDrops, FilesLandInTheFirstEmptySlotAndTheDropIsCappedAt32)
{
    auto& full = channel ("Full");
    full.getClipSlotList().ensureNumberOfSlots (4);
    makeDropPanel();
    const int slots = full.getClipSlotList().getNumSlots();
    ASSERT_EQ (slots, 4);

    for (int i = 0; i < slots; ++i)
        audioPad (full, i);

    // A full channel gives its slot count, one past the last index: 4 for slots 0 to 3.
    EXPECT_EQ (panel->altDropSlot ("Full"), slots);
    panel->filesDropped ({ wav.getFullPathName() }, 100, rowMiddle ("Full"));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ ((int) sent[0].args["scene"], slots) << "the slot count; the command decides";

    // The limit itself and one above it: with 32 files nothing is said, with 33 the last one is
    // left out and the message appears.
    for (const int count : { 32, 33 })
    {
        SCOPED_TRACE (count);
        sent.clear();
        said.clear();
        auto files = loops (count);
        // Two paths that cannot be loaded go in at indices 1 and 2 and push the later loops back
        // by two. The 32nd loop, number 31, is then files[33]; had the skipped paths counted, the
        // last file sent would be files[31].
        files.insert (1, home().getChildFile ("absent.wav").getFullPathName());
        files.insert (2, "/tmp/notes.txt");
        panel->filesDropped (files, 100, rowMiddle ("Full"));
        EXPECT_EQ ((int) sent.size(), 32);
        EXPECT_EQ (sent.back().args["source"].toString(), files[33]) << "the skipped paths do not count";
        EXPECT_EQ (said.joinIntoString ("/"),
                   count == 33 ? juce::String::fromUTF8 ("loaded the first 32 loops \xe2\x80\x94 drop the rest in another batch") : juce::String());
    }
}

TEST_F (DawLauncherPanelDrops, PadsMoveOrCopyIntoAnotherChannelsFirstEmptySlot)
{
    audioPad (channel ("Drums"), 0).setName ("Beat");
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    midiPad (channel ("Keys", true), 0);
    makeDropPanel();
    const juce::Point<int> onBass (200, rowMiddle ("Bass"));
    // The modifier state is global to the process, so it is kept here and put back after the loop.
    const auto saved = juce::ModifierKeys::currentModifiers;

    for (const bool alt : { true, false })
    {
        sent.clear();
        // The panel reads the keys held at the moment of the drop: Alt copies, no key moves.
        juce::ModifierKeys::currentModifiers = alt ? juce::ModifierKeys (juce::ModifierKeys::altModifier) : juce::ModifierKeys();
        EXPECT_TRUE (panel->isInterestedInDragSource (item ("pelclip:Drums:0", onBass)));
        panel->itemDragMove (item ("pelclip:Drums:0", onBass));
        // The hover shows the slot the drop will use: Bass has a pad at 0, so slot 1.
        EXPECT_EQ (panel->dropHoverChannel, "Bass");
        EXPECT_EQ (panel->dropHoverSlot, 1);
        panel->itemDropped (item ("pelclip:Drums:0", onBass));
        ASSERT_EQ (sent.size(), 1u);
        EXPECT_EQ (sent[0].key, "slot.move");
        // "copy" is sent only for a copy; a move leaves the property out instead of sending false.
        EXPECT_EQ (dropJson (sent[0].args), alt ? dropJson (R"({"track": "Drums", "scene": 0, "dest_track": "Bass", "dest_scene": 1, "copy": true})")
                                                : dropJson (R"({"track": "Drums", "scene": 0, "dest_track": "Bass", "dest_scene": 1})"));
        EXPECT_TRUE (panel->dropHoverChannel.isEmpty());
    }

    juce::ModifierKeys::currentModifiers = saved;
    sent.clear();

    // Its own channel, a MIDI pad onto audio, an audio pad onto MIDI, an empty source slot.
    panel->itemDropped (item ("pelclip:Bass:0", onBass));
    panel->itemDropped (item ("pelclip:Keys:0", onBass));
    panel->itemDropped (item ("pelclip:Drums:0", { 200, rowMiddle ("Keys") }));
    panel->itemDropped (item ("pelclip:Drums:3", onBass));

    // A MIDI pad below the channels: no add-channel zone, no drop.
    const juce::Point<int> below (200, panel->chanRowRect ("Keys").getBottom() + 10);
    panel->itemDragMove (item ("pelclip:Keys:0", below));
    EXPECT_FALSE (panel->dropNewChannel);
    EXPECT_EQ (panel->dropHoverSlot, -1);
    panel->itemDropped (item ("pelclip:Keys:0", below));
    EXPECT_TRUE (sent.empty()) << sentKeys();

    // An audio pad below them makes a channel named after the clip, at the pad's own index
    // (its work runs after any the refused drops would have posted: they posted none).
    panel->itemDragMove (item ("pelclip:Drums:0", below));
    EXPECT_TRUE (panel->dropNewChannel);
    panel->itemDropped (item ("pelclip:Drums:0", below));
    ASSERT_TRUE (sentEventually ("slot.move"));
    // "Beat" is the name given to the clip at the start, not that of the channel it came from.
    EXPECT_EQ (dropJson (sent[0].args), dropJson (R"({"name": "Beat", "deck_channel": true})"));
    EXPECT_EQ (dropJson (sent[1].args), dropJson (R"({"track": "Drums", "scene": 0, "dest_track": "Beat", "dest_scene": 0})"));
}

TEST_F (DawLauncherPanelDrops, AMidiChannelRefusesDesktopAudioButNotBrowserFiles)
{
    channel ("Keys", true);
    makeDropPanel();
    const juce::Point<int> onKeys (200, rowMiddle ("Keys"));
    int stops = 0;
    // Counts the calls, so the test can tell a refused drop, which leaves the preview running,
    // from an accepted one.
    panel->stopPreview = [&stops] { ++stops; };

    panel->fileDragMove ({ wav.getFullPathName() }, onKeys.x, onKeys.y);
    EXPECT_EQ (panel->dropHoverSlot, -1) << "a refused cell is not hovered";
    // The panel itself refuses here: it says why and sends nothing.
    panel->filesDropped ({ wav.getFullPathName() }, onKeys.x, onKeys.y);
    EXPECT_TRUE (sent.empty());
    EXPECT_EQ (said.joinIntoString ("/"),
               juce::String::fromUTF8 ("that channel is a MIDI track \xe2\x80\x94 drop audio on an audio channel (or on the ADD TRACK rail for a new one)"));
    EXPECT_EQ (stops, 0);

    EXPECT_TRUE (panel->isInterestedInDragSource (item ("pelbrowser:file:" + wav.getFullPathName(), onKeys)));
    // The same prefix with another kind of item: a device is nothing a pad can hold.
    EXPECT_FALSE (panel->isInterestedInDragSource (item ("pelbrowser:device:eq", onKeys)));
    // For a file from the browser the panel does not check the channel's kind and sends the load
    // even to a MIDI channel.
    panel->itemDropped (item ("pelbrowser:file:" + wav.getFullPathName(), onKeys));
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].key, "slot.set_clip") << "the command answers for the track";
    EXPECT_EQ (sent[0].args["source"].toString(), wav.getFullPathName());
    EXPECT_EQ (stops, 1) << "a drop stops the browser's preview";
}

TEST_F (DawLauncherPanelDrops, ALiveDeckLaunchesTheFirstFileOnAChannelAndEveryNewChannel)
{
    auto& drums = channel ("Drums");
    auto& beat = audioPad (drums, 0);
    channel ("Bass");
    makeDropPanel();
    const auto files = loops (2);

    // Stopped: nothing launched, whatever plays.
    playPad (beat);
    panel->filesDropped (files, 100, rowMiddle ("Bass"));
    EXPECT_EQ (sentKeys(), "slot.set_clip slot.set_clip");

    edit->getTransport().play (false);
    // The launches expected below depend on these three conditions, so the test ends here if one
    // fails.
    ASSERT_TRUE (edit->getTransport().isPlaying());
    ASSERT_TRUE (LauncherPanel::trackHasPlayingSlot (&drums));
    ASSERT_TRUE (panel->deckIsLive());

    sent.clear();
    panel->filesDropped (files, 100, rowMiddle ("Bass"));
    // Both files go to one channel, which can play one pad at a time, so the launch follows the
    // first load and the second file is just loaded.
    EXPECT_EQ (sentKeys(), "slot.set_clip slot.launch slot.set_clip");
    EXPECT_EQ (dropJson (sent[1].args), dropJson (R"({"track": "Bass", "scene": 0})"));

    // A refused load launches nothing.
    sent.clear();
    // The load now answers with ok false, and the launch that would follow it on a live deck must
    // not be sent.
    answer = juce::JSON::parse (R"({"ok": false, "error": "no"})");
    panel->filesDropped ({ files[0] }, 100, rowMiddle ("Bass"));
    EXPECT_EQ (sentKeys(), "slot.set_clip");
    // Back to success; otherwise the loads of the new channels below would be refused too and
    // their launches missing.
    answer = juce::var();

    sent.clear();
    // y 680 is below the two channels, so each of the two files gets a channel of its own and,
    // being the first there, a launch.
    panel->filesDropped (files, 100, 680);
    // Waits for the number of commands, two files with three each, because the keys repeat and the
    // first slot.launch would end the wait too early.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return sent.size() >= 6; }, 5000)) << sentKeys();
    EXPECT_EQ (sentKeys(), "track.add_blank slot.set_clip slot.launch track.add_blank slot.set_clip slot.launch");
    edit->getTransport().stop (false, false);
}

TEST_F (DawLauncherPanelDrops, ClipDescriptionsSplitAtTheLastColon)
{
    struct Case { const char* text; bool ok; const char* channel; int slot; };
    // The last colon separates name and slot, so a channel name may contain colons. Without one,
    // the whole rest is the name and is also read as the number: "Bass" gives 0 and "7up" gives 7.
    // An empty name is refused, and so is another prefix.
    const Case cases[] = {
        { "pelclip:Bass:2", true, "Bass", 2 },      { "pelclip:My:Track:3", true, "My:Track", 3 },
        { "pelclip:Bass", true, "Bass", 0 },        { "pelclip:7up", true, "7up", 7 },
        { "pelclip:", false, "", 0 },               { "pelbrowser:file:/tmp/a.wav", false, "", 0 },
    };

    for (const auto& c : cases)
    {
        juce::String channelName;
        int slot = 0;
        EXPECT_EQ (LauncherPanel::parsePelClip (c.text, channelName, slot), c.ok) << c.text;

        // The two outputs count only after a successful parse.
        if (c.ok)
        {
            EXPECT_EQ (channelName, c.channel) << c.text;
            EXPECT_EQ (slot, c.slot) << c.text;
        }
    }
}

TEST_F (DawLauncherPanelDrops, TheHoverFollowsTheDragAndIsPainted)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    makeDropPanel();
    // Taken before any drag, as the picture to compare the hover with.
    const auto plain = render();
    const int y = rowMiddle ("Bass");

    panel->fileDragEnter ({ wav.getFullPathName() }, 100, y);
    EXPECT_EQ (panel->dropHoverChannel, "Bass");
    EXPECT_EQ (panel->dropHoverSlot, 1);
    EXPECT_FALSE (panel->dropNewChannel);

    // 20 pixels below the only channel, where a drop would make a new one.
    const int below = panel->chanRowRect ("Bass").getBottom() + 20;
    panel->fileDragMove ({ wav.getFullPathName() }, 100, below);
    EXPECT_TRUE (panel->dropNewChannel);
    // The two hover states exclude each other: moving off the row clears the channel.
    EXPECT_TRUE (panel->dropHoverChannel.isEmpty());
    const auto zone = render();
    bool differs = false;

    // Looks from 10 pixels above the drag point to 40 below it, at every second column, and stops
    // at the first pixel that differs from the plain picture.
    for (int py = below - 10; py < below + 40 && ! differs; ++py)
        for (int px = 0; px < panel->getWidth() && ! differs; px += 2)
            differs = zone.getPixelAt (px, py) != plain.getPixelAt (px, py);

    EXPECT_TRUE (differs) << "the add-channel zone is painted";

    panel->fileDragExit ({});
    EXPECT_FALSE (panel->dropNewChannel);
    EXPECT_EQ (panel->dropHoverSlot, -1);
    // A move sets the hover without an enter before it, and a browser file gives the same hover as
    // a desktop file.
    panel->itemDragMove (item ("pelbrowser:file:" + wav.getFullPathName(), { 100, y }));
    EXPECT_EQ (panel->dropHoverChannel, "Bass");
    panel->itemDragExit (item ({}, {}));
    EXPECT_TRUE (panel->dropHoverChannel.isEmpty());
}

TEST_F (DawLauncherPanelDrops, TheChoosersLoadIntoTheFirstEmptySlotOrANewChannel)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    makeDropPanel();
    juce::String title;
    std::function<void (const juce::File&)> done;
    panel->chooserSeam = [&] (const juce::String& t, const juce::String&, std::function<void (const juce::File&)> d)
    {
        title = t;
        done = std::move (d);
    };

    // "Load a loop into Bass": the channel's first empty slot, at once, nothing launched.
    panel->loopChosenFor ("Bass", home().getChildFile ("absent.wav"));
    EXPECT_TRUE (sent.empty());
    edit->getTransport().play (false);
    playPad (*LauncherPanel::slotClipAt (&bass, 0));
    ASSERT_TRUE (panel->deckIsLive());
    // The deck is live, where a dropped file would be launched; a chosen one is only loaded.
    panel->loopChosenFor ("Bass", wav);
    EXPECT_EQ (sentKeys(), "slot.set_clip");
    EXPECT_EQ ((int) sent[0].args["scene"], 1);

    // "Add a loop to the stack": a new channel named after the file, not launched even live.
    sent.clear();
    // The missing file must not make a channel either: a second track.add_blank would show in the
    // list of keys below.
    panel->stackLoopChosen (home().getChildFile ("absent.wav"));
    panel->stackLoopChosen (wav);
    ASSERT_TRUE (sentEventually ("slot.set_clip"));
    EXPECT_EQ (sentKeys(), "track.add_blank slot.set_clip") << "the work sends its launch right after the load, or never";
    EXPECT_EQ (sent[1].args["track"].toString(), "loop2s");
    edit->getTransport().stop (false, false);
}

TEST_F (DawLauncherPanelDrops, AFileTreeDropLoadsEverySelectedFile)
{
    auto& bass = channel ("Bass");
    audioPad (bass, 0);
    makeDropPanel();
    const auto folder = home().getChildFile ("tree");
    // The folder has to exist before the loops are written into it.
    ASSERT_TRUE (folder.createDirectory());
    const auto made = loops (3, "tree/t");

    juce::TimeSliceThread scanner ("launcher drop tree scan");
    scanner.startThread();
    juce::DirectoryContentsList contents (nullptr, scanner);
    contents.setDirectory (folder, false, true);
    // The folder is scanned on the other thread, so the test waits until loading has ended and all
    // three files are listed.
    ASSERT_TRUE (qtest::pumpUntil ([&contents] { return ! contents.isStillLoading() && contents.getNumFiles() == 3; }, 5000));
    juce::FileTreeComponent tree (contents);
    tree.setMultiSelectEnabled (true);
    tree.refresh();
    // The rows are filled in later too; selecting by row is possible once all three exist.
    ASSERT_TRUE (qtest::pumpUntil ([&tree] { return tree.getNumRowsInTree() == 3; }, 5000));

    // Passing false keeps the rows already selected, so rows 0 and 2 end up selected together and
    // row 1 shows that unselected files stay out.
    for (const int row : { 0, 2 })
        tree.getItemOnRow (row)->setSelected (true, false);

    ASSERT_EQ (tree.getNumSelectedFiles(), 2);
    // The description is empty and the tree is the source component, so the panel has to ask the
    // tree for its selected files.
    const juce::DragAndDropTarget::SourceDetails details ({}, &tree, { 100, rowMiddle ("Bass") });
    EXPECT_TRUE (panel->isInterestedInDragSource (details));
    panel->itemDropped (details);
    EXPECT_EQ (sentKeys(), "slot.set_clip slot.set_clip");
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].args["source"].toString(), tree.getSelectedFile (0).getFullPathName());
    EXPECT_EQ (sent[1].args["source"].toString(), tree.getSelectedFile (1).getFullPathName());
    EXPECT_EQ ((int) sent[0].args["scene"], 1);

    // The rows are deleted and the scan thread is stopped while the list that connects them still
    // exists.
    tree.deleteRootItem();
    scanner.stopThread (2000);
}

TEST_F (DawLauncherPanelDrops, LoopsWhoseHeadersLieAreRefusedByNameAndTheGoodOnesLand)
{
    channel ("Bass");
    makeDropPanel();
    const auto oneHz = qtest::writeLyingWav (home().getChildFile ("slow.wav"), 1, 2, 44100 * 4, 44100);
    // Keeps just 30 bytes of the file, too few for an audio header.
    const auto cut = qtest::writeLyingWav (home().getChildFile ("cut.wav"), 44100, 2, 44100 * 4, 44100, 30);
    EXPECT_TRUE (panel->isInterestedInFileDrag ({ oneHz.getFullPathName() })) << "taken in, to be refused by name";

    // The good file stands between the two refused ones, so a refusal must not end the drop.
    panel->filesDropped ({ oneHz.getFullPathName(), wav.getFullPathName(), cut.getFullPathName() }, 100, rowMiddle ("Bass"));
    EXPECT_EQ (sentKeys(), "slot.set_clip");
    EXPECT_EQ (sent[0].args["source"].toString(), wav.getFullPathName());
    // Both refusals arrive as one message joined by "; ". Two separate messages would show a slash
    // between them.
    EXPECT_EQ (said.joinIntoString ("/"),
               "couldn't add slow.wav (its sample rate, 1 Hz, is outside what Quorvel plays: 8 kHz to 768 kHz); "
               "couldn't add cut.wav (it is cut short: at 30 bytes it cannot hold an audio header)");
}
