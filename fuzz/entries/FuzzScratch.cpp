/*
 * Builds the surroundings the entries run in, each piece made once on first use and held in a
 * function-local static. engine() calls folder() first, and catalogueCommands() calls engine()
 * first, so the environment variables are in place before the engine exists. The scratch folder is
 * removed by an exit handler; the engine and the command manager are never deleted.
 */
#include "FuzzScratch.h"
#include "fuzz/FuzzEntries.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <unistd.h>

namespace fuzzscratch
{
namespace
{
    juce::File makeFolder()
    {
        // A TMPDIR that is unset, empty or relative is passed over for /tmp.
        const char* tmp = std::getenv ("TMPDIR");
        auto pattern = juce::String (tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/quorvel-fuzz-XXXXXX";
        // mkdtemp overwrites the X's in place, so it needs a writable copy with room for the
        // terminating zero.
        juce::HeapBlock<char> path (pattern.getNumBytesAsUTF8() + 1, true);
        pattern.copyToUTF8 (path.get(), pattern.getNumBytesAsUTF8() + 1);

        if (::mkdtemp (path.get()) == nullptr)
        {
            std::perror ("fuzz scratch folder");
            std::abort();
        }

        juce::File made (juce::CharPointer_UTF8 (path.get()));

        for (auto [variable, below] : { std::pair { "HOME", "home" }, { "QUORVEL_PRESETS_DIR", "presets" },
                                        { "QUORVEL_PACKS_DIR", "packs" }, { "QUORVEL_LOG_DIR", "logs" } })
        {
            const auto sub = made.getChildFile (below);
            sub.createDirectory();
            ::setenv (variable, sub.getFullPathName().toRawUTF8(), 1);
        }

        std::atexit ([] { folder().deleteRecursively(); });
        return made;
    }
}

const juce::File& folder()
{
    // Never destroyed: the exit handler that removes the folder runs after static objects go.
    static const auto* made = new juce::File (makeFolder());
    return *made;
}

juce::File write (const juce::String& relativePath, const uint8_t* data, size_t size)
{
    auto file = folder().getChildFile (relativePath);
    file.getParentDirectory().createDirectory();

    // JUCE deletes the target when given zero bytes, so an empty input succeeds but leaves no file
    // at the path.
    if (! file.replaceWithData (data, size))
    {
        std::fprintf (stderr, "fuzz: cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::abort();
    }

    return file;
}

tracktion::engine::Engine& engine()
{
    // Members are constructed in order, so the framework is up before the engine is constructed.
    struct Held
    {
        juce::ScopedJuceInitialiser_GUI framework;
        tracktion::engine::Engine engine { "QuorvelFuzz" };
    };

    // Held for the process's life: an engine taken down while the process ends would race
    // the framework's own singletons.
    static auto* held = (folder(), new Held());
    return held->engine;
}

juce::ApplicationCommandManager& catalogueCommands()
{
    static auto* manager = []
    {
        engine();   // the framework's message manager first
        auto* made = new juce::ApplicationCommandManager();

        for (const auto& row : dawcmd::specs())
        {
            juce::ApplicationCommandInfo info (row.id);
            const auto title = juce::String::fromUTF8 (row.title);
            info.setInfo (title, title, row.category, 0);

            // A key code of 0 means the command has no default key.
            if (row.keyCode != 0)
                info.addDefaultKeypress (row.keyCode, (row.modifiers & 8) != 0 ? juce::ModifierKeys::commandModifier
                                                                               : juce::ModifierKeys::noModifiers);
            made->registerCommand (info);
        }

        return made;
    }();
    return *manager;
}

void settle()
{
    // Asks for an existing message manager without making one, and does nothing on a thread other
    // than the message thread.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        mm->runDispatchLoopUntil (0);
}
}

void fuzz_prepare()
{
    fuzzscratch::engine();
}
