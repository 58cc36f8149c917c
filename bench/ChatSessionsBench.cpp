// The chat's work on the message thread during a turn, each against the 60 Hz frame: the
// forced save of a transcript of 1200 blocks after a 5 MB saved head (the message thread's
// part; the file is written on the chat store's thread, and that the file then holds the
// whole transcript is checked; the save with the wait for the disk is printed beside it), handing the rail the
// sessions of a project with 50 other edits of 10 sessions each, and the session search over
// 200 transcripts of 1 MB (the first query builds the words, a second keystroke reuses them)
// beside containsIgnoreCase over the same words.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace chat_sessions_bench
{
    constexpr double frameMs = 1000.0 / 60.0;
    // These set the expected results as well as the load: every tenth transcript holds the query,
    // so a search must find 200 / 10 = 20, and the rail is given 50 x 10 = 500 sessions of other
    // edits.
    constexpr int transcripts = 200, otherEdits = 50, sessionsPerEdit = 10;

    // Three windows share one temporary home, which is declared first and so outlives them. The
    // save and rail times are measured once in setUp and kept here until the figures are printed.
    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> search, save, rail;
        std::vector<juce::String> words;
        // All lower case, while the transcripts spell it with a capital Q, so only a search that
        // ignores case finds it.
        juce::String query { "zebraquartz" };
        int searchHits = 0, containsHits = 0;
        double saveMs = 0.0, savedOnDiskMs = 0.0, railMs = 0.0, secondKeyMs = 0.0;
    };

    State& state()
    {
        static State s;
        return s;
    }

    // Needs the home to be set already. Each name gets its own project folder, and the session
    // timer is stopped so that its ticks add no work to the measured times.
    std::unique_ptr<DawComponent> openWindow (const juce::String& name)
    {
        auto folder = state().home->home().getChildFile (name);
        folder.createDirectory();
        auto w = std::make_unique<DawComponent> (folder);
        w->stopSessionTimer();
        return w;
    }

    /** One transcript of about 1 MB; every tenth holds the query near its end. */
    juce::String transcriptText (int n)
    {
        juce::MemoryOutputStream out;
        out << "[";
        // The phrase has 43 characters, so 23 repeats make 989, and an entry comes to about 1 KB.
        const auto filler = juce::String::repeatedString ("the low end wants more room under the kick ", 23);

        // The size is tested before each entry, so the text passes 1000000 bytes by less than one
        // entry, after a little under a thousand of them.
        for (int i = 0; out.getDataSize() < 1000000; ++i)
        {
            if (i > 0)
                out << ",\n";
            // The inner toString quotes and escapes the text. Parsing the object and writing it
            // again with `true` puts each entry on a single line.
            out << juce::JSON::toString (juce::JSON::parse ("{\"k\": \"" + juce::String (i % 2 == 0 ? "user" : "prose") + "\", \"t\": "
                                                            + juce::JSON::toString (filler + juce::String (i)) + "}"), true);
        }

        // True for 0, 10, 20 and so on up to 190. The filler never contains the query, and this
        // line follows the whole megabyte, so a search from the start reads nearly all of a
        // transcript before it matches.
        if (n % 10 == 0)
            out << ",\n{\"k\": \"user\", \"t\": \"and the zebraQuartz pad\"}";

        out << "]\n";
        return out.toString();
    }

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();

        // (c) 200 transcripts of the open edit.
        s.search = openWindow ("Search");
        const auto brain = s.search->getBrainFolder();

        for (int i = 0; i < transcripts; ++i)
        {
            chatsessions::Meta meta;
            meta.id = "s" + juce::String (1000 + i);
            meta.title = "talk " + juce::String (i);
            const auto file = chatsessions::file (brain, meta.id);
            if (! file.replaceWithText (transcriptText (i)))
                throw std::runtime_error ("could not write a transcript");
            s.search->chatSessions.add (meta);
            // The words are taken from the file just written and kept in memory, so the plain
            // search runs over the same text and its time includes no reading or parsing.
            s.words.push_back (chatsessions::transcriptWords (file));
        }

        // (a) 1200 blocks after a 5 MB saved head.
        s.save = openWindow ("Save");
        auto& panel = *s.save->engineerPanel;
        const auto entry = juce::JSON::parse ("{\"k\": \"prose\", \"t\": " + juce::JSON::toString (juce::String::repeatedString ("x", 1000)) + "}");
        // Adds 1000-character entries until the head holds 5242880 bytes, roughly five thousand of
        // them. They go straight into the saved head and are not among the 1200 blocks added next.
        while (panel.savedHead.getDataSize() < 5 * 1024 * 1024)
            panel.addToSavedHead (entry);
        for (int i = 0; i < 1200; ++i)
            i % 2 == 0 ? panel.userLine ("make the bass sit under the kick " + juce::String (i))
                       : panel.chatReply ("I lowered the bass by a decibel and cut a little at 200 Hz, " + juce::String (i));
        // The blocks were put into the panel directly, so the window's own flag for a written chat
        // is set by hand before the first save.
        s.save->chatWrittenSinceLoad = true;
        // No block is added between the repeats, so each save is a forced one. This time leaves
        // out the wait for the disk, which the next line includes.
        s.saveMs = benchcmp::medianMs ([&s] { s.save->saveChatHistory (true); }, 5);
        // Ending on finishChatWrites matters beyond the timing: the check below reads the file,
        // which is written on another thread and might not be complete without the wait.
        s.savedOnDiskMs = benchcmp::medianMs ([&s] { s.save->saveChatHistory (true); s.save->finishChatWrites(); }, 3);

        juce::MemoryOutputStream expected;
        panel.writeHistoryJson (expected);
        juce::MemoryBlock written;
        chatsessions::file (s.save->getBrainFolder(), s.save->chatSessionId).loadFileAsData (written);
        // Compares byte for byte with what the panel writes now, so a lost head, a missing block
        // or a changed order all fail. The panel must also no longer count its history as unsaved.
        if (written != expected.getMemoryBlock() || panel.historyDirty)
            throw std::runtime_error ("the saved transcript is not the whole conversation");

        // (b) 50 other edits of 10 sessions each.
        s.rail = openWindow ("Rail");
        for (int e = 0; e < otherEdits; ++e)
        {
            const auto made = s.rail->invokeCommand (dawcmd::idForKey ("edit.new"), juce::JSON::parse ("{\"name\": \"Edit " + juce::String (e) + "\"}"));
            auto item = s.rail->library->getProjectItemForID (tracktion::engine::ProjectItemID (made["id"].toString()));
            if (item == nullptr)
                throw std::runtime_error ("could not make an edit");
            chatsessions::List list;
            const auto other = s.rail->editBrainDir (item);
            for (int i = 0; i < sessionsPerEdit; ++i)
            {
                // Every edit uses the same ids, s5000 to s5009. They do not collide because each
                // edit's sessions are stored under its own folder.
                list.add ({ "s" + juce::String (5000 + i), "mix pass " + juce::String (i), 1000 + i, 3, 0.01 * i, {}, {} });
                // The folder has to exist before the text is written, as replaceWithText does not
                // create it. An empty list is enough here, since these transcripts are not
                // searched.
                chatsessions::file (other, list.getLast().id).getParentDirectory().createDirectory();
                chatsessions::file (other, list.getLast().id).replaceWithText ("[]");
            }
            chatsessions::save (other, list, list[0].id);
        }
        // Timed only once all 50 edits and their lists are on disk, so each repeat meets the same
        // full set.
        s.railMs = benchcmp::medianMs ([&s] { s.rail->pushSessions(); }, 5);
    }

    void firstQuery()
    {
        auto& s = state();
        // Empties the cache so that every repeat builds the words again. Without this only the
        // first repeat would be a first query, and the median would show the cached time.
        s.search->getSession().chatRail().searchCache.clear();
        s.searchHits = s.search->searchSessions (s.query).size();
    }

    void containsPeer()
    {
        auto& s = state();
        // Starts again from zero because the function runs many times. It adds at most one per
        // transcript, so the count is of sessions, like the search's, and not of matches.
        s.containsHits = 0;
        for (const auto& w : s.words)
            s.containsHits += w.containsIgnoreCase (s.query) ? 1 : 0;
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chat_search_200_transcripts_first_query_vs_contains_ignore_case", setUp, firstQuery, containsPeer, 3 };
        c.sameResult = []
        {
            firstQuery();
            containsPeer();
            auto r = benchcmp::SameResult::agree();
            r.figure ("hits", state().searchHits);
            // Equal counts are not enough, since two searches that both found nothing would agree;
            // the number must also be the 20 that transcriptText planted.
            if (state().searchHits != state().containsHits || state().searchHits != transcripts / 10)
                r.differ ("the search and containsIgnoreCase found different sessions");
            return r;
        };
        c.figures = [] (double firstMs, double containsMs)
        {
            auto& s = state();
            // Leaves the cache alone, unlike firstQuery, so these repeats reuse the words the
            // earlier queries built. That is the cost of typing one more letter.
            s.secondKeyMs = benchcmp::medianMs ([&s] { s.searchHits = s.search->searchSessions (s.query).size(); }, 5);
            std::printf ("chat.save_chat_history_1200_blocks_5mb_head_ms %.3f\n", s.saveMs);
            std::printf ("chat.save_chat_history_1200_blocks_5mb_head_frames %.3f\n", s.saveMs / frameMs);
            std::printf ("chat.save_chat_history_waiting_for_the_disk_ms %.3f\n", s.savedOnDiskMs);
            std::printf ("chat.push_sessions_50_edits_ms %.3f\n", s.railMs);
            std::printf ("chat.push_sessions_50_edits_frames %.3f\n", s.railMs / frameMs);
            std::printf ("chat.search_first_query_ms %.3f\n", firstMs);
            std::printf ("chat.search_first_query_frames %.3f\n", firstMs / frameMs);
            std::printf ("chat.search_second_keystroke_ms %.3f\n", s.secondKeyMs);
            std::printf ("chat.search_second_keystroke_frames %.3f\n", s.secondKeyMs / frameMs);
            std::printf ("chat.contains_ignore_case_200mb_ms %.3f\n", containsMs);
            std::printf ("chat.contains_ignore_case_200mb_frames %.3f\n", containsMs / frameMs);
        };
        // The windows close before the home that holds their folders is taken away. Clearing the
        // words releases about 200 MB of text that the static state would otherwise keep until the
        // program ends.
        c.tearDown = []
        {
            auto& s = state();
            s.search.reset();
            s.save.reset();
            s.rail.reset();
            s.words.clear();
            s.home.reset();
        };
        return benchcmp::add (c);
    }();
}
