// The sound factory's renders folder through the session window: a sound.render job prunes
// it first. (The factory's thread and jobs are the core's tests.)
#include "tests/app/AppSoundFactoryFixture.h"

// Fills the renders folder with more files than the factory keeps, runs one real render through
// the window and checks what is left. Ages are set by hand through modification times, so the
// outcome does not depend on how fast the files are written. The rule for factory file names is
// then checked on its own.
class AppSoundFactoryQueue : public app_sound_factory_fixture::SoundFactoryTest {};

TEST_F (AppSoundFactoryQueue, PruningKeepsTheNewestFactoryRendersAndNothingElse)
{
    const auto folder = soundfactory::rendersDir();
    ASSERT_TRUE (folder.createDirectory());
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> recent;

    // File i is i + 1 minutes old, so recent[0] is the newest and recent[400] the oldest. The
    // seconds in the name repeat after 60 files; the i after them keeps the names apart.
    for (int i = 0; i < 401; ++i)
    {
        auto file = folder.getChildFile ("20261219-1200" + juce::String (i % 60).paddedLeft ('0', 2) + "-" + juce::String (i) + "-01-bass.wav");
        ASSERT_TRUE (file.replaceWithText ("x"));
        file.setLastModificationTime (now - juce::RelativeTime::minutes (i + 1));
        recent.add (file);
    }

    const auto old = folder.getChildFile ("pack-20261211-100000-9-03-old-kick.wav");
    const auto text = folder.getChildFile ("notes.txt");
    const auto user = folder.getChildFile ("keep me.wav");
    const auto sub = folder.getChildFile ("20261211-100000-9-03-sub.wav");

    // Eight days is past the age limit for renders, so only their names can save the last two.
    for (const auto& f : { old, text, user })
    {
        ASSERT_TRUE (f.replaceWithText ("x"));
        f.setLastModificationTime (now - juce::RelativeTime::days (8));
    }

    ASSERT_TRUE (sub.createDirectory());

    // The next job prunes before it writes its own file.
    auto w = openSong();
    const auto reply = renderAndWait (*w, R"({"sounds": [{"preset": "SOFT KEYS"}]})");
    ASSERT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);

    // 400 earlier renders stay and the job then adds its own: 400 + 1 = 401.
    EXPECT_EQ (renderFiles (folder).size(), 401);
    EXPECT_FALSE (recent.getLast().exists()) << "the oldest of 401 goes";
    EXPECT_TRUE (recent[399].existsAsFile());
    EXPECT_FALSE (old.exists()) << "older than 7 days";
    EXPECT_TRUE (text.existsAsFile());
    EXPECT_TRUE (user.existsAsFile()) << "a WAV file the factory did not name stays";
    EXPECT_TRUE (sub.isDirectory());

    struct NameCase { const char* name; bool render; };
    // Refused in turn: one digit where two are needed, a capital letter, a capital extension, a
    // character in front, and a name part that starts with a hyphen.
    for (const auto& c : { NameCase { "20261219-120000-3-01-bass.wav", true }, NameCase { "pack-20261219-120000-3-12-a-b-.wav", true },
                           NameCase { "20261219-120000-3-1-bass.wav", false }, NameCase { "20261219-120000-3-01-Bass.wav", false },
                           NameCase { "20261219-120000-3-01-bass.WAV", false }, NameCase { "x20261219-120000-3-01-bass.wav", false },
                           NameCase { "20261219-120000-3-01--bass.wav", false } })
        EXPECT_EQ (soundfactory::isRenderName (c.name), c.render) << c.name;
}

