#pragma once

// What the brain's script of plug-in commands asks, and the replies the tests that run it
// (in a window, and through the built program) expect in the stand-in's record.
#include "daw/plugins/PluginGuard.h"
#include "tests/support/StandInRecord.h"

#include <gtest/gtest.h>

namespace plugin_command_replies
{
    /** The six requests: two readings of QTestGain on "Keys" around a write of its "Gain",
        a metronome sound that does not exist, then quarantining and trusting "qtestgain"
        (the two need the user's yes). */
    inline const char* const requests = R"([
        {"daw_request":"plugin.params","args":{"track":"Keys","plugin":0}},
        {"daw_request":"plugin.set_param","args":{"track":"Keys","plugin":0,"param":0,"value":0.5}},
        {"daw_request":"plugin.params","args":{"track":"Keys","plugin":0,"query":"gain"}},
        {"daw_request":"metronome.set_sound","args":{"sound":"Wood"}},
        {"daw_request":"plugin.quarantine","args":{"name":"qtestgain"},"turn":1},
        {"daw_request":"plugin.trust","args":{"name":"qtestgain"},"turn":1}])";

    /** The result the window sent back for the brain's request of that id (void when none). */
    inline juce::var replyLine (const juce::File& record, int id)
    {
        for (const auto& line : qtest::standInReceived (record))
            if (line.hasProperty ("daw_reply") && (int) line["daw_reply"] == id)
                return line["result"];

        return {};
    }

    /** The "value" and "text" of the parameter named Gain in a plugin.params reply. */
    inline juce::String gainReading (const juce::var& reply)
    {
        for (int i = 0; i < reply["params"].size(); ++i)
            if (reply["params"][i]["name"].toString() == "Gain")
                return reply["params"][i]["value"].toString() + " " + reply["params"][i]["text"].toString();

        return "<none>";
    }

    /** The replies to the six requests, and the quarantine list left empty. */
    inline void expectReplies (const juce::File& record)
    {
        const auto first = replyLine (record, 1);
        EXPECT_EQ (first["name"].toString(), "QTestGain") << juce::JSON::toString (first, true);
        EXPECT_GE ((int) first["param_count"], 4);
        EXPECT_EQ (gainReading (first), "0.8333 0.00 dB");

        EXPECT_TRUE ((bool) replyLine (record, 2)["ok"]) << juce::JSON::toString (replyLine (record, 2), true);
        EXPECT_EQ (gainReading (replyLine (record, 3)), "0.5 -24.00 dB");
        EXPECT_EQ (replyLine (record, 4)["error"].toString(), "sound must be one of classic, click, wood");
        EXPECT_TRUE ((bool) replyLine (record, 5)["ok"]) << juce::JSON::toString (replyLine (record, 5), true);
        EXPECT_TRUE ((bool) replyLine (record, 6)["ok"]) << juce::JSON::toString (replyLine (record, 6), true);
        EXPECT_EQ (juce::JSON::parse (dawguard::quarantineFile (dawguard::defaultPaths())), juce::JSON::parse ("[]"));
    }
}
