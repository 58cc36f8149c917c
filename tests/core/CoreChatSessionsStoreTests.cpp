// The chat session store of a brain folder: a fresh folder, repairs (the older single
// transcript, a broken index, dropped entries, a broken transcript), titles and search.

#include "daw/agent/ChatSessions.h"
#include "engine/io/OutsideText.h"
#include "tests/support/GtestFixtures.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <regex>
#include <string>

#include <unistd.h>

namespace chat_sessions_store_tests
{
    inline juce::String ellipsis() { return juce::String::fromUTF8 ("\xe2\x80\xa6"); }

    inline juce::File chatsOf (const juce::File& brain) { return brain.getChildFile ("chats"); }

    inline juce::StringArray idsOf (const chatsessions::List& list)
    {
        juce::StringArray ids;
        for (const auto& m : list)
            ids.add (m.id);
        return ids;
    }
}

namespace css = chat_sessions_store_tests;

class CoreChatSessionsStore : public qtest::TempHomeTest {};

TEST_F (CoreChatSessionsStore, AFreshFolderGetsAnEmptyTranscriptAndAnIndexAndAScratchFolderNothing)
{
    const auto brain = folderInHome ("Song");
    juce::String active;
    const auto list = chatsessions::load (brain, active, true);

    ASSERT_EQ (list.size(), 1);
    const auto id = list[0].id;
    EXPECT_TRUE (std::regex_match (id.toStdString(), std::regex ("s[0-9]{1,23}"))) << id;
    EXPECT_EQ (active, id);
    EXPECT_EQ (chatsessions::file (brain, id).loadFileAsString(), "[]");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (css::chatsOf (brain).getChildFile ("index.json").loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_FALSE (text.startsWith (juce::String::fromUTF8 ("\xef\xbb\xbf")));
    EXPECT_FALSE (text.containsChar ('\r'));
    EXPECT_FALSE (text.endsWithChar ('\n'));
    EXPECT_EQ (text, "{\n  \"active\": \"" + id + "\",\n  \"sessions\": [\n    {\n      \"id\": \"" + id
                         + "\",\n      \"title\": \"\",\n      \"updated\": " + juce::String (list[0].updated)
                         + ",\n      \"count\": 0\n    }\n  ]\n}");

    const auto scratch = folderInHome ("Untitled");
    juce::String scratchActive;
    EXPECT_EQ (chatsessions::load (scratch, scratchActive, false).size(), 1);
    EXPECT_FALSE (scratchActive.isEmpty());
    EXPECT_TRUE (scratch.findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty()) << "nothing is written";
}

TEST_F (CoreChatSessionsStore, RepairsTheFolderItFinds)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        std::function<void (const juce::File&, const chatsessions::List&, const juce::String&)> check;
    };

    auto write = [] (const juce::File& f, const juce::String& text)
    {
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (text));
    };

    const Case cases[] = {
        { "the older single transcript",
          [&] (const juce::File& b)
          {
              write (b.getChildFile ("chat-log.json"), R"([{"k": "user", "t": "make the kick punchier please now ok"},
{"k": "prose", "t": "sure"}, {"k": "user", "t": "more"}, {"k": "user", "t": "thanks"}])");
          },
          [] (const juce::File& b, const chatsessions::List& list, const juce::String&)
          {
              ASSERT_EQ (list.size(), 1);
              EXPECT_EQ (list[0].count, 3);
              EXPECT_EQ (list[0].title, "make the kick punchier please now");
              EXPECT_FALSE (b.getChildFile ("chat-log.json").exists());
              EXPECT_TRUE (chatsessions::file (b, list[0].id).loadFileAsString().startsWith (R"([{"k": "user", "t": "make the kick)"));
          } },
        { "an index that is not JSON",
          [&] (const juce::File& b)
          {
              write (css::chatsOf (b).getChildFile ("index.json"), "not json");
              write (css::chatsOf (b).getChildFile ("s5.json"), "[]");
              write (css::chatsOf (b).getChildFile ("s9.json"), R"([{"k": "user", "t": "hi"}])");
              css::chatsOf (b).getChildFile ("s5.json").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
          },
          [] (const juce::File& b, const chatsessions::List& list, const juce::String& active)
          {
              EXPECT_EQ (css::chatsOf (b).getChildFile ("index.json.bak").loadFileAsString(), "not json");
              EXPECT_EQ (css::idsOf (list).joinIntoString (","), "s9,s5");
              EXPECT_EQ (active, "s9");
              EXPECT_EQ (list[0].title, "hi");
              const auto index = juce::JSON::parse (css::chatsOf (b).getChildFile ("index.json"));
              EXPECT_EQ (index["active"].toString(), "s9");
              EXPECT_EQ (index["sessions"].size(), 2);
          } },
        { "entries without a transcript or with a bad id",
          [&] (const juce::File& b)
          {
              for (auto* id : { "s34", "S12", "s", "s12a" })
                  write (css::chatsOf (b).getChildFile (juce::String (id) + ".json"), "[]");
              write (css::chatsOf (b).getChildFile ("index.json"), R"({"active": "s34", "sessions": [
                  {"id": "s12"}, {"id": "s34", "title": "kept", "count": 2}, {"id": "S12"}, {"id": "s"}, {"id": "s12a"}]})");
          },
          [] (const juce::File& b, const chatsessions::List& list, const juce::String& active)
          {
              EXPECT_EQ (css::idsOf (list).joinIntoString (","), "s34");
              EXPECT_EQ (active, "s34");
              EXPECT_EQ (list[0].title, "kept");
              const auto index = juce::JSON::parse (css::chatsOf (b).getChildFile ("index.json"));
              ASSERT_EQ (index["sessions"].size(), 1);
              EXPECT_EQ (index["sessions"][0]["id"].toString(), "s34");
          } },
        { "an active id that names no listed session",
          [&] (const juce::File& b)
          {
              write (css::chatsOf (b).getChildFile ("s1.json"), "[]");
              write (css::chatsOf (b).getChildFile ("s2.json"), "[]");
              write (css::chatsOf (b).getChildFile ("index.json"), R"({"active": "s77", "sessions": [{"id": "s2"}, {"id": "s1"}]})");
          },
          [] (const juce::File&, const chatsessions::List& list, const juce::String& active)
          {
              EXPECT_EQ (css::idsOf (list).joinIntoString (","), "s2,s1");
              EXPECT_EQ (active, "s2");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto brain = folderInHome (juce::String (c.name).replaceCharacter (' ', '-'));
        c.make (brain);
        juce::String active;
        const auto list = chatsessions::load (brain, active, true);
        c.check (brain, list, active);
    }
}

TEST_F (CoreChatSessionsStore, ABrokenTranscriptIsKeptAsideAndReadsAsNoEntries)
{
    const auto brain = folderInHome ("Song");
    const auto transcript = chatsessions::file (brain, "s3");
    transcript.getParentDirectory().createDirectory();
    ASSERT_TRUE (transcript.replaceWithText (R"({"x":1})"));

    EXPECT_TRUE (chatsessions::readTranscript (transcript).isVoid());
    EXPECT_EQ (css::chatsOf (brain).getChildFile ("s3.corrupt.json").loadFileAsString(), R"({"x":1})");
    EXPECT_EQ (transcript.loadFileAsString(), R"({"x":1})") << "replaced only at the next save";

    ASSERT_TRUE (transcript.replaceWithText ("  \n"));
    EXPECT_TRUE (chatsessions::readTranscript (transcript).isVoid());
    EXPECT_EQ (css::chatsOf (brain).getChildFile ("s3.corrupt.json").loadFileAsString(), R"({"x":1})") << "a blank file is no damage";
}

TEST_F (CoreChatSessionsStore, PeekWritesNothingAndPersistNewGivesEverySessionItsFile)
{
    const auto brain = folderInHome ("Other");
    EXPECT_TRUE (chatsessions::peek (brain).isEmpty());
    EXPECT_FALSE (css::chatsOf (brain).exists());

    chatsessions::List list;
    list.add ({ "s100", "", 1, 0, 0.0, {}, {} });
    list.add ({ "s200", "talk", 2, 1, 0.25, {}, {} });
    ASSERT_TRUE (chatsessions::persistNew (brain, list, "s200"));
    EXPECT_EQ (chatsessions::file (brain, "s100").loadFileAsString(), "[]");
    const auto index = juce::JSON::parse (css::chatsOf (brain).getChildFile ("index.json"));
    EXPECT_FALSE (index["sessions"][0].hasProperty ("spend_usd")) << "no spending, no member";
    EXPECT_DOUBLE_EQ ((double) index["sessions"][1]["spend_usd"], 0.25);
    EXPECT_EQ (css::idsOf (chatsessions::peek (brain)).joinIntoString (","), "s100,s200");

    // A new id is never one that is listed or has a transcript.
    const auto id = chatsessions::newId (brain, list);
    EXPECT_TRUE (chatsessions::isValidId (id));
    EXPECT_FALSE (chatsessions::file (brain, id).exists());
}

TEST_F (CoreChatSessionsStore, TitlesFromTheFirstMessage)
{
    const auto fifty = juce::String::repeatedString ("a", 50);
    struct Case { juce::String brief, title; };
    const Case cases[] = {
        { "[Context: track Bass] make it warmer now", "make it warmer now" },
        { "one two three four five six seven eight", "one two three four five six" },
        { fifty, fifty.substring (0, 42) + css::ellipsis() },
        { "  \t ", "" },
        { "[Context: no close", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chatsessions::titleFromBrief (c.brief), c.title) << c.brief;
}

TEST_F (CoreChatSessionsStore, SearchGivesASnippetAroundTheFirstMatch)
{
    struct Case { juce::String words, query; bool found; juce::String snippet; };
    juce::String far;
    for (int i = 0; far.length() < 100; ++i)
        far << "w" << i << " ";
    far = far.substring (0, 100) + "zq" + " tail words that go on and on and on for a good while yes";

    const auto cut = far.substring (82, 136);
    const Case cases[] = {
        { "abcd zq and more", "zq", true, "abcd zq and more" },
        { far, "ZQ", true, css::ellipsis() + cut.substring (cut.indexOfChar (' ') + 1).trim() },
        { "abcd zq", "z", false, {} },
        { "abcd zq", "  z  ", false, {} },
        { "abcd", "zq", false, {} },
        // Positions count characters, not bytes: 30 two-byte letters before the match.
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 30) + " Zq tail", "zQ", true, css::ellipsis() + "Zq tail" },
    };

    for (const auto& c : cases)
    {
        chatsessions::SearchHit hit;
        EXPECT_EQ (chatsessions::searchTranscript (c.words, c.query, "s1", hit), c.found) << c.query;

        if (c.found)
        {
            EXPECT_EQ (hit.id, "s1");
            EXPECT_EQ (hit.snippet, c.snippet);
        }
    }

    // The searchable words of a transcript: the listed keys' values in order.
    const auto transcript = home().getChildFile ("t.json");
    ASSERT_TRUE (transcript.replaceWithText (R"([{"k": "user", "t": "hello"}, {"k": "plan", "steps": "a\nb", "cur": 2}])"));
    EXPECT_EQ (chatsessions::transcriptWords (transcript), "hello a\nb 2");
}

TEST_F (CoreChatSessionsStore, MalformedBytesInATranscriptReadAsReplacementCharactersAndNothingIsCut)
{
    const auto brain = folderInHome ("Bytes");
    const auto transcript = chatsessions::file (brain, "s5");
    transcript.getParentDirectory().createDirectory();
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xFFFD);

    struct Case { const char* name; std::string bytes; juce::String text; };
    const Case cases[] = {
        { "stray continuation byte",  "a\xBC" "b",        "a" + fffd + "b" },
        { "lead byte cut short",      "caf\xC3",          "caf" + fffd },
        { "encoded surrogate",        "x\xED\xA0\x80y",   "x" + fffd + fffd + fffd + "y" },
        { "overlong quote",           "say \xC0\xA2 hi",  "say " + fffd + fffd + " hi" },
        { "NUL byte",                 std::string ("n\0m", 3), "n" + fffd + "m" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = R"([{"k": "user", "t": ")" + c.bytes + R"("}, {"k": "user", "t": "the tail words"}])";
        ASSERT_TRUE (transcript.replaceWithData (file.data(), file.size()));

        const auto entries = chatsessions::readTranscript (transcript);
        ASSERT_TRUE (entries.isArray());
        ASSERT_EQ (entries.size(), 2);
        EXPECT_EQ (entries[0]["t"].toString(), c.text);
        EXPECT_EQ (entries[1]["t"].toString(), "the tail words");
        EXPECT_EQ (chatsessions::transcriptWords (transcript), c.text + " the tail words");
        EXPECT_FALSE (css::chatsOf (brain).getChildFile ("s5.corrupt.json").exists()) << "read, not kept aside";
    }
}

TEST_F (CoreChatSessionsStore, ATranscriptPastTheBoundIsKeptAsideUnread)
{
    const auto brain = folderInHome ("Large");
    const auto transcript = chatsessions::file (brain, "s6");
    transcript.getParentDirectory().createDirectory();
    ASSERT_TRUE (transcript.replaceWithText (R"([{"k": "user", "t": "hello"}])"));
    // A sparse file: its size is past the bound without the bytes being written.
    ASSERT_EQ (::truncate (transcript.getFullPathName().toRawUTF8(),
                           (off_t) tracktion::engine::OutsideTextLimits::logFile + 1), 0);

    EXPECT_TRUE (chatsessions::readTranscript (transcript).isVoid());
    const auto aside = css::chatsOf (brain).getChildFile ("s6.corrupt.json");
    EXPECT_EQ (aside.getSize(), tracktion::engine::OutsideTextLimits::logFile + 1) << "kept aside before the next save replaces it";
}
