#pragma once

#include <cstddef>
#include <cstdint>

/** One entry a parser of outside input: each takes bytes as they would arrive from outside
    (a file the user opens, a socket, the brain's pipe, a datagram) and hands them to the
    program's own reading code, the way the program does. The libFuzzer harnesses
    (fuzz/harness, built with QUORVEL_FUZZ) and the replay program the test command runs
    (quorvel_fuzz_replay) call them.

    Every entry is deterministic, keeps nothing from one call to the next but the shared
    engine and the scratch folder (fuzzscratch), writes only below that folder and opens no
    socket. */

/** Makes what the entries share (the scratch folder and the engine with the framework's
    message manager) ahead of the first input; each entry also makes them on first use. */
void fuzz_prepare();

/** An edit file in its XML form as the program opens it: the damage check, the root's
    attributes, then the engine's edit loader. */
void fuzz_edit_xml (const uint8_t* data, size_t size);
/** An edit file in the framework's binary tree form: the damage check (which reads the
    tree and writes it back to compare sizes), the engine's loader, and the XML the next
    save would write. */
void fuzz_edit_binary (const uint8_t* data, size_t size);
/** A .dawproject archive through the importer (nothing unpacked). */
void fuzz_dawproject_archive (const uint8_t* data, size_t size);
/** The project.xml of a .dawproject archive, stored in an archive and read as the importer
    reads it, then built into an edit. */
void fuzz_dawproject_xml (const uint8_t* data, size_t size);
/** A preset file: a rack preset (.qrack) and a synth preset as the preset listing and the
    preset store read them. */
void fuzz_preset (const uint8_t* data, size_t size);
/** A sample pack's "pack.json". */
void fuzz_sample_pack_manifest (const uint8_t* data, size_t size);
/** The user's key-mapping file ("key-mappings.xml"). */
void fuzz_keymap (const uint8_t* data, size_t size);
/** The preferences file ("prefs.json"). */
void fuzz_prefs (const uint8_t* data, size_t size);
/** The interface state ("ui-state.json") and the recent projects ("recent-projects.json"). */
void fuzz_ui_state (const uint8_t* data, size_t size);
/** A chat session's transcript and the sessions' index. */
void fuzz_chat_session (const uint8_t* data, size_t size);
/** Bytes from the brain process's connection, read as lines and handled as replies, events
    and requests. */
void fuzz_brain_line (const uint8_t* data, size_t size);
/** The bytes of an MCP server connection: the request head (and body) as they arrive. */
void fuzz_mcp_head (const uint8_t* data, size_t size);
/** A chunked request body after a fixed head, arriving in pieces. */
void fuzz_mcp_chunked (const uint8_t* data, size_t size);
/** A JSON-RPC body sent to "/mcp". */
void fuzz_mcp_jsonrpc (const uint8_t* data, size_t size);
/** A form body sent to the OAuth endpoints. */
void fuzz_oauth_form (const uint8_t* data, size_t size);
/** An OSC datagram as the OSC bridge receives it. */
void fuzz_osc (const uint8_t* data, size_t size);
/** A WAV or AIFF file through the guarded reader and the engine's format readers. */
void fuzz_wav_aiff (const uint8_t* data, size_t size);
/** An MP3 file through the engine's format readers. */
void fuzz_mp3 (const uint8_t* data, size_t size);
/** A FLAC or Ogg Vorbis file through the engine's format readers. */
void fuzz_flac_ogg (const uint8_t* data, size_t size);
/** Outside JSON through the one way in (safeParseJson and safeParseJsonValue). */
void fuzz_json (const uint8_t* data, size_t size);

namespace fuzzentries
{
    using Entry = void (*) (const uint8_t*, size_t);

    struct Named
    {
        const char* name;
        Entry entry;
    };

    /** Every entry with its name ("edit_xml" for fuzz_edit_xml ...), in a fixed order,
        ending with a null entry. */
    const Named* all();

    /** The entry of that name; null when there is none. */
    Entry find (const char* name);
}
