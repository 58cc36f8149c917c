// Sending pictures with a message: they move from the picture cache into the edit's chat
// attachments, the user line names them by stored path, the turn request carries their
// absolute paths as "images", and the window remembers a few messages' pictures by text.

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/panel/EngineerPanel.h"

namespace picture_send_tests
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    juce::Array<juce::var> linesWithMethod (const juce::File& record, const juce::String& method)
    {
        juce::Array<juce::var> found;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                found.add (line);
        return found;
    }

    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }
}

namespace pst = picture_send_tests;

class AppPictureSend : public AppStandInBrainTest
{
protected:
    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        cache = home().getChildFile ("qp");
        picturesDir = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
        ASSERT_TRUE (script.replaceWithText ("{}"));
    }

    void TearDown() override
    {
        w.reset();
        picturesDir.reset();
        AppStandInBrainTest::TearDown();
    }

    void open (const juce::File& folder)
    {
        w = std::make_unique<DawComponent> (folder);
        w->stopSessionTimer();
        ASSERT_NE (w->engineerPanel, nullptr);
    }

    /** A picture in the cache, named as the cache names them. */
    EngineerPanel::Picture cached (const juce::String& base, int w = 40, int h = 30)
    {
        cache.createDirectory();
        const auto file = cache.getChildFile (base + "-1765000000" + juce::String (100 + (++made)) + ".png");
        file.replaceWithText ("png");
        return { file, { w, h }, base + ".png" };
    }

    /** What the composer's send leaves before the window's part: the user line and the pictures. */
    void sendWith (const juce::String& message, const std::vector<EngineerPanel::Picture>& pictures)
    {
        w->engineerPanel->userLine (message);
        w->engineerPanel->lastPictures = pictures;
        w->sendPicturesWith (message);
    }

    juce::File chats() const { return w->getBrainFolder().getChildFile ("chats"); }

    juce::File cache;
    std::unique_ptr<qtest::ScopedEnv> picturesDir;
    int made = 0;
};

TEST_F (AppPictureSend, TheWindowRemembersEightMessagesPicturesAndDropsTheTextThatSortsFirst)
{
    open (folderInHome ("Song"));

    // The same text again with other pictures keeps the second set only.
    sendWith ("look", { cached ("one") });
    sendWith ("look", { cached ("two"), cached ("three") });
    ASSERT_EQ (w->picturesByMessage.size(), 1u);
    EXPECT_EQ (w->picturesByMessage["look"].size(), 2);
    EXPECT_TRUE (w->picturesByMessage["look"][0].endsWith ("/attachments/two-1765000000102.png"));

    // Eight texts "b" to "i", then "j": "b" goes; then "a", which sorts first, goes at once.
    w->picturesByMessage.clear();
    for (const char* text : { "b", "c", "d", "e", "f", "g", "h", "i" })
        sendWith (text, { cached (text) });
    sendWith ("j", { cached ("j") });
    EXPECT_EQ (w->picturesByMessage.size(), 8u);
    EXPECT_EQ (w->picturesByMessage.count ("b"), 0u);
    EXPECT_EQ (w->picturesByMessage.count ("j"), 1u);
    sendWith ("a", { cached ("a") });
    EXPECT_EQ (w->picturesByMessage.count ("a"), 0u);
    EXPECT_TRUE (w->picturesSentWith ("a").isEmpty());
    EXPECT_EQ (w->picturesSentWith ("j").size(), 1);

    // A picture already in the attachments (a refused send put it back) stays and keeps its name.
    const auto again = w->engineerPanel->lastPictures;
    ASSERT_EQ (again.size(), 1u);
    const auto kept = again[0].file;
    ASSERT_TRUE (kept.isAChildOf (chats().getChildFile ("attachments")));
    sendWith ("again", again);
    EXPECT_EQ (w->turnPictures, juce::StringArray (kept.getFullPathName()));
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().pictureFiles, juce::StringArray ("attachments/" + kept.getFileName()));
}

TEST_F (AppPictureSend, AScratchFolderBecomesAProjectBeforeAnyPictureMoves)
{
    auto folder = folderInHome ("Scratch");
    folder.getChildFile ("take.wav.txt").replaceWithText ("x");
    open (folder);
    ASSERT_TRUE (w->isScratch());

    sendWith ("look", { cached ("shot") });
    EXPECT_FALSE (w->isScratch());
    ASSERT_EQ (w->turnPictures.size(), 1);
    EXPECT_TRUE (juce::File (w->turnPictures[0]).isAChildOf (chats().getChildFile ("attachments")));
    EXPECT_TRUE (juce::File (w->turnPictures[0]).existsAsFile());
}

TEST_F (AppPictureSend, AMessageCarriesItsMovedPicturesToTheBrainAndAFailedOneSaysSo)
{
    open (folderInHome ("Song"));

    // The cache holds 350 pictures of its own besides the three attached ones.
    cache.createDirectory();
    const auto now = juce::Time::currentTimeMillis();
    for (int i = 0; i < 350; ++i)
    {
        const auto f = cache.getChildFile ("pasted-" + juce::String (now - 5000 - i) + ".png");
        f.create();
        f.setLastModificationTime (juce::Time (now - 1000 - (juce::int64) i * 1000));
    }

    auto& panel = *w->engineerPanel;
    const auto a = cached ("a", 40, 30), b = cached ("b", 50, 20), c = cached ("c", 60, 10);
    for (const auto& p : { a, b, c })
        ASSERT_TRUE (panel.addPicture (p));
    b.file.deleteFile();

    panel.editor.setText ("look");
    panel.send();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning()
                                                   && pst::linesWithMethod (record, "chat").size() == 1; }, 60000));
    qtest::pumpFor (100);

    const auto texts = [&] { juce::StringArray t; for (const auto& bl : panel.feed.blocks) t.add (bl.text); return t; }();
    EXPECT_TRUE (texts.contains ("b.png could not be moved into the project, so it was not sent")) << texts.joinIntoString ("|");

    const auto* user = [&]() -> const EngineerPanel::FeedView::Block*
    {
        for (const auto& bl : panel.feed.blocks)
            if (bl.kind == EngineerPanel::FeedView::user)
                return &bl;
        return nullptr;
    }();
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (user->pictureFiles.joinIntoString ("|"), "attachments/" + a.file.getFileName() + "|attachments/" + c.file.getFileName());
    ASSERT_EQ (user->pictureSizes.size(), 2u);
    EXPECT_EQ (user->pictureSizes[1], std::make_pair (60, 10));

    const auto request = pst::linesWithMethod (record, "chat")[0]["params"];
    const auto keys = pst::keysOf (request);
    ASSERT_EQ (keys.indexOf ("images"), keys.indexOf ("message") + 1) << keys.joinIntoString (",");
    const auto* images = request["images"].getArray();
    ASSERT_NE (images, nullptr);
    ASSERT_EQ (images->size(), 2);
    const auto attachments = chats().getChildFile ("attachments");
    EXPECT_EQ ((*images)[0].toString(), attachments.getChildFile (a.file.getFileName()).getFullPathName());
    EXPECT_EQ ((*images)[1].toString(), attachments.getChildFile (c.file.getFileName()).getFullPathName());
    ASSERT_EQ (panel.lastPictures.size(), 2u);
    EXPECT_EQ (panel.lastPictures[1].file, attachments.getChildFile (c.file.getFileName()));

    EXPECT_FALSE (a.file.exists()) << "moved out of the cache";
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 300) << "the cache was trimmed";

    // A message without pictures: no "images", and the cache as it was.
    record.deleteFile();
    const auto extra = cache.getChildFile ("pasted-" + juce::String (now - 100000000) + ".png");
    extra.create();
    extra.setLastModificationTime (juce::Time (now - 10000000));
    panel.editor.setText ("plain");
    panel.send();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning()
                                                   && pst::linesWithMethod (record, "chat").size() == 1; }, 60000));
    EXPECT_FALSE (pst::linesWithMethod (record, "chat")[0]["params"].hasProperty ("images"));
    EXPECT_TRUE (w->turnPictures.isEmpty());
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 301);
}
