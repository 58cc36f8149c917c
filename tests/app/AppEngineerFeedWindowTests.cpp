// The engineer feed in the session window: the brain's commands as tool lines that fold,
// the moves of an interrupted run recovered at the brain's start, the glow of what the
// brain's commands touched, scoped to the window, and the play rows and pictures that a
// render's and a snapshot's lines carry, heard, painted, saved and read back.
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/X11.h"

#include "daw/agent/AgentGlow.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/FileBrowserPanel.h"
#include "engine/devices/DeviceManager.h"
#include "daw/agent/ChatSessions.h"

#include <optional>

namespace
{
    class AppEngineerFeedWindow : public AppStandInBrainTest
    {
    protected:
        // A fatal assertion leaves just the function it stands in, so a failed write marks the
        // test as failed but its caller still goes on. The same holds for the assertions in
        // runTurn.
        void scriptWith (const juce::String& json)   { ASSERT_TRUE (script.replaceWithText (json)); }

        // Starts the chat action directly, without text in the editor, and returns once the run
        // thread has ended and the steps it posted have been handled.
        void runTurn()
        {
            ASSERT_TRUE (w->startAction ("chat"));
            // The end of the thread is not yet the end of the turn: lines it handed to the message
            // thread may still be queued, hence the drain that follows.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 60000));
            feedWindowPostedRan();
        }

        /** Runs the message loop until the steps the turn posted (and what they posted) ran. */
        static void feedWindowPostedRan()
        {
            // One round gets past what is queued now, and the next rounds get past what those
            // steps queue in their turn. A longer chain of posts than the rounds cover could still
            // be waiting afterwards.
            for (int round = 0; round < 3; ++round)
                ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
        }

        void TearDown() override
        {
            // The window can be null here: a test may have reset it itself or failed before
            // building it.
            if (w != nullptr)
            {
                // The preview stops while the device it plays on is still open.
                if (w->browser != nullptr)
                    w->browser->stopPreview();

                // The device belongs to the window's engine, so it is closed while the window
                // still exists and before the base class tears down.
                w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
                w->removeFromDesktop();
            }

            AppStandInBrainTest::TearDown();
        }
    };

    /** The feed painted whole over black, its click zones taken from that paint. */
    juce::Image feedWindowPaintFeed (EngineerPanel& panel)
    {
        auto& feed = panel.feed;
        // A feed that was not laid out yet has no size, and an image needs at least one pixel each
        // way. The last argument clears the pixels, which makes the ground black.
        juce::Image shot (juce::Image::RGB, juce::jmax (1, feed.getWidth()), juce::jmax (1, feed.getHeight()), true);
        juce::Graphics g (shot);
        // The flag ignores the feed's own alpha, so a dimmed feed is still drawn in full. The call
        // also has a lasting effect: it refills feed.zones, which feedWindowZone reads, so a paint
        // has to come before each search for a zone.
        feed.paintEntireComponent (g, true);
        return shot;
    }

    /** The zone of that code the last paint of the feed drew for the block, if any. */
    std::optional<juce::Rectangle<int>> feedWindowZone (const EngineerPanel& panel, const EngineerPanel::FeedView::Block* block,
                                                        int code)
    {
        // A zone names its block by index, and the index is checked against both ends before an
        // address is taken from it. Blocks are compared by address, so a pointer kept from before
        // the feed's vector moved finds no zone even if its line is still shown. The first
        // matching zone wins.
        for (const auto& z : panel.feed.zones)
            if (z.code == code && z.block >= 0 && (size_t) z.block < panel.feed.blocks.size()
                && &panel.feed.blocks[(size_t) z.block] == block)
                return z.area;

        return std::nullopt;
    }

    /** The tool line of that command key, or null. */
    const EngineerPanel::FeedView::Block* feedWindowToolLine (const EngineerPanel& panel, const juce::String& key)
    {
        // Searches in feed order and returns the first match. The pointer leads into the feed's
        // own blocks and goes stale as soon as a new line makes them move.
        for (const auto* b : qtest::blocksOf (panel, EngineerPanel::FeedView::tool))
            if (b->toolKey == key)
                return b;

        return nullptr;
    }

    /** The mean difference per channel (0..255) of two images of one size. */
    double feedWindowMeanDifference (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                // Both images are read over the width and height of the first, so the caller has
                // to pass two of the same size. Alpha does not count.
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
            }

        // The sum covers three channels, hence the 3. For two images of 2 x 1 where one pixel
        // differs by 30 in red and 30 in green, the sum is 60 and the mean 60 / (3 * 2) = 10. An
        // image without pixels gives 0 instead of a division by zero.
        return sum / (3.0 * juce::jmax (1, a.getWidth() * a.getHeight()));
    }

    /** Where the tile's inner square shows the picture, in the square's coordinates. */
    juce::Rectangle<int> feedWindowThumbArea (const juce::Image& picture, juce::Rectangle<int> inner)
    {
        // A picture smaller than the square keeps its size and is centred, and a larger one
        // shrinks in proportion.
        const juce::RectanglePlacement placement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        // The outermost pixel on each side is dropped, because a scaled edge mixes with the ground
        // behind it. A picture of 200 x 100 in a square of 50 shrinks to 50 x 25 at y 12.5; its
        // integer container is 50 x 26 at y 12, and what remains is 48 x 24 at (1, 13). A very
        // small picture may leave nothing, which the caller checks.
        return placement.appliedTo (picture.getBounds().toFloat(), inner.withZeroOrigin().toFloat()).getSmallestIntegerContainer()
                   .reduced (1).getIntersection (inner.withZeroOrigin());
    }

    /** The picture as the feed's tile shows it, over black: drawn within the tile's inner square. */
    juce::Image feedWindowThumbOf (const juce::Image& picture, juce::Rectangle<int> inner)
    {
        // The image starts out black, so the bars beside a picture that is not square are black
        // too.
        juce::Image thumb (juce::Image::RGB, inner.getWidth(), inner.getHeight(), true);
        juce::Graphics g (thumb);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageWithin (picture, 0, 0, inner.getWidth(), inner.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        return thumb;
    }
}

// Both steps run as commands of their own, yet the feed holds one block for them: its fold count
// is 2, its target ends in the count, and its detail keeps an entry for each call.
TEST_F (AppEngineerFeedWindow, TwoLikeCommandsOfATurnAreOneFoldedToolLine)
{
    scriptWith (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-3}},
        {"daw_request":"track.set_gain","args":{"track":"master","gain_db":-4}}
    ]}}})");
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    // The lookup with at throws if the window has no master node, which ends the test here instead
    // of working on a missing track.
    w->trackedNodes.at ("master")->setChain (juce::JSON::parse (R"({"entries":[{"type":"eq"}]})"));
    // Building the window may have run commands already, so the test counts from here and checks
    // the difference.
    const int run = w->commandsRun;

    runTurn();
    EXPECT_EQ (w->commandsRun, run + 2);
    const auto lines = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::tool);
    ASSERT_EQ (lines.size(), 1u) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n");
    EXPECT_EQ (lines[0]->foldCount, 2);
    // The two bytes are the UTF-8 form of the multiplication sign. The literal is split before the
    // 2 because a hex escape takes every hex digit that follows it and would swallow the 2.
    EXPECT_TRUE (lines[0]->target.endsWith (juce::String::fromUTF8 ("  \xc3\x97" "2"))) << lines[0]->target;
    EXPECT_EQ (lines[0]->detail.size(), 2);

    // What the commands touched glows in this window, not in another one.
    auto& glow = agentglow::Registry::global();
    // The registry is shared by the whole process and answers for the scope that is current, which
    // at this point is the window.
    EXPECT_GT (glow.level ("track:master"), 0.0f);
    juce::Component other;
    // The key stays in the registry while another component is the scope: it just is not seen from
    // there. The scope goes back to the window before the window is destroyed.
    glow.setCurrentScope (&other);
    EXPECT_EQ (glow.level ("track:master"), 0.0f);
    glow.setCurrentScope (w.get());
    w.reset();
    EXPECT_EQ (glow.level ("track:master"), 0.0f) << "the window's keys go with it";
    // Destroying the window also takes it out as the current scope, so the registry that outlives
    // it holds no pointer to a dead component.
    EXPECT_EQ (glow.getCurrentScope(), nullptr);
}

// The moves come from the reply to recover_inflight and not from the chat, for which the script
// has no steps. The turn serves to start the brain.
TEST_F (AppEngineerFeedWindow, MovesOfAnInterruptedRunAreShownAtTheBrainsStart)
{
    scriptWith (R"({"methods":{"recover_inflight":{"result":{"moves":[
        {"stem": "master", "type": "gain", "params": {"delta_db": -1.5}},
        {"type": "comp", "params": {"threshold_db": -20}}
    ]}}}})");
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    runTurn();

    const auto statuses = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::status);
    const auto said = juce::String::fromUTF8 ("the engineer stopped mid-turn \xe2\x80\x94 these moves had already landed (Ctrl+Alt+Z takes them back)");
    // The line is searched for by its text, since the turn may put other status lines around it.
    const auto found = std::find_if (statuses.begin(), statuses.end(), [&] (const auto* b) { return b->text == said; });
    ASSERT_NE (found, statuses.end()) << qtest::feedTexts (*w->engineerPanel).joinIntoString ("\n");

    const auto moves = qtest::blocksOf (*w->engineerPanel, EngineerPanel::FeedView::move);
    // The moves keep the order of the reply. The first one's delta_db of -1.5 becomes the value
    // "-1.5 dB", and the second one, which names no stem, is still shown, with its type in
    // capitals as the device.
    ASSERT_EQ (moves.size(), 2u);
    EXPECT_EQ (moves[0]->value, "-1.5 dB");
    EXPECT_EQ (moves[1]->dev, "COMP");
    // A reveal time of 0 lies in the past for the feed's clock, so recovered moves do not wait for
    // a reveal as moves arriving live may.
    EXPECT_EQ (moves[0]->revealAt, 0u);
    EXPECT_EQ (moves[1]->revealAt, 0u);
}

TEST_F (AppEngineerFeedWindow, ToolLinesLeftOpenByATurnAreSettledWithTheReason)
{
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    auto& panel = *w->engineerPanel;
    // toolCall returns the number that toolDone and openToolRows later use to find the line. This
    // call never gets its toolDone, which is the state an interrupted turn leaves.
    const int open = panel.toolCall ("clip.split", "split", "Vox", "before", {}, {}, {});
    const int done = panel.toolCall ("clip.split", "split", "Bass", {}, {}, {}, {});
    panel.toolDone (done, true, {}, "done", {});
    // The map leads from a command key to the number of its open line. The test fills it by hand,
    // so no brain has to run.
    w->openToolRows["clip.split"] = open;
    // This entry's number belongs to neither of the two lines. Settling has to drop it without
    // touching a line or adding one.
    w->openToolRows["gone"] = 99;

    w->settleChatToolRows ("interrupted");
    EXPECT_TRUE (w->openToolRows.empty());
    const auto lines = qtest::blocksOf (panel, EngineerPanel::FeedView::tool);
    ASSERT_EQ (lines.size(), 2u);
    // A settled line counts as without a result, waits for no call any more and forgets its
    // earlier tool text, and the reason passed in is then read as its result.
    EXPECT_TRUE (lines[0]->noResult);
    EXPECT_EQ (lines[0]->pendingCall, 0);
    EXPECT_TRUE (lines[0]->toolWas.isEmpty());
    EXPECT_EQ (EngineerPanel::FeedView::toolResult (*lines[0]), "interrupted");
    EXPECT_FALSE (lines[1]->noResult) << "a finished line is left alone";
}

// The test follows one chain: the commands' replies, the blocks made from them, the painted zones,
// the sound on the fake device, the saved transcript and at last a new window that reads it. Each
// stage is compared with the reply or the file on disk rather than with fixed text where the value
// depends on the run.
TEST_F (AppEngineerFeedWindow, ARendersLineHasPlayRowsThatPlayAndASnapshotsLineShowsItsPictureAfterAReopenToo)
{
    scriptWith (R"({"methods":{"chat":{"steps":[
        {"daw_request":"sound.render","args":{"sounds":[{"preset":"SOFT KEYS","name":"pluck"}]},"turn":1},
        {"daw_request":"view.snapshot","args":{"area":"window"},"turn":1}
    ]}}})");
    // The folder is kept in a variable because the second window is opened on the same one.
    const auto folder = folderInHome ("Song");
    w = std::make_unique<DawComponent> (folder);
    showWithEngineer();
    qtest::FakeAudioDeviceOptions o;
    o.numInputChannels = 0;
    // The raw pointer is good while the device stays open. Its last use comes before the window is
    // reset, after which it must not be touched.
    auto* fake = qtest::openFakeAudioDevice (w->getEngine().getDeviceManager().deviceManager, o);
    ASSERT_NE (fake, nullptr);

    w->engineerPanel->editor.setText ("make me a pluck and look at the window");
    w->engineerPanel->send();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 120000));
    feedWindowPostedRan();

    // The replies are counted from 1 in the order of the script's steps: 1 is the render and 2 is
    // the snapshot.
    const auto rendered = replyTo (1);
    ASSERT_TRUE ((bool) rendered["ok"]) << juce::JSON::toString (rendered);
    const juce::File sound (rendered["sounds"][0]["file"].toString());
    ASSERT_TRUE (sound.existsAsFile());
    const auto pictured = replyTo (2);
    ASSERT_TRUE ((bool) pictured["ok"]) << juce::JSON::toString (pictured);
    const juce::File picture (pictured["file"].toString());
    ASSERT_TRUE (picture.existsAsFile());

    // The render's line: one sound, named, with its length and peak, and its play row.
    auto& panel = *w->engineerPanel;
    const auto* renderLine = feedWindowToolLine (panel, "sound.render");
    ASSERT_NE (renderLine, nullptr) << qtest::feedTexts (panel).joinIntoString ("\n");
    ASSERT_EQ (renderLine->soundFiles, juce::StringArray (sound.getFullPathName()));
    EXPECT_EQ (renderLine->soundNames, juce::StringArray ("pluck"));
    // The reply carries the peak under one of two names, and the line shows whichever is there.
    const auto peak = rendered["sounds"][0].hasProperty ("peak_dbfs") ? rendered["sounds"][0]["peak_dbfs"] : rendered["sounds"][0]["peak_dbtp"];
    // The length has two decimals and the peak one, so 1.5 s at -6.04 reads "1.50 s   peak -6.0
    // dB".
    EXPECT_EQ (renderLine->soundNotes[0], juce::String ((double) rendered["sounds"][0]["length_s"], 2) + " s   peak "
                                              + juce::String ((double) peak, 1) + " dB");

    // The snapshot's line: the picture, kept as the chat keeps its pictures, with its size.
    const auto* pictureLine = feedWindowToolLine (panel, "view.snapshot");
    ASSERT_NE (pictureLine, nullptr);
    ASSERT_EQ (pictureLine->pictureFiles.size(), 1);
    // The line's entry is resolved by the panel and must lead to the very file that the command
    // reported.
    EXPECT_EQ (panel.pictureFile (pictureLine->pictureFiles[0]), picture);
    ASSERT_EQ (pictureLine->pictureSizes.size(), 1u);
    EXPECT_EQ (pictureLine->pictureSizes[0], std::make_pair ((int) pictured["w"], (int) pictured["h"]));

    // Painted: a play row, and a tile that shows the picture itself.
    const auto checkPainted = [] (EngineerPanel& p, const EngineerPanel::FeedView::Block* line, const juce::File& file)
    {
        // The paint has to come first, as the zones searched next are those it leaves behind.
        const auto shot = feedWindowPaintFeed (p);
        const auto tile = feedWindowZone (p, line, 300);
        ASSERT_TRUE (tile.has_value()) << "no picture tile painted";
        // The margin of 3 leaves the tile's inner square, against which the picture is placed.
        const auto inner = tile->reduced (3);
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        const auto area = feedWindowThumbArea (image, inner);
        ASSERT_FALSE (area.isEmpty());
        // A clipped image shares its pixels with the larger one, so the copy gives a picture of
        // its own with its origin at zero.
        const auto expected = feedWindowThumbOf (image, inner).getClippedImage (area).createCopy();
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (expected, expected.getBounds())) << "a picture that shows nothing proves nothing";
        // A new line fades in: the tile shows the picture once its reveal has run.
        auto painted = shot.getClippedImage (area + inner.getPosition()).createCopy();
        qtest::pumpUntil ([&]
        {
            painted = feedWindowPaintFeed (p).getClippedImage (area + inner.getPosition()).createCopy();
            return feedWindowMeanDifference (painted, expected) < 4.0;
        }, 60000);
        // The result of the wait above is not looked at, so a tile that never shows the picture
        // within the minute fails here with its message.
        EXPECT_LT (feedWindowMeanDifference (painted, expected), 4.0) << "the tile does not show the picture";
        juce::Image black (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        // The counterpart to the check above: a picture almost black would also match a tile left
        // empty, and the comparison would prove nothing.
        EXPECT_GT (feedWindowMeanDifference (expected, black), 4.0) << "the picture cannot be told from an empty tile";
    };
    checkPainted (panel, pictureLine, picture);

    // The feed may take new lines while the loop runs (the brain's readouts): its blocks move,
    // so each line is looked up again after the loop has run.
    const auto lookUpLines = [&]
    {
        renderLine = feedWindowToolLine (panel, "sound.render");
        pictureLine = feedWindowToolLine (panel, "view.snapshot");
        return renderLine != nullptr && pictureLine != nullptr;
    };
    // checkPainted ran the message loop, so both pointers have to be fetched anew before they are
    // used.
    ASSERT_TRUE (lookUpLines());
    (void) feedWindowPaintFeed (panel);
    const auto play = feedWindowZone (panel, renderLine, 200);
    ASSERT_TRUE (play.has_value()) << "no play row painted";

    // A click on the play row through the window plays the sound on the device.
    ASSERT_NE (w->browser, nullptr);
    // The difference of the two pointers is the block's index, which is right just because the
    // line was looked up after the blocks last moved. The zone is in the feed's own coordinates,
    // so scrolling does not change it, but the row has to be in view for a click through the
    // window to reach it.
    panel.feed.scrollBlockIntoView ((int) (renderLine - panel.feed.blocks.data()));
    feedWindowPostedRan();
    const auto loudestOf = [fake] (int blocks)
    {
        // The device advances when processBlock is called, so no real time has to pass. The loop
        // ends early if the device refuses a block, and what it returns is the peak of the first
        // 512 samples of channel 0, over the blocks it ran.
        float loudest = 0.0f;
        // Up to the first loud block: the sound is still playing then.
        for (int block = 0; block < blocks && loudest < 0.01f && fake->processBlock(); ++block)
            loudest = juce::jmax (loudest, fake->getOutputBuffer().getMagnitude (0, 0, 512));
        return loudest;
    };
    EXPECT_LT (loudestOf (20), 1.0e-4f) << "the device is not silent before the click";
    qtest::PeerMouse mouse (*w);
    mouse.click (panel.feed, play->getCentre());
    // The click starts the sound through the message loop, so the test waits until the browser
    // names the file before it drives the device.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->browser->auditioningFile() == sound; }, 20000)) << "the sound did not start";
    EXPECT_TRUE (panel.isSoundPlaying (sound.getFullPathName()));
    EXPECT_GT (loudestOf (200), 0.01f) << "nothing was heard on the device";

    // A second click stops it.
    mouse.click (panel.feed, play->getCentre());
    // A default File stands for no sound being auditioned.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->browser->auditioningFile() == juce::File(); }, 20000));
    ASSERT_TRUE (lookUpLines());

    // The chat session keeps the sounds and the picture.
    w->saveChatHistory (true);
    // The writes have to be finished before the transcript is parsed, or the file could be old or
    // half there.
    w->finishChatWrites();
    const auto transcript = juce::JSON::parse (chatsessions::file (w->getBrainFolder(), w->chatSessionId));
    ASSERT_TRUE (transcript.isArray());
    // Both stay void if no entry has the key, and the isArray checks then fail instead of reading
    // something made up.
    juce::var savedRender, savedPicture;
    for (const auto& entry : *transcript.getArray())
    {
        if (entry["key"].toString() == "sound.render")
            savedRender = entry;
        if (entry["key"].toString() == "view.snapshot")
            savedPicture = entry;
    }
    ASSERT_TRUE (savedRender["sounds"].isArray()) << juce::JSON::toString (transcript);
    ASSERT_EQ (savedRender["sounds"].size(), 1);
    EXPECT_EQ (savedRender["sounds"][0]["name"].toString(), "pluck");
    EXPECT_EQ (savedRender["sounds"][0]["note"].toString(), renderLine->soundNotes[0]);
    EXPECT_EQ (savedRender["sounds"][0]["file"].toString(), sound.getFullPathName());
    ASSERT_TRUE (savedPicture["img"].isArray()) << juce::JSON::toString (transcript);
    // The transcript holds the same entry as the line, not the path that pictureFile makes of it.
    EXPECT_EQ (savedPicture["img"][0]["f"].toString(), pictureLine->pictureFiles[0]);
    EXPECT_EQ ((int) savedPicture["img"][0]["w"], (int) pictured["w"]);

    // Reopened, the chat shows both again.
    w->removeFromDesktop();
    // The old window goes first, then the brain it shared, and no turn runs in the new one, so the
    // lines found below come from the saved chat.
    w.reset();
    SharedBrain::instance().discard();
    w = std::make_unique<DawComponent> (folder);
    showWithEngineer();
    auto& again = *w->engineerPanel;
    const auto* renderAgain = feedWindowToolLine (again, "sound.render");
    const auto* pictureAgain = feedWindowToolLine (again, "view.snapshot");
    ASSERT_NE (renderAgain, nullptr) << qtest::feedTexts (again).joinIntoString ("\n");
    ASSERT_NE (pictureAgain, nullptr);
    EXPECT_EQ (renderAgain->soundFiles, juce::StringArray (sound.getFullPathName()));
    EXPECT_EQ (renderAgain->soundNames, juce::StringArray ("pluck"));
    // The same check runs on the new block, against the picture file on disk.
    checkPainted (again, pictureAgain, picture);
    (void) feedWindowPaintFeed (again);
    EXPECT_TRUE (feedWindowZone (again, renderAgain, 200).has_value()) << "no play row after the reopen";
}

// Replies written by hand go straight into finishBrainCommand, so no brain runs and the paths need
// not exist. Each case compares what the newest tool line then carries.
TEST_F (AppEngineerFeedWindow, EachSoundAJobMadeBecomesAPlayRowOfItsLineAndOnlyATakenSnapshotAPicture)
{
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    auto& panel = *w->engineerPanel;

    struct Case
    {
        // Names and notes are the line's lists joined by a bar, and picture is the file followed
        // by its width and height. An empty string means that the line must carry nothing of that
        // sort.
        const char* key;
        const char* reply;
        const char* names;
        const char* notes;
        const char* picture;
    };

    // A sound without a name is called "sound", one without a peak reads "silent", and one without
    // a file gets no row: of the three in pack.add, two remain. A multisample takes its zones and
    // passes over sounds. A failed render still shows the half that was made, while a snapshot
    // needs both ok and a file name. A gain command takes neither, even if its reply holds both.
    const Case cases[] = {
        { "pack.add", R"({"ok": true, "sounds": [{"name": "kick", "file": "/p/kick.wav", "length_s": 0.5, "peak_dbtp": -1.24},
                                                 {"file": "/p/x.wav", "length_s": 1}, {"name": "lost", "error": "no room"}]})",
          "kick|sound", "0.50 s   peak -1.2 dB|1.00 s   silent", "" },
        { "pack.multisample", R"({"ok": true, "zones": [{"name": "C3", "file": "/p/c3.wav", "length_s": 2.004, "peak_dbfs": -6}],
                                  "sounds": [{"name": "not this", "file": "/p/n.wav"}]})",
          "C3", "2.00 s   peak -6.0 dB", "" },
        { "sound.render", R"({"ok": false, "error": "1 of 2 sounds did not render", "sounds": [{"name": "half", "file": "/p/h.wav",
                              "length_s": 0.25, "peak_dbfs": -3.04}, {"name": "gone", "error": "bad patch"}]})",
          "half", "0.25 s   peak -3.0 dB", "" },
        { "view.snapshot", R"({"ok": true, "file": "/pictures/window.png", "w": 30, "h": 20})", "", "", "/pictures/window.png 30x20" },
        { "view.snapshot", R"({"ok": false, "file": "/pictures/window.png", "w": 30, "h": 20})", "", "", "" },
        { "view.snapshot", R"({"ok": true, "file": ""})", "", "", "" },
        { "track.set_gain", R"({"ok": true, "sounds": [{"name": "no", "file": "/p/n.wav"}], "file": "/pictures/no.png"})", "", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + c.reply);
        dawagent::BrainRequest request;
        request.key = c.key;
        request.args = juce::var (new juce::DynamicObject());
        // The number returned here ties the reply to its line; a pendingCall of 0 afterwards shows
        // that the reply settled it.
        const int line = panel.toolCall (c.key, "do", "it", {}, {}, {}, {});
        w->finishBrainCommand (request, juce::JSON::parse (c.reply), line, {}, 0, 0, agentglow::Before {});

        const auto* b = qtest::lastOf (panel, EngineerPanel::FeedView::tool);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (b->pendingCall, 0);
        EXPECT_EQ (b->soundNames.joinIntoString ("|"), c.names);
        EXPECT_EQ (b->soundNotes.joinIntoString ("|"), c.notes);
        // The two lists run in parallel, one file for each name.
        EXPECT_EQ (b->soundFiles.size(), b->soundNames.size());
        juce::String picture;
        // The text is built when there is both a file and a size; otherwise it stays empty, which
        // is what the cases without a picture expect.
        if (! b->pictureFiles.isEmpty() && ! b->pictureSizes.empty())
            picture = b->pictureFiles[0] + " " + juce::String (b->pictureSizes[0].first) + "x" + juce::String (b->pictureSizes[0].second);
        EXPECT_EQ (picture, c.picture);
    }
}
