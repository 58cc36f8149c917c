// Sending pictures with a message through the composer: they move from the picture cache into
// the edit's chat attachments, the user line names them by stored path and the turn request
// carries their absolute paths as "images" (the moves, the cache's trimming, the pictures
// remembered by text and a scratch folder made a project first are the session's:
// tests/core/CoreChatTurnStartTests.cpp).

#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/panel/EngineerPanel.h"

namespace picture_send_tests
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Parses the record afresh on every call, so a wait can poll it until the line turns up. A
    // line without a "method" reads as an empty string and so does not match a method's name.
    juce::Array<juce::var> linesWithMethod (const juce::File& record, const juce::String& method)
    {
        juce::Array<juce::var> found;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                found.add (line);
        return found;
    }

    // The names come in the order the object holds them, which lets a test check the position of a
    // key as well as its presence. A value that is not an object gives an empty array.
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
        // Set before open() builds the window, so the panel never runs here without the override.
        picturesDir = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
        ASSERT_TRUE (script.replaceWithText ("{}"));
    }

    void TearDown() override
    {
        // The window goes first, while the pictures variable and the base fixture's home still
        // stand; the rest is undone in the reverse order of SetUp().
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
        // The counter keeps names apart: the first picture of a test, with base "a", becomes
        // a-1765000000101.png, the next one ends in 102. The content is no real image; the size
        // comes from the arguments.
        const auto file = cache.getChildFile (base + "-1765000000" + juce::String (100 + (++made)) + ".png");
        file.replaceWithText ("png");
        return { file, { w, h }, base + ".png" };
    }

    juce::File chats() const { return w->getBrainFolder().getChildFile ("chats"); }

    juce::File cache;
    std::unique_ptr<qtest::ScopedEnv> picturesDir;
    int made = 0;
};

TEST_F (AppPictureSend, AMessageCarriesItsMovedPicturesToTheBrainAndAFailedOneSaysSo)
{
    open (folderInHome ("Song"));

    auto& panel = *w->engineerPanel;
    const auto a = cached ("a", 40, 30), b = cached ("b", 50, 20), c = cached ("c", 60, 10);
    for (const auto& p : { a, b, c })
        ASSERT_TRUE (panel.addPicture (p));
    // Deleted only after addPicture() took it, so the failure comes when send() tries to move the
    // file.
    b.file.deleteFile();

    panel.editor.setText ("look");
    panel.send();
    // An idle thread alone proves little, as it is idle before a run too; the recorded chat line
    // shows that the turn reached the brain.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning()
                                                   && pst::linesWithMethod (record, "chat").size() == 1; }, 60000));

    const auto texts = [&] { juce::StringArray t; for (const auto& bl : panel.feed.blocks) t.add (bl.text); return t; };
    // The pointer leads into the feed's own blocks, so it is looked up again after the pumping
    // instead of being kept across it.
    const auto userLine = [&]() -> const EngineerPanel::FeedView::Block*
    {
        for (const auto& bl : panel.feed.blocks)
            if (bl.kind == EngineerPanel::FeedView::user)
                return &bl;
        return nullptr;
    };
    // The notice uses the picture's display name, b.png, and not the longer name of its cache
    // file.
    const juce::String notice ("b.png could not be moved into the project, so it was not sent");

    // The feed shows the notice and the user's line once the message loop has run what the send posted.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return texts().contains (notice) && userLine() != nullptr; }, 5000))
        << texts().joinIntoString ("|");
    EXPECT_TRUE (texts().contains (notice)) << texts().joinIntoString ("|");

    const auto* user = userLine();
    ASSERT_NE (user, nullptr);
    // Paths here are relative to the chats folder. The order of adding is kept and b leaves no
    // gap.
    EXPECT_EQ (user->pictureFiles.joinIntoString ("|"), "attachments/" + a.file.getFileName() + "|attachments/" + c.file.getFileName());
    ASSERT_EQ (user->pictureSizes.size(), 2u);
    // Sizes must stay paired with their files: index 1 is now c with 60 x 10, where b's 50 x 20
    // would show a list that was not thinned along.
    EXPECT_EQ (user->pictureSizes[1], std::make_pair (60, 10));

    const auto request = pst::linesWithMethod (record, "chat")[0]["params"];
    const auto keys = pst::keysOf (request);
    // A missing "images" gives -1, which cannot match, since the right side is at least 0.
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

    // A message without pictures: no "images".
    record.deleteFile();
    panel.editor.setText ("plain");
    panel.send();
    // The record was deleted above, so a count of one can only mean this second turn.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning()
                                                   && pst::linesWithMethod (record, "chat").size() == 1; }, 60000));
    // The key itself must be absent; an empty array would fail here.
    EXPECT_FALSE (pst::linesWithMethod (record, "chat")[0]["params"].hasProperty ("images"));
    EXPECT_TRUE (w->turnPictures.isEmpty());
}
