/*
 * Joins the four area lists of argument texts into one map sorted by key, made on the first call
 * of argSchemas and then only read, which argsForKey searches for one exact key.
 */
#include "daw/commands/catalogue/ArgSchemas.h"
#include "daw/commands/catalogue/ArgTextLists.h"

#include <juce_core/juce_core.h>

namespace arg_schemas_detail
{
    static std::map<std::string, const char*> buildMap()
    {
        std::map<std::string, const char*> map;

        for (auto* list : { &dawcmd::argtexts::sessionAndMidi(), &dawcmd::argtexts::soundAndClips(),
                            &dawcmd::argtexts::mixAndDevices(), &dawcmd::argtexts::racksTracksLauncher() })
        {
            // The map copies the pointer to the text, not its characters, so the texts must
            // outlive it; string literals do.
            for (auto& [key, text] : *list)
            {
                // emplace leaves an entry that is already there alone, so where jassert is
                // compiled out the text from the earlier list is kept. maybe_unused keeps such
                // builds from warning about `added`.
                [[maybe_unused]] const bool added = map.emplace (key, text).second;
                jassert (added); // a key written twice would silently lose one of its texts
            }
        }

        return map;
    }
}

namespace dawcmd
{
const std::map<std::string, const char*>& argSchemas()
{
    static const std::map<std::string, const char*> map = arg_schemas_detail::buildMap();
    return map;
}

const char* argsForKey (const char* key)
{
    // find makes a std::string from key, which must not be done from a null pointer, so null is
    // answered here as a key without a text.
    if (key == nullptr)
        return nullptr;

    auto& map = argSchemas();
    auto it = map.find (key);
    return it != map.end() ? it->second : nullptr;
}
}
