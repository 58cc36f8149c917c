// The composer's attach menu and picture sources in the session window: the menu's items and
// the tokens its answers make, the areas a picture is taken of, picture files prepared on a
// worker, and opening a feed picture with the user's viewer (only a stored, non-executable
// picture, never through a shell).

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/look/Alerts.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/platform/SystemOpen.h"
#include "daw/timeline/ArrangeView.h"
#include "engine/model/AudioTrack.h"

namespace composer_attach_tests
{
    // The expected labels hold multi-byte characters, which juce::String's plain const char*
    // constructor does not decode.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** The menu's top-level items: label, id, enabled, whether it is a separator, and the sub-items. */
    struct Item
    {
        juce::String label;
        int id = 0;
        bool enabled = true, separator = false;
        std::vector<Item> sub;
    };

    // Walks the menu in order and calls itself for each submenu. Texts and flags are copied out,
    // so the result stays valid when the menu was a temporary, as it is in AppAttachMenu::menu.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& i = it.getItem();
            Item item { i.text, i.itemID, i.isEnabled, i.isSeparator, {} };

            if (i.subMenu != nullptr)
                item.sub = itemsOf (*i.subMenu);

            items.push_back (item);
        }

        return items;
    }

    // A separator has no text of its own, so it becomes "---" and its position shows in a joined
    // string.
    juce::StringArray labelsOf (const std::vector<Item>& items)
    {
        juce::StringArray labels;

        for (const auto& i : items)
            labels.add (i.separator ? juce::String ("---") : i.label);

        return labels;
    }

    juce::MemoryBlock pngOf (int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return bytes;
    }

    // Creates the parent folder first, so callers may name a folder that does not exist yet. The
    // file is returned so that the call can stand inside a list of paths.
    juce::File writePng (const juce::File& file, int w, int h)
    {
        const auto bytes = pngOf (w, h, juce::Colours::hotpink);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // Keeps the order of the panel's tokens and skips those of other kinds, so tests can check
    // which pictures arrived and in what order.
    juce::StringArray pictureLabels (const EngineerPanel& panel)
    {
        juce::StringArray labels;

        for (const auto& t : panel.getTokens())
            if (t.kind == "picture")
                labels.add (t.label);

        return labels;
    }
}

namespace cat = composer_attach_tests;

class AppAttachMenu : public AppStandInBrainTest
{
protected:
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        cache = home().getChildFile ("qp");
        // Set before the window is built and released in TearDown only after the window is gone,
        // so the window never runs without the test's own picture folder.
        picturesDir = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        w->setSize (1480, 880);
        ASSERT_NE (w->engineerPanel, nullptr);
    }

    void TearDown() override
    {
        // The reverse of SetUp: the window goes first, while the environment and the base fixture
        // it was built on still stand.
        w.reset();
        picturesDir.reset();
        AppStandInBrainTest::TearDown();
    }

    // Building the menu also fills state, for instance with the device types listed. Pass the same
    // state on to attachMenuResult, which needs it to turn an id back into an item.
    std::vector<cat::Item> menu (DawComponent::AttachMenuState& state) const  { return cat::itemsOf (w->attachMenu (state)); }

    juce::File cache;
    std::unique_ptr<qtest::ScopedEnv> picturesDir;
};

TEST_F (AppAttachMenu, TheItemsComeInOrderAndTheDeviceListFollowsTheAppliedChains)
{
    w->focusedNode = "master";
    // A chain with a repeated type and an empty one: the submenu is to list "eq" once, leave the
    // empty type out and keep the order of first appearance.
    w->brainChains = juce::JSON::parse (R"({"master": [{"type": "eq"}, {"type": "eq"}, {"type": ""}, {"type": "compressor"}]})");
    DawComponent::AttachMenuState state;
    const auto items = menu (state);

    EXPECT_EQ (cat::labelsOf (items).joinIntoString ("|"),
               cat::utf8 ("Track|Device on master|Selection|Reference\xe2\x80\xa6|---|Image\xe2\x80\xa6|Snapshot of the window"));
    EXPECT_EQ (cat::labelsOf (items[1].sub).joinIntoString ("|"), "eq|compressor");
    // Device ids count from 200 by position in the shortened list, not in the chain: "compressor"
    // is fourth in the chain but second in the list, so it gets 201.
    EXPECT_EQ (items[1].sub[0].id, 200);
    EXPECT_EQ (items[1].sub[1].id, 201);
    EXPECT_FALSE (items[2].enabled) << "no time selection";
    EXPECT_EQ (cat::labelsOf (items[6].sub).joinIntoString ("|"), "Window|Arrangement|Mixer|Device dock|Piano roll|Engineer panel");

    // Area ids count from 300 in the order of the labels above, so 300 is the window and 305 the
    // engineer panel.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (items[6].sub[(size_t) i].id, 300 + i);

    // Thirty distinct types list the first 24.
    juce::Array<juce::var> many;
    for (int i = 0; i < 30; ++i)
        many.add (juce::JSON::parse ("{\"type\": \"t" + juce::String (i) + "\"}"));
    auto* chains = new juce::DynamicObject();
    chains->setProperty ("master", many);
    w->brainChains = juce::var (chains);
    // The list holds t0 to t23, so the last index is 23 and the ids run from 200 to 223.
    EXPECT_EQ (menu (state)[1].sub.size(), 24u);
    EXPECT_EQ (state.deviceTypes[23], "t23");

    // A device item's token.
    w->attachMenuResult (201, state);
    const auto& tokens = w->engineerPanel->getTokens();
    ASSERT_FALSE (tokens.isEmpty());
    EXPECT_EQ (tokens.getLast().kind, "device");
    EXPECT_EQ (tokens.getLast().target, "master:t1");
    EXPECT_EQ (tokens.getLast().label, cat::utf8 ("t1 \xc2\xb7 master"));
    EXPECT_EQ (tokens.getLast().hint, "focus on the t1 device on \"master\"");

    // Seconds are cut, not rounded, so 65.9 gives 1:05. Minutes do not turn into hours: 3605 is 60
    // minutes and 5 seconds.
    EXPECT_EQ (DawComponent::timeLabel (65.9), "1:05");
    EXPECT_EQ (DawComponent::timeLabel (3605.0), "60:05");
}

TEST_F (AppAttachMenu, TheSelectionItemNamesItsTimesAndItsTrack)
{
    ASSERT_NE (w->arrangeView, nullptr);
    w->getEdit()->ensureNumberOfAudioTracks (1);
    auto tracks = tracktion::engine::getAudioTracks (*w->getEdit());
    ASSERT_FALSE (tracks.isEmpty());
    tracks.getFirst()->setName ("Bass");
    auto& sel = w->arrangeView->timeSelection;

    struct Case { const char* node; double start, end; bool enabled; const char* label; const char* token; const char* hint; };
    // The first range is active but lasts only a millisecond, which is too short to offer. In the
    // others the labels cut to whole seconds (12.04 to 0:12, 20.46 to 0:20), while the hint rounds
    // to tenths (12.0 and 20.5). With "master" focused no track is named. The literals are split
    // before "0:20" because a hex escape takes in every hex digit that follows, so the 0 would
    // otherwise become part of it.
    const Case cases[] = {
        { "Bass", 3.0, 3.001, false, "Selection", nullptr, nullptr },
        { "Bass", 12.04, 20.46, true, "Selection  0:12\xe2\x80\x93" "0:20", "\xe2\xa7\x89 0:12\xe2\x80\x93" "0:20 \xc2\xb7 Bass",
          "restrict the edit to the time range 12.0-20.5 s on the track \"Bass\"" },
        { "master", 12.04, 20.46, true, "Selection  0:12\xe2\x80\x93" "0:20", "\xe2\xa7\x89 0:12\xe2\x80\x93" "0:20",
          "restrict the edit to the time range 12.0-20.5 s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Tokens stay on the panel between cases, and the check below expects exactly one.
        while (! w->engineerPanel->getTokens().isEmpty())
            w->engineerPanel->removeToken (0);
        w->focusedNode = c.node;
        sel.active = true;
        sel.start = c.start;
        sel.end = c.end;
        DawComponent::AttachMenuState state;
        const auto items = menu (state);
        EXPECT_EQ (items[2].label, cat::utf8 (c.label));
        EXPECT_EQ (items[2].enabled, c.enabled);

        // A disabled item cannot be chosen, so that case ends here with no token to check.
        if (c.token == nullptr)
            continue;

        w->attachMenuResult (1, state);
        const auto& tokens = w->engineerPanel->getTokens();
        ASSERT_EQ (tokens.size(), 1);
        EXPECT_EQ (tokens[0].kind, "selection");
        EXPECT_EQ (tokens[0].target, "sel");
        EXPECT_EQ (tokens[0].label, cat::utf8 (c.token));
        EXPECT_EQ (tokens[0].hint, c.hint);
        EXPECT_EQ (tokens[0].colour, juce::Colours::transparentBlack);
    }
}

TEST_F (AppAttachMenu, AreasOffScreenAreDisabledAndTheWindowsPictureBecomesAToken)
{
    const juce::int64 ms = 1765000000999;
    const auto savedClock = agentpictures::clock();
    // The clock is a shared function that picture file names take their milliseconds from. Fixing
    // it makes the names predictable, and the saved one has to go back at the end or later tests
    // would get the fixed time.
    agentpictures::clock() = [ms] { return ms; };

    // The mixer hidden; the engineer panel shown wholly outside the window.
    w->mixerViewport.setVisible (false);
    w->engineerPanel->setVisible (true);
    // Spans x from -3000 to -2600. The panel still counts as visible, so only a check of its
    // bounds against the window can disable its item.
    w->engineerPanel->setBounds (-3000, 0, 400, 800);

    DawComponent::AttachMenuState state;
    const auto areas = menu (state)[6].sub;
    EXPECT_TRUE (areas[0].enabled);
    EXPECT_FALSE (areas[2].enabled) << "the mixer";
    EXPECT_FALSE (areas[5].enabled) << "the engineer panel";

    juce::String error;
    EXPECT_TRUE (w->snapshotRect ("mixer", error).isEmpty());
    EXPECT_EQ (error, "the mixer is not on screen");
    // The error differs from the mixer's because this panel is visible, but no part of it lies
    // inside the window.
    EXPECT_EQ (w->snapshotArea ("engineer").error, "there is nothing on screen to take a picture of");
    EXPECT_EQ (w->snapshotArea ("x").error,
               "there is no area \"x\" - name one of: window, arrangement, mixer, dock, piano_roll, engineer");
    // Without a piano roll object the area is refused like a hidden one, so the lookup must cope
    // with a null pointer.
    w->pianoRoll.reset();
    EXPECT_EQ (w->snapshotArea ("piano_roll").error, "the piano roll is not on screen");

    // "Window": a picture token of the whole window within the limits.
    w->attachMenuResult (300, state);
    const auto& tokens = w->engineerPanel->getTokens();
    ASSERT_EQ (tokens.size(), 1);
    EXPECT_EQ (tokens[0].label, cat::utf8 ("snapshot \xc2\xb7 window"));
    const auto name = tokens[0].file.getFileName();
    // Either extension is accepted here, because the format depends on how large the window's
    // picture turns out.
    EXPECT_TRUE (name == "snapshot-window-" + juce::String (ms) + ".png" || name == "snapshot-window-" + juce::String (ms) + ".jpg") << name;
    EXPECT_EQ (name.endsWith (".png"), tokens[0].file.getSize() <= 1000000) << tokens[0].file.getSize();
    EXPECT_LE (juce::jmax (tokens[0].size.x, tokens[0].size.y), 1568);
    // At 1480 by 880 the window has 1302400 pixels: its long side is within 1568, but its area is
    // over 1150000, so the area limit is the one that forces a smaller picture. The cast widens
    // the product before it is compared.
    EXPECT_LE ((juce::int64) tokens[0].size.x * tokens[0].size.y, 1150000);
    agentpictures::clock() = savedClock;
}

//==============================================================================
class AppAttachFiles : public AppAttachMenu {};

TEST_F (AppAttachFiles, ChosenFilesArriveInOrderFailuresSaySoAndTheSixthIsRefused)
{
    const auto folder = home().getChildFile ("shots");
    // The middle file is never written, so the batch has a failure between two good pictures.
    const juce::StringArray paths { cat::writePng (folder.getChildFile ("a.png"), 300, 200).getFullPathName(),
                                    folder.getChildFile ("gone.png").getFullPathName(),
                                    cat::writePng (folder.getChildFile ("c.png"), 200, 300).getFullPathName() };

    // The chooser answers through the responder with three files.
    juce::String title, patterns;
    // Stands in for the file chooser and answers at once, inside chooseAttachPictures. It captures
    // locals by reference, so it is taken out again straight after that call.
    dawalerts::setResponder ([&] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        title = shown.title;
        patterns = shown.patterns;
        juce::Array<juce::File> files;
        for (const auto& p : paths)
            files.add (juce::File (p));
        shown.pickMany (files);
    });
    // Read beforehand, so that the comparison counts only the workers this batch starts.
    const int workersBefore = w->pictureWorkersStarted.load();
    w->chooseAttachPictures();
    dawalerts::setResponder ({});
    EXPECT_EQ (title, "Attach pictures for the engineer");
    EXPECT_EQ (patterns, agentpictures::chooserPatterns());
    EXPECT_EQ (w->pictureWorkersStarted.load(), workersBefore + 1) << "one worker for the batch";

    // The pictures are prepared on a worker, so the message loop has to run before tokens and feed
    // lines appear. Both conditions are awaited, since the checks below read both.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return cat::pictureLabels (*w->engineerPanel).size() == 2
                                                   && ! w->engineerPanel->feed.blocks.empty(); }, 20000));
    // The missing file neither stops the batch nor leaves a gap: the picture after it still
    // arrives, in its place in the order.
    EXPECT_EQ (cat::pictureLabels (*w->engineerPanel).joinIntoString ("|"), "a.png|c.png");
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().text, "gone.png is not there");

    // Four more: the sixth picture of the message is refused.
    juce::StringArray more;
    for (const char* n : { "d.png", "e.png", "f.png", "g.png" })
        more.add (cat::writePng (folder.getChildFile (n), 64, 64).getFullPathName());
    w->attachPictureFiles (more);
    // With a.png and c.png already attached, d, e and f bring the message to five and g.png is the
    // sixth. Its refusal comes last, so waiting for its name means the whole batch has been
    // handled.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->engineerPanel->feed.blocks.back().text.contains ("g.png"); }, 20000));
    EXPECT_EQ (cat::pictureLabels (*w->engineerPanel).size(), 5);
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().text,
               cat::utf8 ("a message takes at most 5 pictures \xe2\x80\x94 g.png was not attached"));
}

TEST_F (AppAttachFiles, ADropTakesOnlyPicturesAndAClosedWindowDropsItsResults)
{
    const auto folder = home().getChildFile ("drop");
    const auto a = cat::writePng (folder.getChildFile ("a.png"), 120, 80);
    const auto notes = folder.getChildFile ("notes.txt");
    notes.replaceWithText ("words");

    const int before = w->pictureWorkersStarted.load();
    // A drop of mixed files is filtered by kind before the worker gets it. Unlike the missing
    // picture in the test above, a file that is no picture leaves no line in the feed.
    w->engineerPanel->filesDropped ({ a.getFullPathName(), notes.getFullPathName() }, 10, 10);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return cat::pictureLabels (*w->engineerPanel).size() == 1; }, 20000));
    EXPECT_EQ (w->pictureWorkersStarted.load(), before + 1);
    EXPECT_EQ (cat::pictureLabels (*w->engineerPanel)[0], "a.png");
    qtest::pumpFor (200);   // kept short: the text file is never prepared, so nothing marks its end
    EXPECT_EQ (cat::pictureLabels (*w->engineerPanel).size(), 1) << "notes.txt is not prepared";
    EXPECT_TRUE (w->engineerPanel->feed.blocks.empty()) << "and says nothing";

    // Files still being prepared when the window goes: nothing arrives, nothing fails.
    juce::StringArray big;
    // Pictures of 3000 by 2000 take a while to prepare, so work is likely to be still going on
    // when the window is destroyed just below.
    for (int i = 0; i < 3; ++i)
        big.add (cat::writePng (folder.getChildFile ("big" + juce::String (i) + ".png"), 3000, 2000).getFullPathName());
    w->attachPictureFiles (big);
    // The workers may outlive the window, so a result that comes later must find out that the
    // window is gone instead of reaching into it. TearDown resets the same pointer again, which
    // does nothing once it is null.
    w.reset();
    qtest::pumpFor (1500);   // kept: the workers end on their own, after the window; nothing is to arrive or fail
    SUCCEED();
}

//==============================================================================
class AppPictureOpen : public AppAttachMenu
{
protected:
    void SetUp() override
    {
        AppAttachMenu::SetUp();
        bin = home().getChildFile ("bin");
        bin.createDirectory();
        opened = home().getChildFile ("opened.txt");
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + opened.getFullPathName()
                                + "'; done\nprintf '%s\\n' '--' >> '" + opened.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);
        // The folder goes in front, so this xdg-open is found before an installed one. The rest of
        // PATH is kept for other programs.
        path = std::make_unique<qtest::ScopedEnv> ("PATH", bin.getFullPathName() + ":"
                                                               + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
        // Taken from the window's brain folder, so the base SetUp must have built the window
        // already.
        attachments = w->getBrainFolder().getChildFile ("chats/attachments");
        attachments.createDirectory();
    }

    void TearDown() override
    {
        path.reset();
        AppAttachMenu::TearDown();
    }

    /** Clicks the tile of the stored picture name on a user line. */
    void click (const juce::String& stored)
    {
        // The order matters: pictures go onto the last user line, so that line is added first. It
        // is then the last block, and 0 is its only picture.
        auto& panel = *w->engineerPanel;
        panel.userLine ("look");
        panel.picturesOnLastUserLine ({ stored }, juce::Array<juce::Point<int>> { juce::Point<int> (10, 10) });
        panel.pressPicture (panel.feed.blocks.size() - 1, 0);
    }

    juce::StringArray openedLines() const
    {
        juce::StringArray lines;
        // Before the first opening the file does not exist. It then loads as an empty string and
        // gives no lines, so a wait can start from a count of 0.
        lines.addLines (opened.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    juce::File bin, opened, attachments;
    std::unique_ptr<qtest::ScopedEnv> path;
};

TEST_F (AppPictureOpen, OnlyStoredNonExecutablePicturesOpenWithTheirPathAsTheOnlyArgument)
{
    const auto a = attachments.getChildFile ("a.png");
    a.replaceWithText ("png");
    // A shell that expanded this name would run the command in it and leave a file called "pwned".
    // It is a valid file name, so it has to open like any other.
    const auto odd = attachments.getChildFile ("$(touch pwned).png");
    odd.replaceWithText ("png");
    const auto runSh = attachments.getChildFile ("run.sh");
    runSh.replaceWithText ("#!/bin/sh\ntouch pwned\n", false, false, "\n");
    runSh.setExecutePermission (true);
    // Has a picture's extension but also the execute bit, so a check of the extension alone would
    // let it through.
    const auto exePng = attachments.getChildFile ("exe.png");
    exePng.replaceWithText ("#!/bin/sh\ntouch pwned\n", false, false, "\n");
    exePng.setExecutePermission (true);
    const auto outside = home().getChildFile ("elsewhere.png");
    outside.replaceWithText ("png");

    EXPECT_TRUE (w->engineerPanel->pictureFile ("attachments/a.png") == a);
    EXPECT_TRUE (systemopen::isOpenable (a, systemopen::Kind::document, agentpictures::pictureExtensions()));
    EXPECT_TRUE (a.isAChildOf (w->getBrainFolder().getChildFile ("chats/attachments")));
    click ("attachments/a.png");
    // The opener is a separate process, so its record appears some time after the click.
    ASSERT_TRUE (qtest::sleepUntil ([this] { return openedLines().size() == 2; }, 10000));
    EXPECT_EQ (openedLines().joinIntoString ("|"), a.getFullPathName() + "|--");

    // Refused ones open nothing; the odd name is passed as it is, and runs nothing.
    click ("attachments/run.sh");
    click ("attachments/exe.png");
    click ("~/elsewhere.png");
    click ("attachments/$(touch pwned).png");
    // The two lines from a.png plus two for the odd name make four. The refused clicks came before
    // it, so any of them that opened something would add lines and spoil the exact comparison
    // below.
    ASSERT_TRUE (qtest::sleepUntil ([this] { return openedLines().size() == 4; }, 10000));
    qtest::pumpFor (300);   // kept short: no further opening is to come
    EXPECT_EQ (openedLines().joinIntoString ("|"), a.getFullPathName() + "|--|" + odd.getFullPathName() + "|--");

    // The command names "pwned" without a folder, so it would land in the working directory of
    // whichever process ran it. Each likely folder is checked.
    for (const auto& where : { home(), attachments, juce::File::getCurrentWorkingDirectory(), bin, w->getBrainFolder() })
        EXPECT_FALSE (where.getChildFile ("pwned").exists()) << where.getFullPathName();
}

//==============================================================================
// The X11 clipboard itself, owned by xclip on the test's display.
class AppAttachClipboard : public AppAttachMenu
{
protected:
    void SetUp() override
    {
        AppAttachMenu::SetUp();

        // Skipped only after the base SetUp. TearDown still runs after a skip, and release copes
        // with an owner that was never started.
        if (! juce::File ("/usr/bin/xclip").existsAsFile())
            GTEST_SKIP() << "xclip is not installed (tools/setup.sh installs it)";
    }

    void TearDown() override
    {
        release();
        AppAttachMenu::TearDown();
    }

    /** xclip owns the clipboard with one type, read from the file, until released. */
    void offer (const juce::String& type, const juce::File& content)
    {
        // The earlier owner goes first, so that the probe below cannot be answered by it.
        release();
        owner = std::make_unique<juce::ChildProcess>();
        // With -quiet xclip stays in the foreground instead of forking, so the child process is
        // the clipboard's owner itself and killing it gives the clipboard up.
        ASSERT_TRUE (owner->start (juce::StringArray { "xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i",
                                                       content.getFullPathName() }, 0));
        // xclip owns the selection once it answers for it.
        ASSERT_TRUE (qtest::pumpUntil ([type]
        {
            juce::ChildProcess probe;
            return probe.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard", "-t", "TARGETS" })
                   && probe.readAllProcessOutput().contains (type);
        }, 10000));
    }

    // Does nothing without an owner, so offer and TearDown can both call it at any time.
    void release()
    {
        if (owner != nullptr)
        {
            owner->kill();
            owner.reset();
        }
    }

    std::unique_ptr<juce::ChildProcess> owner;
};

TEST_F (AppAttachClipboard, TextPastesIntoTheEditorAndPictureFilesAndPngBecomePictures)
{
    const juce::int64 ms = 1765000000555;
    const auto savedClock = agentpictures::clock();
    agentpictures::clock() = [ms] { return ms; };
    auto& panel = *w->engineerPanel;
    const auto folder = home().getChildFile ("clip");
    folder.createDirectory();

    // Plain text: no picture, and the editor pastes it.
    const auto text = folder.getChildFile ("text.txt");
    text.replaceWithText ("make it warmer");
    offer ("UTF8_STRING", text);
    // False tells the caller that the clipboard held no picture, which leaves the key to the
    // editor.
    EXPECT_FALSE (w->attachPastedPictures());
    panel.editor.setText ({});
    const juce::KeyPress paste ('v', juce::ModifierKeys::commandModifier, 0);
    // The panel sees the key before the editor, and the editor gets it only if the panel does not
    // take it.
    if (! panel.keyPressed (paste, &panel.editor))
        panel.editor.keyPressed (paste);
    EXPECT_EQ (panel.editor.getText(), "make it warmer");
    EXPECT_TRUE (cat::pictureLabels (panel).isEmpty());

    // A picture file's URI.
    const auto shot = cat::writePng (folder.getChildFile ("Screen Shot 1.png"), 4000, 3000);
    const auto uris = folder.getChildFile ("uris.txt");
    // A URI list escapes spaces as %20 and ends its lines with "\r\n". The file is found only if
    // the escape is decoded and the line ending dropped.
    uris.replaceWithText ("file://" + shot.getFullPathName().replace (" ", "%20") + "\r\n");
    offer ("text/uri-list", uris);
    // Unlike chosen or dropped files, pasted ones are prepared within the call, so the token is
    // checked without running the message loop.
    ASSERT_TRUE (w->attachPastedPictures());
    ASSERT_EQ (panel.getTokens().size(), 1);
    EXPECT_EQ (panel.getTokens()[0].file, cache.getChildFile ("Screen-Shot-1-" + juce::String (ms) + ".png"));
    // 4000 by 3000 is 12000000 pixels. Fitting the long side to 1568 would give 1568 by 1176,
    // still over 1150000, so the area decides: the scale is the root of 1150000 / 12000000, about
    // 0.3096, which gives 1238.3 by 928.7, cut to whole pixels.
    EXPECT_EQ (panel.getTokens()[0].size, juce::Point<int> (1238, 928));

    // PNG data.
    const auto png = cat::writePng (folder.getChildFile ("data.png"), 320, 200);
    offer ("image/png", png);
    ASSERT_TRUE (w->attachPastedPictures());
    ASSERT_EQ (panel.getTokens().size(), 2);
    // Raw image data comes without a file name, so a fixed stem takes its place in front of the
    // clock's milliseconds.
    EXPECT_EQ (panel.getTokens()[1].file.getFileName(), "pasted-" + juce::String (ms) + ".png");
    EXPECT_EQ (panel.getTokens()[1].label, "pasted picture");

    // Nobody owns the clipboard any more.
    release();
    // Killing the owner takes effect in the X server a little later, so the empty clipboard is
    // awaited before the last call is checked.
    ASSERT_TRUE (qtest::pumpUntil ([] { return agentpictures::preparePasteboard().empty(); }, 10000));
    EXPECT_FALSE (w->attachPastedPictures());
    agentpictures::clock() = savedClock;
}
