// The built program under its own display: a picture file's URI put on the clipboard with
// xclip is pasted into the composer (Ctrl+V with xdotool), prepared into the picture cache,
// and sent with "look" into the project's chat attachments and the brain's turn request; a
// second picture pasted as PNG data is left in the composer for the screenshot.

#include "tests/app/EngineerPanelProgramProject.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include "daw/agent/ChatSessions.h"
#include "daw/snapshot/AgentPictures.h"
#include "tests/support/AudioGen.h"

namespace picture_send_outside_tests
{
    class AppPictureSendOutside : public qtest::DisplayHomeTest {};

    juce::File writeFlatPng (const juce::File& file, int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        image.clear (image.getBounds(), c);
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        juce::PNGImageFormat().writeImageToStream (image, out);
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }
}

using namespace picture_send_outside_tests;

TEST_F (AppPictureSendOutside, APastedPictureGoesWithItsMessageIntoTheProjectAndTheRequest)
{
    if (! juce::File ("/usr/bin/xclip").existsAsFile())
        GTEST_SKIP() << "xclip is not installed (tools/setup.sh installs it)";

    const auto folder = folderInHome ("Three Tracks");
    engineer_program_project::writeSineTracks (folder, folderInHome ("audio"), { { "Kick", 60.0 }, { "Bass", 110.0 }, { "Lead", 440.0 } });

    if (HasFatalFailure())
        return;

    // The project keeps "audio/ref.wav" as its reference; the stand-in measures it.
    {
        const auto ref = folder.getChildFile ("audio/ref.wav");
        ref.getParentDirectory().createDirectory();
        ASSERT_TRUE (qtest::audio::write (ref, qtest::audio::sine (220.0, 0.3f, 3.0, 48000.0), 48000.0));
        DawComponent w (folder);
        w.getEdit()->state.setProperty (DawComponent::kRefPathProp, "audio/ref.wav", nullptr);
        ASSERT_TRUE (w.saveSession());
    }

    // The picture cache, with 350 pictures of its own already in it.
    const auto cache = home().getChildFile ("qp");
    cache.createDirectory();
    const auto now = juce::Time::currentTimeMillis();
    for (int i = 0; i < 350; ++i)
    {
        const auto f = cache.getChildFile ("pasted-" + juce::String (now - 100000 - i) + ".png");
        f.create();
        f.setLastModificationTime (juce::Time (now - 10000 - (juce::int64) i * 1000));
    }

    const auto shot = writeFlatPng (home().getChildFile ("shots/Screen Shot 1.png"), 4000, 3000, juce::Colour (0xff3a7bd5));
    const auto uris = home().getChildFile ("uris.txt");
    uris.replaceWithText ("file://" + shot.getFullPathName().replace (" ", "%20") + "\r\n");
    const auto second = writeFlatPng (home().getChildFile ("shots/second.png"), 640, 400, juce::Colour (0xffe8913a));

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"reference": {"result": {"ok": true, "name": "ref", "lufs_i": -9.5,
        "lufs_delta_db": 2.5, "advice": "more low end, softer top", "bands": [{"band": "sub", "delta_db": 4}, {"band": "mid", "delta_db": -0.5},
        {"band": "high_mid", "delta_db": -2}, {"band": "air", "delta_db": 1.5}]}}}})"));

    qtest::ChildRun app;
    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    env["QUORVEL_PICTURES_DIR"] = (" " + cache.getFullPathName() + " ").toStdString();
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();
    const auto bounds = qtest::x11::windowBounds (window);
    const juce::Rectangle<int> well (bounds.getX() + 170, bounds.getY() + 765, 200, 30);

    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        const auto shown = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return shown.isValid() && qtest::x11::holdsMoreThanOneColour (shown, well.translated (-bounds.getX(), -bounds.getY()));
    }, 20000)) << app.outputSoFar();

    // xclip owns the clipboard of the test's display with one type until it is stopped.
    auto offer = [&] (juce::ChildProcess& owner, const char* type, const juce::File& content)
    {
        const auto command = "DISPLAY=" + display->getName() + " exec xclip -quiet -selection clipboard -t " + type + " -i '"
                             + content.getFullPathName() + "'";
        if (! owner.start (juce::StringArray { "/bin/sh", "-c", command }, 0))
            return false;

        // xclip owns the selection once it answers for it; a paste before that finds nothing.
        return qtest::sleepUntil ([&]
        {
            const auto targets = qtest::ChildRun::run ("/bin/sh", { "-c", ("DISPLAY=" + display->getName()
                                                                           + " exec xclip -o -selection clipboard -t TARGETS").toStdString() },
                                                       {}, 5000);
            return targets.out.find (type) != std::string::npos;
        }, 10000);
    };

    juce::ChildProcess owner;
    ASSERT_TRUE (offer (owner, "text/uri-list", uris));
    qtest::x11::click (well.getX() + 40, well.getCentreY());
    qtest::x11::key ("ctrl+v");

    juce::File pasted;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        for (const auto& f : cache.findChildFiles (juce::File::findFiles, false, "Screen-Shot-1-*.png"))
            pasted = f;
        return pasted.existsAsFile();
    }, 20000)) << app.outputSoFar();
    const auto image = juce::ImageFileFormat::loadFrom (pasted);
    EXPECT_EQ (image.getWidth(), 1238);
    EXPECT_EQ (image.getHeight(), 928);
    EXPECT_TRUE (agentpictures::isCacheName (pasted.getFileName())) << pasted.getFileName();
    owner.kill();

    for (auto c : std::string ("look"))
        qtest::x11::key (std::string (1, c));

    // Pictures go with a new turn: while the start-up's stem registrations still run the
    // composer keeps the message and says to send it once the engineer has finished, as a
    // person would, Return is pressed again until the turn goes out.
    juce::var request;
    auto chatSent = [&]
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "chat")
                request = line["params"];
        return request.isObject();
    };

    for (int attempt = 0; attempt < 20 && ! chatSent(); ++attempt)
    {
        qtest::x11::key ("Return");
        qtest::sleepUntil (chatSent, 3000);
    }
    ASSERT_TRUE (request.isObject()) << app.outputSoFar();

    const auto attached = folder.getChildFile ("chats/attachments/" + pasted.getFileName());
    EXPECT_TRUE (attached.existsAsFile());
    EXPECT_FALSE (pasted.exists());
    juce::StringArray keys;
    for (const auto& p : request.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.indexOf ("images"), keys.indexOf ("message") + 1) << keys.joinIntoString (",");
    ASSERT_EQ (request["images"].size(), 1);
    EXPECT_EQ (request["images"][0].toString(), attached.getFullPathName());
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 300);

    // The transcript's user entry names the picture by its stored path and size.
    const auto chats = folder.getChildFile ("chats");
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        for (const auto& t : chats.findChildFiles (juce::File::findFiles, false, "*.json"))
            if (t.getFileName() != "index.json"
                 && t.loadFileAsString().contains (R"("img": [{"f": "attachments/)" + pasted.getFileName() + R"(", "w": 1238, "h": 928}])"))
                return true;
        return false;
    }, 20000));

    // A second picture, pasted as PNG data, stays in the composer for the picture.
    const auto beforeSecond = qtest::x11::captureWindow ((unsigned long) window, display->getName());
    juce::ChildProcess owner2;
    ASSERT_TRUE (offer (owner2, "image/png", second));
    qtest::x11::click (well.getX() + 40, well.getCentreY());
    qtest::x11::key ("ctrl+v");
    EXPECT_TRUE (qtest::sleepUntil ([&] { return ! cache.findChildFiles (juce::File::findFiles, false, "pasted-*.png").isEmpty()
                                                 && cache.getNumberOfChildFiles (juce::File::findFiles) == 301; }, 20000));
    owner2.kill();

    // The composer shows the new tile.
    // (The token row lies just above the message well.)
    const auto composer = well.translated (-bounds.getX(), -bounds.getY()).withTrimmedTop (-40).withHeight (40).expanded (20, 0);
    EXPECT_TRUE (qtest::sleepUntil ([&]
    {
        const auto now = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        int changed = 0;
        for (int y = composer.getY(); now.isValid() && y < composer.getBottom(); y += 2)
            for (int x = composer.getX(); x < composer.getRight(); x += 2)
                changed += now.getPixelAt (x, y) != beforeSecond.getPixelAt (x, y) ? 1 : 0;
        return changed > 50;
    }, 20000));

    // The reference window, opened with the attach menu's "Reference…" (the panel is too
    // narrow here for its Reference button): "+ attach" wraps to the row over the message
    // well, and the menu opens under the pointer with "Reference…" its fourth row.
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "reference")
                return true;
        return false;
    }, 30000)) << "the stored reference is measured once the brain is idle";
    // A click that reaches the server before the menu is shown lands on the window under
    // it and closes the menu, so each try opens the menu and waits for it to be shown.
    const juce::Point<int> referenceRow (well.getX() + 58, well.getY() - 12 + 103);
    long referenceWindow = 0;
    for (int attempt = 0; attempt < 10 && referenceWindow == 0; ++attempt)
    {
        if (! qtest::x11::waitForPopupOver (referenceRow.x, referenceRow.y, 0, display->getName()))
        {
            qtest::x11::click (well.getX() + 18, well.getY() - 12);
            if (! qtest::x11::waitForPopupOver (referenceRow.x, referenceRow.y, 10000, display->getName()))
                continue;
        }
        qtest::x11::click (referenceRow.x, referenceRow.y);
        referenceWindow = qtest::x11::waitForWindow ("Reference track", 10000);
    }
    EXPECT_NE (referenceWindow, 0);

    const auto picture = qtest::x11::saveScreenshot (display->getName(), "engineer-pictures-reference.png");
    ASSERT_TRUE (picture.isValid());
}
