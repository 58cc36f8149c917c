// Refusals and lookups the command cases share, on a session with no window.
#include "daw/core/Session.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

namespace core_command_refusals_detail
{
    namespace te = tracktion::engine;

    class CoreCommandRefusals : public qtest::SessionTest
    {
    protected:
        /** The session's tracks get these names, in order. */
        void nameTracks (const juce::StringArray& names)
        {
            edit().ensureNumberOfAudioTracks (names.size());

            for (int i = 0; i < names.size(); ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);
        }

        te::AudioTrack* track (int index) { return te::getAudioTracks (edit())[index]; }
    };
}

using namespace core_command_refusals_detail;

TEST_F (CoreCommandRefusals, NoChannelPointsAtTheBusOrReturnOfThatName)
{
    nameTracks ({ "Drums", "bus:x", "return:x", "return:fx" });

    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "x",     "no track x (a bus is addressed as bus:x)" },
        { "fx",    "no track fx (a return is addressed as return:fx)" },
        { "nope",  "no track nope" },
        { "X",     "no track X" },
    };

    for (auto& c : cases)
        EXPECT_EQ (session->noChannel (c.name), c.text) << c.name;

    // The exact lookup the freeze refusals use, and the one of a colour.
    EXPECT_EQ (session->tracks().trackByExactName ("Drums"), track (0));
    EXPECT_EQ (session->tracks().trackByExactName ("drums"), nullptr) << "names are exact";
    EXPECT_EQ (session->tracks().colourableTrackByName ("Drums"), track (0));
    EXPECT_EQ (session->tracks().colourableTrackByName ("bus:x"), nullptr) << "hidden routing tracks are never found by name";
}
