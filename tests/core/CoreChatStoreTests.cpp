// The chat store on the disk: the saves are written on the store's own thread in the order
// they were made, and whatever reads the store sees them landed; the other edits' session
// lists the rail reads are read again whenever their files change.
#include "daw/agent/ChatSessions.h"

#include <gtest/gtest.h>

TEST (CoreChatStoreWrites, QueuedWritesLandInOrderBeforeTheStoreReadsOrWrites)
{
    juce::TemporaryFile folder;
    const auto brain = folder.getFile();
    ASSERT_TRUE (brain.getChildFile ("chats").createDirectory());
    const auto transcript = chatsessions::file (brain, "s1");
    const auto pieceOf = [] (const juce::String& text) { return std::make_shared<const juce::MemoryBlock> (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    // Many saves in a row: the last one is what the file and the index hold once read.
    chatsessions::List list;
    list.add ({ "s1", "talk", 1, 0, 0.0, {}, {} });

    for (int i = 0; i < 40; ++i)
    {
        chatsessions::writeLater (transcript, { pieceOf ("[{\"k\": \"user\", \"t\": \""), pieceOf (juce::String (i) + "\"}]\n") });
        list.getReference (0).count = i;
        chatsessions::saveLater (brain, list, "s1");
    }

    const auto read = chatsessions::readTranscript (transcript);
    ASSERT_EQ (read.size(), 1);
    EXPECT_EQ (read[0]["t"].toString(), "39");
    juce::String active;
    const auto loaded = chatsessions::load (brain, active, false);
    ASSERT_EQ (loaded.size(), 1);
    EXPECT_EQ (loaded[0].count, 39);

    // A write that cannot land (its folder is a plain file) reports it.
    const auto lost = juce::File (brain.getChildFile ("gone/chats/s2.json"));
    ASSERT_TRUE (brain.getChildFile ("gone").replaceWithText ("a plain file"));
    auto failed = std::make_shared<std::atomic<bool>> (false);
    chatsessions::writeLater (lost, { pieceOf ("[]") }, failed);
    chatsessions::finishWrites();
    EXPECT_TRUE (failed->load());
}

TEST (CoreChatStoreWrites, AnotherEditsListIsReadAgainWhenItsFilesChange)
{
    juce::TemporaryFile folder;
    const auto brain = folder.getFile();
    const auto chats = brain.getChildFile ("chats");
    ASSERT_TRUE (chats.createDirectory());

    for (auto* id : { "s1", "s2" })
        ASSERT_TRUE (chatsessions::file (brain, id).replaceWithText ("[]"));

    chatsessions::List list;
    list.add ({ "s1", "aaaa", 1, 1, 0.0, {}, {} });
    list.add ({ "s2", "bbbb", 2, 1, 0.0, {}, {} });
    ASSERT_TRUE (chatsessions::save (brain, list, "s1"));
    ASSERT_EQ (chatsessions::peek (brain).size(), 2);
    EXPECT_EQ (chatsessions::peek (brain)[0].title, "aaaa") << "the same answer when nothing changed";

    // A rewrite of the same size at once, a transcript removed, one made: each is seen.
    list.getReference (0).title = "cccc";
    ASSERT_TRUE (chatsessions::save (brain, list, "s1"));
    EXPECT_EQ (chatsessions::peek (brain)[0].title, "cccc");

    ASSERT_TRUE (chatsessions::file (brain, "s2").deleteFile());
    const auto afterRemoval = chatsessions::peek (brain);
    ASSERT_EQ (afterRemoval.size(), 1);
    EXPECT_EQ (afterRemoval[0].id, "s1");

    ASSERT_TRUE (chatsessions::file (brain, "s2").replaceWithText ("[]"));
    EXPECT_EQ (chatsessions::peek (brain).size(), 2);

    // A broken index: the sessions come from the transcripts, also after one of them changed.
    ASSERT_TRUE (chats.getChildFile ("index.json").replaceWithText ("not json"));
    ASSERT_TRUE (chatsessions::file (brain, "s2").replaceWithText (R"([{"k": "user", "t": "first words"}])"));
    const auto scanned = chatsessions::peek (brain);
    ASSERT_EQ (scanned.size(), 2);
    ASSERT_TRUE (chatsessions::file (brain, "s2").replaceWithText (R"([{"k": "user", "t": "other words"}, {"k": "user", "t": "x"}])"));
    int count = -1;

    for (const auto& meta : chatsessions::peek (brain))
        if (meta.id == "s2")
            count = meta.count;

    EXPECT_EQ (count, 2);
}

