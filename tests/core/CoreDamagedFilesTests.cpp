// Damaged files read with no window: an edit file cut anywhere is refused before it loads,
// and a preferences file that is not JSON is kept aside before the defaults are used. (What
// the session window shows of a damaged edit kept aside, its alert and the notice that stays
// until seen: tests/app/AppDamagedFilesTests.cpp.)
#include "daw/app/Prefs.h"
#include "daw/core/Session.h"
#include "daw/session/DawOpening.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_damaged_files_tests
{
    namespace te = tracktion::engine;

    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    }
}

using namespace core_damaged_files_tests;

class CoreDamagedFiles : public qtest::projectfolders::EngineHomeTest
{
protected:
    qtest::KeepingHost host;

    /** A project saved with one track "Keys" by a session: its edit file's bytes. */
    juce::MemoryBlock savedProject (const juce::File& folder)
    {
        auto s = dawcore::Session::open (*engine, folder, host);
        EXPECT_NE (s, nullptr);

        if (s == nullptr)
            return {};

        s->edit()->ensureNumberOfAudioTracks (1);
        te::getAudioTracks (*s->edit())[0]->setName ("Keys");
        EXPECT_TRUE (s->save());
        s.reset();
        return bytesOf (folder.getChildFile ("session.tracktionedit"));
    }
};

TEST_F (CoreDamagedFiles, AnEditCutAnywhereIsRefusedBeforeItLoads)
{
    // Wherever the cut falls (inside a value, between attributes, right after one), the file
    // is not a whole edit; the parser alone takes some of these cuts for an empty edit.
    const auto folder = folderInHome ("Cut");
    const auto whole = savedProject (folder);
    const auto text = whole.toString();
    const int tagEnd = text.indexOf ("<EDIT") + text.substring (text.indexOf ("<EDIT")).indexOf (">");
    ASSERT_GT (tagEnd, 60);

    const auto cut = folder.getChildFile ("cut.tracktionedit");
    int acceptedByTheParser = 0;

    for (int length = text.indexOf ("<EDIT") + 6; length <= tagEnd; ++length)
    {
        ASSERT_TRUE (cut.replaceWithData (whole.getData(), (size_t) length));
        EXPECT_TRUE (dawsession::editFileDamage (cut).isNotEmpty()) << length;
        acceptedByTheParser += juce::parseXML (cut) != nullptr ? 1 : 0;
    }

    EXPECT_GT (acceptedByTheParser, 0) << "some cuts parse as an element without children";

    // Past the root tag too, every cut is refused by the check or by the parser the loader uses.
    for (int length = tagEnd + 1; length <= text.lastIndexOf (">"); ++length)
    {
        ASSERT_TRUE (cut.replaceWithData (whole.getData(), (size_t) length));
        EXPECT_TRUE (dawsession::editFileDamage (cut).isNotEmpty() || juce::parseXML (cut) == nullptr) << length;
    }

    ASSERT_TRUE (cut.replaceWithData (whole.getData(), whole.getSize()));
    EXPECT_EQ (dawsession::editFileDamage (cut), "") << "a whole edit";
}

TEST_F (CoreDamagedFiles, ADamagedPreferencesFileIsKeptAsideBeforeTheDefaultsAreUsed)
{
    struct Case { const char* text; bool kept; };
    const Case cases[] = { { "{\"autosaveSeconds\": 30,", true }, { "[1, 2]", true }, { "\xff\xfe not json", true },
                           { "  \n", false }, { "{\"autosaveSeconds\": 30}", false } };

    for (const auto& c : cases)
    {
        const auto file = home().getChildFile ("settings").getChildFile ("prefs.json");
        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (c.text, std::strlen (c.text)));

        juce::File aside { "/nowhere" };
        const auto p = dawprefs::load (file, &aside);

        if (! c.kept)
        {
            EXPECT_EQ (aside, juce::File()) << c.text;
            EXPECT_TRUE (file.existsAsFile()) << c.text;
            continue;
        }

        EXPECT_EQ (p.autosaveSeconds, 20) << "the defaults: " << c.text;
        ASSERT_TRUE (aside.existsAsFile()) << c.text;
        EXPECT_TRUE (aside.getFileName().matchesWildcard ("prefs.corrupt-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.json", false)) << aside.getFileName();
        EXPECT_EQ (aside.getParentDirectory(), file.getParentDirectory());
        EXPECT_EQ (bytesOf (aside), juce::MemoryBlock (c.text, std::strlen (c.text))) << c.text;

        // The defaults saved over the name leave the kept copy as it was.
        dawprefs::save (file, p);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (bytesOf (aside), juce::MemoryBlock (c.text, std::strlen (c.text))) << c.text;
    }
}
