// The built program's chat against the stand-in brain, for a person to look at: a turn that
// streams a two-paragraph reply, calls a tool and reports two moves, with a second session in
// the rail.

#include "tests/app/EngineerPanelProgramProject.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/X11.h"

#include "daw/agent/ChatSessions.h"

namespace chat_outside_tests
{
    class AppChatSendOutside : public qtest::DisplayHomeTest {};

    /** How many pixels of the area differ between the two pictures. */
    inline int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int changed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return changed;
    }
}

using namespace chat_outside_tests;

TEST_F (AppChatSendOutside, ATurnWithItsReplyToolAndMovesBesideTwoSessions)
{
    const auto folder = folderInHome ("Three Tracks");
    engineer_program_project::writeSineTracks (folder, folderInHome ("audio"), { { "Kick", 60.0 }, { "Bass", 110.0 }, { "Lead", 440.0 } });

    if (HasFatalFailure())
        return;

    // An older session of the project beside the one the turn goes to; "+ new" makes a third.
    const auto chats = folder.getChildFile ("chats");
    ASSERT_TRUE (chats.createDirectory());
    ASSERT_TRUE (chats.getChildFile ("s1000.json").replaceWithText (R"([{"k": "user", "t": "drum bus ideas"}])"));
    ASSERT_TRUE (chats.getChildFile ("s2000.json").replaceWithText ("[]"));
    const auto nowMs = juce::Time::currentTimeMillis();
    const auto now = juce::String (nowMs), earlier = juce::String (nowMs - 2 * 3600000);
    ASSERT_TRUE (chats.getChildFile ("index.json").replaceWithText (R"({"active": "s2000", "sessions": [
        {"id": "s2000", "title": "", "updated": )" + now + R"(, "count": 0},
        {"id": "s1000", "title": "drum bus ideas", "updated": )" + earlier + R"(, "count": 1, "spend_usd": 0.042}]})"));

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"chat":{"steps":[
        {"event":"chat_progress","type":"chat_delta","turn_id":"t1","text":"The kick and the bass share the same low band, "},
        {"event":"chat_progress","type":"chat_delta","turn_id":"t1","text":"so I made room for the kick.\n\n"},
        {"event":"chat_progress","type":"chat_tool","name":"get_mix","args":"{\"track\":\"Bass\"}","call":"c1"},
        {"event":"chat_progress","type":"chat_tool_done","call":"c1","ok":true},
        {"event":"run_progress","moves":[{"stem":"Bass","type":"gain","params":{"delta_db":-1.5}},
                                         {"stem":"Lead","type":"gain","params":{"delta_db":-2.0}}]},
        {"event":"chat_progress","type":"chat_delta","turn_id":"t1","text":"The lead sits a little lower now, under the vocal's space."}],
        "end":{"reply":"The kick and the bass share the same low band, so I made room for the kick.\n\nThe lead sits a little lower now, under the vocal's space."}}}})"));

    qtest::ChildRun app;
    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();
    ASSERT_TRUE (app.start (qtest::appPath(), { folder.getFullPathName().toStdString() }, env));
    const auto window = qtest::x11::waitForWindow (folder.getFileName());
    ASSERT_NE (window, 0) << app.outputSoFar();

    // The composer's well and the feed lie right of the 150 pixels of the open session rail.
    // The window's place and size are read again while it settles (a loaded machine can map
    // it before it takes the size it restores).
    juce::Rectangle<int> bounds, well;
    const juce::Rectangle<int> feed (170, 80, 230, 560);
    juce::Image before;
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        bounds = qtest::x11::windowBounds (window);
        well = { bounds.getX() + 170, bounds.getY() + 765, 200, 30 };
        before = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        return before.isValid() && before.getBounds().contains (well.translated (-bounds.getX(), -bounds.getY()))
            && qtest::x11::holdsMoreThanOneColour (before, well.translated (-bounds.getX(), -bounds.getY()));
    }, 30000)) << app.outputSoFar() << " window " << bounds.toString();

    qtest::x11::click (well.getX() + 40, well.getCentreY());
    for (auto c : std::string ("hello"))
        qtest::x11::key (std::string (1, c));
    qtest::x11::key ("Return");

    // The turn reaches the brain, and the feed changes and then settles.
    ASSERT_TRUE (qtest::sleepUntil ([&]
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "chat")
                return true;
        return false;
    }, 30000)) << app.outputSoFar();

    juce::Image last;
    int still = 0;
    qtest::sleepUntil ([&]
    {
        const auto now = qtest::x11::captureWindow ((unsigned long) window, display->getName());
        if (! now.isValid())
            return false;
        const bool changedFromStart = changedPixels (before, now, feed) > 2000;
        still = last.isValid() && changedPixels (last, now, feed) == 0 ? still + 1 : 0;
        last = now;
        return changedFromStart && still >= 3;
    }, 30000);

    EXPECT_GT (changedPixels (before, last, feed), 2000) << "the exchange is in the feed";

    // "+ new" at the rail's head empties the feed; the exchange's session, now the second
    // row, brings it back.
    auto settled = [&] (std::function<bool (const juce::Image&)> wanted)
    {
        juce::Image previous;
        int same = 0;
        return qtest::sleepUntil ([&]
        {
            const auto now = qtest::x11::captureWindow ((unsigned long) window, display->getName());
            if (! now.isValid())
                return false;
            same = previous.isValid() && changedPixels (previous, now, feed) == 0 ? same + 1 : 0;
            previous = now;
            last = now;
            return same >= 3 && wanted (now);
        }, 20000);
    };

    const auto exchange = last;
    qtest::x11::click (bounds.getX() + 134, bounds.getY() + 80);
    EXPECT_TRUE (settled ([&] (const juce::Image& now) { return changedPixels (exchange, now, feed) > 2000; }))
        << "the new session's feed is empty";
    const auto empty = last;
    qtest::x11::click (bounds.getX() + 60, bounds.getY() + 189);
    EXPECT_TRUE (settled ([&] (const juce::Image& now) { return changedPixels (empty, now, feed) > 2000; }))
        << "the exchange is back";

    const auto picture = qtest::x11::saveScreenshot (display->getName(), "engineer-chat-turn.png");
    ASSERT_TRUE (picture.isValid());
}
