/*
 * Keeps the names and functions of the entries in one static table, which all() hands out and
 * find() searches from the top.
 */
#include "fuzz/FuzzEntries.h"

#include <cstring>

namespace fuzzentries
{
const Named* all()
{
    // No count is handed out: the null row alone stops a reader, so it has to stay last.
    static const Named table[] = {
        { "edit_xml", fuzz_edit_xml },
        { "edit_binary", fuzz_edit_binary },
        { "dawproject_archive", fuzz_dawproject_archive },
        { "dawproject_xml", fuzz_dawproject_xml },
        { "preset", fuzz_preset },
        { "sample_pack_manifest", fuzz_sample_pack_manifest },
        { "keymap", fuzz_keymap },
        { "prefs", fuzz_prefs },
        { "ui_state", fuzz_ui_state },
        { "chat_session", fuzz_chat_session },
        { "brain_line", fuzz_brain_line },
        { "mcp_head", fuzz_mcp_head },
        { "mcp_chunked", fuzz_mcp_chunked },
        { "mcp_jsonrpc", fuzz_mcp_jsonrpc },
        { "oauth_form", fuzz_oauth_form },
        { "osc", fuzz_osc },
        { "wav_aiff", fuzz_wav_aiff },
        { "mp3", fuzz_mp3 },
        { "flac_ogg", fuzz_flac_ogg },
        { "json", fuzz_json },
        { nullptr, nullptr },
    };
    return table;
}

Entry find (const char* name)
{
    // Matching is exact: "mp3" is found, while "fuzz_mp3" runs into the null row and gives null.
    for (auto* e = all(); e->name != nullptr; ++e)
        if (std::strcmp (e->name, name) == 0)
            return e->entry;

    return nullptr;
}
}
