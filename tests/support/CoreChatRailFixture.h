#pragma once

// A headless session whose chat rail lists the sessions "s1" and "s2" (in place of the first
// session the opening made), each with a transcript in a brain folder of the temporary home.
#include "tests/support/CoreSessionFixture.h"

#include "daw/core/ChatRail.h"

namespace qtest
{
    /** A SessionTestWith<Host> whose rail lists "s1" and "s2", their transcripts ("[]" until a
        test writes one) in `brain`. */
    template <typename Host = KeepingHost>
    class ChatRailTest : public SessionTestWith<Host>
    {
    protected:
        juce::File brain;

        void SetUp() override
        {
            SessionTestWith<Host>::SetUp();

            if (this->HasFatalFailure())
                return;

            brain = this->home().getChildFile ("brain");
            auto& rail = this->session->chatRail().sessions;
            rail.clearQuick();

            for (auto* id : { "s1", "s2" })
            {
                chatsessions::Meta meta;
                meta.id = id;
                rail.add (meta);
                writeTranscript (id, "[]");
            }
        }

        void writeTranscript (const juce::String& id, const juce::String& json)
        {
            const auto file = chatsessions::file (brain, id);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.replaceWithText (json));
        }

        /** The chat list's index file, parsed. */
        juce::var index() const { return juce::JSON::parse (brain.getChildFile ("chats/index.json")); }

        /** The rail's session ids in list order. */
        juce::StringArray listedIds() const
        {
            juce::StringArray ids;

            for (const auto& meta : this->session->chatRail().sessions)
                ids.add (meta.id);

            return ids;
        }
    };
}
