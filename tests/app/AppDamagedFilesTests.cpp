// Damaged edit files are kept aside, never silently replaced, as the session window opens
// them: edit files cut short or far too large, byte for byte, with their alert; and the notice
// that one was kept aside stays on screen until the user has seen it. (An edit cut anywhere
// refused before it loads, and a damaged preferences file: tests/core/CoreDamagedFilesTests.cpp.)
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/AlertRecord.h"
#include "tests/support/FeedListing.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/PeerMouse.h"
#include "tests/support/StandInRecord.h"

#include <unistd.h>

namespace te = tracktion::engine;

namespace app_damaged_files_tests
{
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    }

    juce::MemoryBlock firstBytes (const juce::MemoryBlock& data, size_t n)
    {
        return { data.getData(), juce::jmin (n, data.getSize()) };
    }

    /** True when the file holds `head` and then zero bytes up to `size`, read in pieces. */
    bool holdsHeadThenZeros (const juce::File& f, const juce::MemoryBlock& head, juce::int64 size)
    {
        juce::FileInputStream in (f);

        if (! in.openedOk() || in.getTotalLength() != size)
            return false;

        juce::MemoryBlock start (head.getSize());

        if (in.read (start.getData(), (int) start.getSize()) != (int) start.getSize() || start != head)
            return false;

        std::vector<char> piece (1 << 20);

        while (! in.isExhausted())
        {
            const auto n = in.read (piece.data(), (int) piece.size());

            for (int i = 0; i < n; ++i)
                if (piece[(size_t) i] != 0)
                    return false;
        }

        return true;
    }
}

using namespace app_damaged_files_tests;

class AppDamagedFiles : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    }

    void TearDown() override
    {
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    /** A project saved with one track "Keys": its edit file's bytes. */
    juce::MemoryBlock savedProject (const juce::File& folder)
    {
        auto w = std::make_unique<DawComponent> (folder);
        w->getEdit()->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*w->getEdit())[0]->setName ("Keys");
        EXPECT_TRUE (w->saveSession());
        w.reset();
        return bytesOf (folder.getChildFile ("session.tracktionedit"));
    }

    static juce::Array<juce::File> keptEdits (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "session.corrupt-*.tracktionedit");
    }
};

TEST_F (AppDamagedFiles, EveryDamagedEditIsKeptAsideByteForByteAndTheProjectRebuilt)
{
    struct Case { const char* name; int cutAfter; bool cutRightAfterAttribute; bool huge; };
    const Case cases[] = {
        { "inside the appVersion value", 0, false, false },
        { "right after an attribute of the root", 0, true, false },
        { "inside its closing tag", -3, false, false },
        { "larger than any edit", 0, false, true },
    };

    for (const auto& c : cases)
    {
        const auto folder = folderInHome (juce::String ("Damaged ") + c.name);
        const auto whole = savedProject (folder);
        const auto text = whole.toString();
        const auto editFile = folder.getChildFile ("session.tracktionedit");
        juce::MemoryBlock damaged;
        juce::int64 hugeSize = 0;

        if (c.huge)
        {
            // A whole edit followed by zero bytes, past the limit: a sparse file, never written out.
            hugeSize = dawsession::maxEditFileBytes + 1;
            ASSERT_EQ (::truncate (editFile.getFullPathName().toRawUTF8(), (off_t) hugeSize), 0);
            EXPECT_TRUE (dawsession::editFileDamage (editFile).contains ("was not read")) << dawsession::editFileDamage (editFile);
        }
        else
        {
            int length = c.cutAfter < 0 ? (int) whole.getSize() + c.cutAfter : c.cutAfter;

            if (length == 0)
            {
                const int value = text.indexOf ("appVersion=\"") + 12;
                length = c.cutRightAfterAttribute ? text.indexOf (value, "\"") + 2 : value + 3;
            }

            damaged = firstBytes (whole, (size_t) length);
            ASSERT_TRUE (editFile.replaceWithData (damaged.getData(), damaged.getSize()));
        }

        qtest::AlertRecord alerts;
        auto w = std::make_unique<DawComponent> (folder);
        ASSERT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 10000)) << "the posted load settled";

        const auto kept = keptEdits (folder);
        ASSERT_EQ (kept.size(), 1) << c.name;

        if (c.huge)
            EXPECT_TRUE (holdsHeadThenZeros (kept[0], whole, hugeSize)) << c.name;
        else
            EXPECT_EQ (bytesOf (kept[0]), damaged) << c.name;

        EXPECT_FALSE (w->editFileUnkept) << c.name;
        EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), 1) << "the project was rebuilt: " << c.name;
        EXPECT_TRUE (w->heldNotice.contains (kept[0].getFileName())) << w->heldNotice;
        ASSERT_EQ (alerts.shown.size(), 1u) << c.name;
        EXPECT_EQ (alerts.shown[0].title, "Session file couldn't be read");
        EXPECT_TRUE (alerts.shown[0].text.contains (kept[0].getFileName())) << alerts.shown[0].text;

        // Saving writes the rebuilt edit in its place; the kept copy is untouched.
        ASSERT_TRUE (w->saveSession());
        w.reset();
        EXPECT_NE (juce::parseXML (editFile), nullptr) << c.name;
        EXPECT_EQ (kept[0].getSize(), c.huge ? hugeSize : (juce::int64) damaged.getSize()) << c.name;
        kept[0].deleteFile();
    }
}

TEST_F (AppDamagedFiles, ABinaryEditThatIsNotAllOfItsFileIsKeptAsideNotOpenedAsWhole)
{
    // The saved edit in the framework's binary form, whole and then damaged: cut right after
    // one of the root's children (the framework reads that as a smaller edit), cut inside a
    // child, and followed by bytes past the tree's end.
    const auto source = folderInHome ("Binary source");
    const auto xml = savedProject (source);
    const auto tree = juce::ValueTree::fromXml (xml.toString());
    ASSERT_GE (tree.getNumChildren(), 3);

    auto binaryOf = [] (const juce::ValueTree& t)
    {
        juce::MemoryOutputStream out;
        t.writeToStream (out);
        return out.getMemoryBlock();
    };

    const auto whole = binaryOf (tree);
    auto firstChildOnly = tree.createCopy();
    while (firstChildOnly.getNumChildren() > 1)
        firstChildOnly.removeChild (firstChildOnly.getNumChildren() - 1, nullptr);
    const auto atChildEdge = firstBytes (whole, binaryOf (firstChildOnly).getSize());
    ASSERT_EQ (juce::ValueTree::readFromData (atChildEdge.getData(), atChildEdge.getSize()).getNumChildren(), 1)
        << "the framework's reader takes the cut for an edit of one child";

    juce::MemoryBlock followed (whole);
    followed.append ("\0\0\0\0\0\0", 6);

    struct Case { const char* name; juce::MemoryBlock bytes; const char* cause; };
    const Case cases[] = {
        { "whole", whole, nullptr },
        { "cut at a child's edge", atChildEdge, "the file was cut short" },
        { "cut inside a child", firstBytes (whole, whole.getSize() * 2 / 3), "the file was cut short" },
        { "followed by bytes", followed, "6 bytes follow the end of its edit" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = folderInHome (juce::String ("Binary ") + c.name);
        const auto editFile = folder.getChildFile ("session.tracktionedit");
        ASSERT_TRUE (editFile.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        if (c.cause == nullptr)
        {
            EXPECT_EQ (dawsession::editFileDamage (editFile), "");
            auto w = std::make_unique<DawComponent> (folder);
            ASSERT_EQ (te::getAudioTracks (*w->getEdit()).size(), 1);
            EXPECT_EQ (te::getAudioTracks (*w->getEdit())[0]->getName(), "Keys");
            EXPECT_TRUE (keptEdits (folder).isEmpty());
            continue;
        }

        EXPECT_TRUE (dawsession::editFileDamage (editFile).contains (c.cause)) << dawsession::editFileDamage (editFile);

        qtest::AlertRecord alerts;
        auto w = std::make_unique<DawComponent> (folder);
        const auto kept = keptEdits (folder);
        ASSERT_EQ (kept.size(), 1);
        EXPECT_FALSE (te::loadEditFromFile (w->getEngine(), kept[0], te::ProjectItemID()).isValid())
            << "the engine's loader does not read it either";
        EXPECT_EQ (bytesOf (kept[0]), c.bytes) << "kept byte for byte";
        EXPECT_TRUE (w->heldNotice.contains (c.cause)) << w->heldNotice;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! alerts.shown.empty(); }, 5000)) << "the alert is shown";
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Session file couldn't be read");
    }
}

TEST_F (AppDamagedFiles, TheKeptAsideNoticeStaysUntilSeen)
{
    const auto folder = folderInHome ("Seen");
    const auto whole = savedProject (folder);
    const auto editFile = folder.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.replaceWithData (whole.getData(), 103));

    qtest::AlertRecord alerts;
    auto w = std::make_unique<DawComponent> (folder);
    w->setSize (1200, 800);
    ASSERT_TRUE (qtest::pumpUntil ([&w] { return w->armed; }, 10000)) << "the posted load settled";
    const auto kept = keptEdits (folder);
    ASSERT_EQ (kept.size(), 1);
    const auto notice = w->heldNotice;
    ASSERT_TRUE (notice.contains (kept[0].getFileName())) << notice;

    // The engineer starting (and any later passing text) does not push it off the status line.
    w->setStatus (juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"));
    ASSERT_TRUE (qtest::runOnMessageThread ([] {})) << "the posted status ran";
    qtest::pumpFor (1700);   // kept: a passing text's time on the line goes by and the notice is still shown
    EXPECT_EQ (w->shownStatusText(), notice);
    EXPECT_EQ (qtest::timesSaid (*w->engineerPanel, juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + notice), 1) << "in the feed";

    // Closing the alert is seeing it: the status line shows what is current again.
    ASSERT_EQ (alerts.answers.size(), 1u);
    alerts.answers[0] (0);
    EXPECT_EQ (w->heldNotice, "");
    EXPECT_EQ (w->shownStatusText(), juce::String::fromUTF8 ("starting the engineer\xe2\x80\xa6"));
    EXPECT_EQ (qtest::timesSaid (*w->engineerPanel, juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + notice), 1) << "still in the feed";

    // A notice without an alert (the damaged preferences) is seen with a click anywhere in
    // the window.
    w->addToDesktop (0);
    w->setVisible (true);
    w->holdNotice ("a kept-aside notice");
    EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->shownStatusText() == "a kept-aside notice"; }, 5000));
    EXPECT_EQ (w->shownStatusText(), "a kept-aside notice");
    EXPECT_EQ (alerts.shown.size(), 1u) << "no alert of its own";
    qtest::PeerMouse mouse (*w);
    mouse.click (*w, { w->getWidth() / 2, w->getHeight() / 2 });
    EXPECT_EQ (w->heldNotice, "");
    EXPECT_EQ (w->shownStatusText(), w->statusText);

    // A key typed in the window is seeing it too.
    w->holdNotice ("another kept-aside notice");
    auto* peer = w->getPeer();
    ASSERT_NE (peer, nullptr);
    w->grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::leftKey));
    EXPECT_TRUE (qtest::pumpUntil ([&w] { return w->heldNotice.isEmpty(); }, 5000)) << w->heldNotice;
    w->removeFromDesktop();
}
