#pragma once

// What the sample-pack tests share: a disk with no room left for this process, rows added to
// a pack's manifest and files put in a pack, the files of a folder, the keys and texts of
// JSON-like values in order, and the pack commands run in or outside a turn.
#include "daw/content/SamplePacks.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/ReplyChecks.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace packtest
{
    /** While it lives, no file of this process can grow past zero bytes (as on a full disk). */
    struct FullDisk
    {
        FullDisk()
        {
            ::getrlimit (RLIMIT_FSIZE, &saved);
            oldHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit none = saved;
            none.rlim_cur = 0;
            ::setrlimit (RLIMIT_FSIZE, &none);
        }

        ~FullDisk()
        {
            ::setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, oldHandler);
        }

        rlimit saved {};
        void (*oldHandler) (int) = nullptr;
    };

    /** An object's property names in their order. */
    inline juce::StringArray keysOf (const juce::var& object)  { return qtest::replies::keysOf (object); }

    /** Adds rows (JSON arrays) to the pack's manifest "sounds" and "instruments". */
    inline void addManifestRows (const juce::File& pack, const juce::String& sounds, const juce::String& instruments)
    {
        juce::String error;
        auto manifest = samplepacks::readManifest (pack, error);
        ASSERT_TRUE (manifest.isObject()) << error;

        for (auto [list, rows] : { std::pair { "sounds", sounds }, std::pair { "instruments", instruments } })
        {
            const auto parsed = juce::JSON::parse (rows);
            ASSERT_TRUE (parsed.isArray()) << rows;

            for (const auto& row : *parsed.getArray())
                manifest[list].getArray()->add (row);
        }

        ASSERT_TRUE (samplepacks::writeManifest (pack, manifest));
    }

    /** A file of the pack, with its folders, holding the text. */
    inline juce::File putPackFile (const juce::File& pack, const juce::String& path, const juce::String& text)
    {
        auto file = pack.getChildFile (path);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    /** The names of the files directly inside the folder, sorted. */
    inline juce::StringArray fileNames (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());

        names.sort (false);
        return names;
    }

    /** A list's values as texts. */
    inline juce::StringArray textsOf (const juce::var& list)
    {
        juce::StringArray texts;
        if (auto* a = list.getArray())
            for (auto& v : *a)
                texts.add (v.toString());
        return texts;
    }

    /** Runs commands in or outside an agent turn through what `runCommand` reaches (a session
        window or a session), and checks their replies. */
    template <typename Fixture>
    class CommandRuns : public Fixture
    {
    protected:
        virtual juce::var runCommand (const char* key, const juce::var& args) = 0;

        juce::var run (const char* key, const juce::String& args, bool turn)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = runCommand (key, juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        juce::var runOk (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_TRUE ((bool) reply["ok"]) << key << " " << juce::JSON::toString (reply, true);
            return reply;
        }

        juce::String errorOf (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_FALSE ((bool) reply["ok"]) << key << " " << args;
            return reply["error"].toString();
        }
    };
}
