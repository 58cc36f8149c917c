#pragma once

#include <map>
#include <string>

/** The argument texts the assistant's model reads in the JSON catalogue: per command key,
    a short UTF-8 text naming the arguments and how the command behaves. */
namespace dawcmd
{
    /** Key to text, built once on first use from the area lists; any thread may read it. */
    const std::map<std::string, const char*>& argSchemas();

    /** The text stored under exactly this key, or nullptr when the key has none. */
    const char* argsForKey (const char* key);
}
