// Transcripts of the engineer feed: the entries written from blocks, the saved head and
// reading a transcript back.
#include "daw/agent/panel/EngineerPanel.h"

#include <gtest/gtest.h>

namespace
{
    using Block = EngineerPanel::FeedView::Block;
    using Kind = EngineerPanel::FeedView::Kind;

    juce::String written (const EngineerPanel& panel)
    {
        juce::MemoryOutputStream out;
        panel.writeHistoryJson (out);
        return out.toString();
    }

    juce::var entries (int count, int firstUser)
    {
        juce::Array<juce::var> list;

        for (int i = 0; i < count; ++i)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("k", i == firstUser ? "user" : "prose");
            o->setProperty ("t", "e" + juce::String (i));
            list.add (juce::var (o));
        }

        return list;
    }
}

TEST (DawFeedTranscript, EntriesAreOneLineEachAndSkipWhatIsNotKept)
{
    EngineerPanel panel;
    panel.userLine ("hi");
    panel.chatReply ("hello");
    EXPECT_EQ (written (panel), "[{\"k\": \"user\", \"t\": \"hi\"},\n{\"k\": \"prose\", \"t\": \"hello\"}]\n");

    panel.clearFeed();
    EXPECT_EQ (written (panel), "[]\n");
    panel.userLine ("a");
    panel.midTurnStatus ("passing");
    panel.statusLine (juce::String::fromUTF8 ("\xe2\x9a\xa0 warned"));
    panel.beginRun ("working");
    panel.askPreview ({}, {}, true, {}, {});
    panel.statusLine ("kept");
    EXPECT_EQ (written (panel), "[{\"k\": \"user\", \"t\": \"a\"},\n{\"k\": \"status\", \"t\": \"kept\"}]\n");

    // A tool line still waiting, and the order of a tool entry's members.
    panel.clearFeed();
    panel.toolCall ("clip.split", "split", "Vox", "before", {}, { "at 2.0 s" }, {});
    const auto text = written (panel);
    EXPECT_EQ (text, "[{\"k\": \"tool\", \"verb\": \"split\", \"target\": \"Vox\", \"was\": \"before\", \"now\": \"no result\", "
                     "\"key\": \"clip.split\", \"failed\": false, \"noresult\": true, \"detail\": \"at 2.0 s\"}]\n");

    EngineerPanel again;
    again.loadHistory (juce::JSON::parse (text));
    ASSERT_EQ (again.feed.blocks.size(), 1u);
    EXPECT_TRUE (again.feed.blocks[0].noResult);
    EXPECT_EQ (again.feed.blocks[0].toolNow, "no result");
    EXPECT_EQ (again.feed.blocks[0].pendingCall, 0);
}

TEST (DawFeedTranscript, LongTranscriptsKeepTheirHeadAsText)
{
    struct Case { int firstUser; int cut; };

    for (const auto c : { Case { 300, 300 }, Case { 350, 350 }, Case { -1, 300 } })
    {
        EngineerPanel panel;
        const auto transcript = entries (1500, c.firstUser);
        panel.loadHistory (transcript);
        EXPECT_EQ ((int) panel.feed.blocks.size(), 1500 - c.cut) << c.firstUser;
        EXPECT_EQ (panel.savedHeadEntries, c.cut);
        EXPECT_EQ (panel.feed.blocks[0].text, "e" + juce::String (c.cut));
        EXPECT_FALSE (panel.historyDirty);

        const auto back = juce::JSON::parse (written (panel));
        ASSERT_EQ (back.size(), 1500) << "nothing is lost";
        EXPECT_EQ (back[0]["t"].toString(), "e0");
        EXPECT_EQ (back[c.cut]["t"].toString(), "e" + juce::String (c.cut));
        EXPECT_EQ (back[1499]["t"].toString(), "e1499");
    }

    // The brief is the first non-empty user text; both user entries count.
    EngineerPanel panel;
    auto transcript = entries (1500, -1);
    transcript.getArray()->set (0, juce::JSON::parse (R"({"k": "user", "t": ""})"));
    transcript.getArray()->set (1, juce::JSON::parse (R"({"k": "user", "t": "hi"})"));
    panel.loadHistory (transcript);
    EXPECT_EQ (panel.savedHeadBrief, "hi");
    EXPECT_EQ (panel.savedHeadUserEntries, 2);
}

TEST (DawFeedTranscript, MissingMembersLoadWithTheirDefaults)
{
    EngineerPanel panel;
    panel.loadHistory (juce::JSON::parse (R"([
        {"k": "question", "t": "which?", "opts": "a\n\nb"},
        {"k": "plan", "turn": "t", "steps": "one\ntwo\nthree", "done": "0, 2"},
        {"k": "move", "type": "gain", "stem": "Bass", "val": "+1.0 dB"},
        {"k": "user", "t": "look", "img": [{"f": "a.png"}, {"f": ""}, {"f": "b.png", "w": 40, "h": 30}]},
        {"k": "status", "t": "it failed"},
        {"k": "unknown"}
    ])"));

    const auto& b = panel.feed.blocks;
    ASSERT_EQ (b.size(), 4u);
    EXPECT_EQ (b[0].answered, -1);
    EXPECT_EQ (b[0].options, juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (b[1].doneSteps, juce::Array<int> ({ 0, 2 }));
    EXPECT_EQ (b[1].steps.size(), 3);
    EXPECT_EQ (juce::Colour (b[2].colour).toString(), "ffced3d7");
    EXPECT_EQ (b[2].kind, Kind::move);
    EXPECT_EQ (b[3].pictureFiles, juce::StringArray ({ "a.png", "b.png" }));
    ASSERT_EQ (b[3].pictureSizes.size(), 2u);
    EXPECT_EQ (b[3].pictureSizes[0], std::make_pair (0, 0));
    EXPECT_EQ (b[3].pictureSizes[1], std::make_pair (40, 30));

    // The move writes back with its members in order.
    EngineerPanel one;
    one.loadHistory (juce::JSON::parse (R"([{"k": "move", "type": "gain", "dev": "GAIN", "stem": "Bass", "track": "Bass",
                                             "col": "ff112233", "val": "+1.0 dB", "why": "w", "pv": true}])"));
    EXPECT_EQ (written (one), "[{\"k\": \"move\", \"type\": \"gain\", \"dev\": \"GAIN\", \"stem\": \"Bass\", \"track\": \"Bass\", "
                              "\"col\": \"ff112233\", \"val\": \"+1.0 dB\", \"why\": \"w\", \"pv\": true}]\n");

    // An empty array changes nothing.
    panel.historyDirty = true;
    panel.loadHistory (juce::var (juce::Array<juce::var>()));
    EXPECT_EQ (panel.feed.blocks.size(), 4u);
    EXPECT_TRUE (panel.historyDirty);
}
