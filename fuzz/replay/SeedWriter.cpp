// The seed corpora of fuzz/corpus, written once by `quorvel_fuzz_replay --write-seeds <folder>`
// and kept in the tree: small files of every shape the program writes itself, for the fuzzer
// to start from.
#include "SeedWriter.h"

#include "fuzz/entries/FuzzScratch.h"

#include "daw/agent/BrainClient.h"
#include "daw/app/Prefs.h"
#include "daw/app/UiState.h"
#include "daw/content/SamplePacks.h"
#include "daw/session/DawprojectImport.h"
#include "daw/devices/RackPresets.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/window/KeyMappings.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/XmlWriter.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

namespace fuzzseeds
{
namespace
{
    // The write functions below put their seeds down through this. A seed counts in written only
    // when its file was really written, and that count becomes the exit status of --write-seeds: 0
    // seeds means failure.
    struct Writer
    {
        juce::File corpus;
        int written = 0;

        // Gives the path <corpus>/<entry>/<name> and makes the entry's folder on the way, so
        // ("osc", "bundle.osc") lands in osc/bundle.osc without any folder having to exist
        // beforehand.
        juce::File fileFor (const char* entry, const char* name)
        {
            auto f = corpus.getChildFile (entry).getChildFile (name);
            f.getParentDirectory().createDirectory();
            return f;
        }

        // Writes UTF-8 without a byte order mark and turns line endings into a bare LF. Content
        // that depends on CR LF must go through exact() instead, or its line ends are lost.
        void text (const char* entry, const char* name, const juce::String& content)
        {
            if (fileFor (entry, name).replaceWithText (content, false, false, "\n"))
                ++written;
        }

        /** Text written as it stands, its CR LF pairs kept (what HTTP requires). */
        void exact (const char* entry, const char* name, const juce::String& content)
        {
            // The byte count leaves out the string's terminating zero, so none ends up in the
            // seed.
            bytes (entry, name, content.toRawUTF8(), content.getNumBytesAsUTF8());
        }

        void bytes (const char* entry, const char* name, const void* data, size_t size)
        {
            if (fileFor (entry, name).replaceWithData (data, size))
                ++written;
        }

        // A source that does not exist is skipped and not counted. The check comes first, so in
        // that case no folder is made for the entry either.
        void copy (const char* entry, const char* name, const juce::File& from)
        {
            if (from.existsAsFile() && from.copyFileTo (fileFor (entry, name)))
                ++written;
        }
    };

    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        return BrainClient::object (properties);
    }

    // The juce::Array turns into a var on return. An empty list gives an empty JSON array, not
    // null, which the pack manifest's "instruments" relies on.
    juce::var array (std::initializer_list<juce::var> items)
    {
        return juce::Array<juce::var> (items);
    }

    // Makes one edit in memory and draws three kinds of seed from it: its state as XML, the same
    // state in JUCE's binary ValueTree form, and its rack as a preset.
    void writeEdits (Writer& w)
    {
        auto& engine = fuzzscratch::engine();
        const auto file = fuzzscratch::folder().getChildFile ("seeds/session.tracktionedit");
        auto edit = te::createEmptyEdit (engine, file);
        // The rack is added before the state is copied, so the edit seeds contain it, and
        // getRackType (0) further down has a rack to save.
        edit->getRackList().addNewRackType();

        // A ValueTree variable is a reference to shared data, so a deep copy is taken here and
        // another for the named version. With plain assignment the name would also show up in the
        // "empty" binary seed, which is written after it.
        const auto state = edit->state.createCopy();
        w.text ("edit_xml", "empty-edit.xml", te::xml::toString (state));

        // An edit with a name holding characters outside ASCII and a number of each kind.
        auto named = state.createCopy();
        named.setProperty ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x99\xab mix"), nullptr);
        named.setProperty ("qorFuzzNumber", 0.1 + 1e-300, nullptr);
        w.text ("edit_xml", "named-edit.xml", te::xml::toString (named));

        juce::MemoryOutputStream binary;
        state.writeToStream (binary);
        w.bytes ("edit_binary", "empty-edit.bin", binary.getData(), binary.getDataSize());

        juce::MemoryOutputStream namedBinary;
        named.writeToStream (namedBinary);
        w.bytes ("edit_binary", "named-edit.bin", namedBinary.getData(), namedBinary.getDataSize());

        // A rack preset as the rack presets' store writes it.
        if (auto rack = edit->getRackList().getRackType (0); rack != nullptr && dawrack::savePreset (*rack, "Seed Rack"))
            w.copy ("preset", "rack.qrack", dawrack::presetFile ("Seed Rack"));
    }

    // Takes up to three seeds from an archive: the archive itself, the project.xml inside it, and
    // the edit that importing it produces. With no matching files in the folder the loop does
    // nothing.
    void writeDawprojects (Writer& w, const juce::File& fixtures)
    {
        for (const auto& archive : fixtures.findChildFiles (juce::File::findFiles, false, "*.dawproject"))
        {
            const auto name = archive.getFileName();
            w.copy ("dawproject_archive", name.toRawUTF8(), archive);

            juce::ZipFile zip (archive);
            // An archive without a project.xml, or one whose entry cannot be opened, gives no XML
            // seed; the import below is still tried.
            if (auto* entry = zip.getEntry ("project.xml"))
                if (std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (*entry)); in != nullptr)
                    w.text ("dawproject_xml", (archive.getFileNameWithoutExtension() + ".xml").toRawUTF8(), in->readEntireStreamAsString());

            // The edit an import saves: tracks, clips, notes and automation as the program stores them.
            const auto imported = fuzzscratch::folder().getChildFile ("seeds/imported-" + archive.getFileNameWithoutExtension());
            // The import writes into a scratch folder named after the archive, so two archives do
            // not mix. Its session file is copied only when the import reports success.
            if (dawsession::importDawproject (fuzzscratch::engine(), archive, imported, nullptr, nullptr).wasOk())
                w.copy ("edit_xml", ("imported-" + archive.getFileNameWithoutExtension() + ".xml").toRawUTF8(),
                        imported.getChildFile ("session.tracktionedit"));
        }
    }

    void writePresetsAndPacks (Writer& w)
    {
        const auto& factory = vessompresets::factory();

        // Takes the first two factory presets, or fewer when the list is shorter: with one preset
        // the loop runs once and writes just synth-0.vessom.
        for (size_t i = 0; i < std::min<size_t> (2, factory.size()); ++i)
        {
            const auto& record = factory[i];
            juce::Array<juce::var> tags;
            for (const auto& t : vessompresets::tagsOf (record))
                tags.add (t);

            // This object is put together by hand, unlike the rack preset, which comes from the
            // store's own save function. A change to the preset file's keys therefore has to be
            // repeated here.
            const auto preset = object ({ { "quorvel", "vessom-preset" }, { "format", 1 }, { "author", "Seed" },
                                          { "description", juce::String::fromUTF8 (record.description) },
                                          { "tags", tags }, { "patch", vessompresets::factoryPatch (record) } });
            // toRawUTF8 points into the temporary string, which lives until the whole call has
            // finished; keeping the pointer in a variable on a line of its own would leave it
            // dangling.
            w.text ("preset", (juce::String ("synth-") + juce::String ((int) i) + ".vessom").toRawUTF8(),
                    te::json::toString (preset, false, 15) + "\n");
        }

        const auto sound = object ({ { "name", "Kick" }, { "file", "kick.wav" }, { "kind", "drum" }, { "note", 36 } });
        const auto manifest = object ({ { "quorvel", "sample-pack" }, { "name", "Seed Pack" }, { "format", 1 },
                                        { "sounds", array ({ sound }) }, { "instruments", array ({}) } });
        const auto folder = fuzzscratch::folder().getChildFile ("seeds/pack");
        folder.createDirectory();
        if (samplepacks::writeManifest (folder, manifest))
            w.copy ("sample_pack_manifest", "pack.json", folder.getChildFile ("pack.json"));
        // Holds the marker key alone, with no name, format, sounds or instruments, so the fuzzer
        // also starts from a manifest in which the other fields are absent.
        w.text ("sample_pack_manifest", "empty-pack.json", te::json::toString (object ({ { "quorvel", "sample-pack" } })));
    }

    // Preferences, interface state and key mappings are saved by the program's own functions into
    // a scratch folder and copied from there, so these seeds follow the real file formats. The
    // chat files are built by hand at the end.
    void writeSettings (Writer& w)
    {
        const auto folder = fuzzscratch::folder().getChildFile ("seeds/settings");
        folder.createDirectory();

        dawprefs::Prefs prefs;
        // The untouched defaults have to be saved before the fields below are changed, because
        // both seeds come from the same object.
        dawprefs::save (folder.getChildFile ("prefs.json"), prefs);
        w.copy ("prefs", "default-prefs.json", folder.getChildFile ("prefs.json"));
        prefs.audioThreads = 4;
        prefs.midiInputsOff.add (juce::String::fromUTF8 ("Keys \xc3\xa9"));
        prefs.exportFormat = "flac";
        dawprefs::save (folder.getChildFile ("prefs2.json"), prefs);
        w.copy ("prefs", "changed-prefs.json", folder.getChildFile ("prefs2.json"));

        dawui::UiState ui;
        ui.x = 10; ui.y = 20; ui.w = 1600; ui.h = 900;
        ui.engineerW = 420;
        ui.mixerHistByProject["/home/me/Music/Quorvel/Song"] = "t1,t2";
        ui.panelsByProject["/home/me/Music/Quorvel/Song"].mixer = false;
        dawui::save (folder.getChildFile ("ui-state.json"), ui);
        w.copy ("ui_state", "ui-state.json", folder.getChildFile ("ui-state.json"));
        // The recent list goes into the ui_state corpus too, since fuzz_ui_state gives its bytes
        // to both readers.
        dawui::saveRecentProjects (folder.getChildFile ("recent.json"), { "/home/me/Music/Quorvel/Song", "/tmp/Other" });
        w.copy ("ui_state", "recent-projects.json", folder.getChildFile ("recent.json"));

        auto& commands = fuzzscratch::catalogueCommands();
        auto* mappings = commands.getKeyMappings();
        mappings->resetToDefaultMappings();
        // Index 1 exists only with two or more commands. With fewer, the key mappings are still
        // saved, but as plain defaults.
        if (commands.getNumCommands() > 1)
        {
            const auto id = commands.getCommandForIndex (1)->commandID;
            // Clearing first takes away the command's default keys, so the saved mappings differ
            // from the defaults by a removal as well as by the new shortcut.
            mappings->clearAllKeyPresses (id);
            mappings->addKeyPress (id, juce::KeyPress ('k', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
        }
        if (dawui::saveKeyMappings (folder.getChildFile ("keys.xml"), commands))
            w.copy ("keymap", "key-mappings.xml", folder.getChildFile ("keys.xml"));
        // The command manager is shared, so the changed shortcut is taken out again for whatever
        // uses the mappings next.
        mappings->resetToDefaultMappings();

        // One entry for each of four "k" values, user, status, tool and prose, as their fields
        // differ: the tool entry has no "t" but a verb, a target and values before and after.
        const auto transcript = array ({ object ({ { "k", "user" }, { "t", "Make the drums punchier" } }),
                                         object ({ { "k", "status" }, { "t", "Thinking" } }),
                                         object ({ { "k", "tool" }, { "verb", "set" }, { "target", "Drums" }, { "was", "0 dB" },
                                                   { "now", "+2 dB" }, { "key", "track.set_gain" }, { "failed", false } }),
                                         object ({ { "k", "prose" }, { "t", juce::String::fromUTF8 ("Done \xe2\x80\x94 +2 dB.") } }) });
        w.text ("chat_session", "transcript.json", te::json::toString (transcript, false, 15));
        // The "active" id repeats the id of the one session listed, so it refers to an entry that
        // exists. The cast selects var's 64-bit integer, as 1700000000000 is far above 2147483647,
        // the largest int.
        const auto index = object ({ { "active", "s1700000000000" },
                                     { "sessions", array ({ object ({ { "id", "s1700000000000" }, { "title", "Drums" },
                                                                      { "updated", (juce::int64) 1700000000000 }, { "count", 1 },
                                                                      { "spend_usd", 0.25 } }) }) } });
        w.text ("chat_session", "index.json", te::json::toString (index, false, 15));
    }

    // The ids, code and tokens in the HTTP and form seeds must match what resetTokenStore in
    // RemoteEntries.cpp puts in the store. If one side changes alone, the seeds are turned away
    // early and no longer lead the fuzzer into the deeper token paths.
    void writeMessages (Writer& w)
    {
        w.text ("brain_line", "reply.txt", BrainClient::toLine (object ({ { "id", 1 }, { "result", object ({ { "ok", true } }) } })));
        // Four messages in one file. The daw_abandon carries the same number, 7, as the
        // daw_request before it, so it refers to a request the reader has already met.
        w.text ("brain_line", "event-and-request.txt",
                BrainClient::toLine (object ({ { "event", "turn_started" }, { "run", 3 } }))
                + BrainClient::toLine (object ({ { "daw_request", 7 }, { "command", "transport.play_pause" }, { "args", object ({}) }, { "turn", 3 } }))
                + BrainClient::toLine (object ({ { "daw_abandon", 7 } }))
                + BrainClient::toLine (object ({ { "id", 1 }, { "error", "busy" }, { "retryable", true } })));

        const auto initialize = te::json::toString (object ({ { "jsonrpc", "2.0" }, { "id", 1 }, { "method", "initialize" },
                                                              { "params", object ({ { "protocolVersion", "2025-06-18" },
                                                                                    { "capabilities", object ({}) },
                                                                                    { "clientInfo", object ({ { "name", "seed" }, { "version", "1" } }) } }) } }), true);
        const auto list = te::json::toString (object ({ { "jsonrpc", "2.0" }, { "id", 2 }, { "method", "tools/list" } }), true);
        // This id is a string while the two requests above use numbers; JSON-RPC allows both, so
        // both kinds are in the corpus.
        const auto call = te::json::toString (object ({ { "jsonrpc", "2.0" }, { "id", "c3" }, { "method", "tools/call" },
                                                        { "params", object ({ { "name", "daw_command" },
                                                                              { "arguments", object ({ { "command", "transport.play_pause" } }) } }) } }), true);
        // A notification has no id of its own. Its requestId "c3" names the tools/call request,
        // which comes before it in the batch below.
        const auto cancel = te::json::toString (object ({ { "jsonrpc", "2.0" }, { "method", "notifications/cancelled" },
                                                          { "params", object ({ { "requestId", "c3" } }) } }), true);
        w.text ("mcp_jsonrpc", "initialize.json", initialize);
        w.text ("mcp_jsonrpc", "tools-list.json", list);
        w.text ("mcp_jsonrpc", "tools-call.json", call);
        w.text ("mcp_jsonrpc", "batch.json", "[" + list + "," + call + "," + cancel + "]");

        w.exact ("mcp_head", "get-metadata.txt", "GET /.well-known/oauth-authorization-server HTTP/1.1\r\nHost: 127.0.0.1:4711\r\nAccept: */*\r\n\r\n");
        // Content-Length is counted from the body in bytes. The request reader waits for that
        // many, so too large a number would leave the request incomplete and it would not be
        // routed.
        w.exact ("mcp_head", "post-mcp.txt", "POST /mcp HTTP/1.1\r\nHost: localhost:4711\r\nAuthorization: Bearer 0123abcd\r\n"
                                            "Content-Type: application/json\r\nContent-Length: " + juce::String (list.getNumBytesAsUTF8())
                                            + "\r\nMcp-Protocol-Version: 2025-06-18\r\n\r\n" + list);
        // The length here is typed by hand: "grant_type=" is 11 bytes and "client_credentials" 18,
        // together 29. It has to change with the body.
        w.exact ("mcp_head", "token-basic.txt", "POST /oauth/token HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic c2VlZDpzZWNyZXQ=\r\n"
                                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 29\r\n\r\ngrant_type=client_credentials");
        // To match the stored code, the redirect must decode to the address kept with it, and the
        // verifier must be 43 times "v", whose SHA-256 the store holds as the challenge.
        const juce::String exchange ("grant_type=authorization_code&code=abc123&redirect_uri=http%3A%2F%2F127.0.0.1%3A9000%2Fcallback"
                                     "&client_id=seed-client&code_verifier=" + juce::String::repeatedString ("v", 43));
        w.exact ("mcp_head", "token-code.txt", "POST /oauth/token HTTP/1.1\r\nHost: 127.0.0.1:4711\r\n"
                                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                                              + juce::String (exchange.getNumBytesAsUTF8()) + "\r\n\r\n" + exchange);
        w.exact ("mcp_head", "authorize.txt", "GET /oauth/authorize?response_type=code&client_id=seed-client"
                                             "&redirect_uri=http%3A%2F%2F127.0.0.1%3A9000%2Fcallback"
                                             "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
                                             "&state=xyz HTTP/1.1\r\nHost: 127.0.0.1:4711\r\n\r\n");

        // A chunk is its size in hexadecimal, CR LF, the data and CR LF again. Ten bytes give "a",
        // then the ten bytes. The size counts UTF-8 bytes, not characters.
        const auto chunk = [] (const juce::String& s) { return juce::String::toHexString ((int) s.getNumBytesAsUTF8()) + "\r\n" + s + "\r\n"; };
        // The JSON is cut after ten characters, so it is whole only once the two chunks are
        // joined. No request head is written, because fuzz_mcp_chunked puts its own in front of
        // the bytes.
        w.exact ("mcp_chunked", "two-chunks.txt", chunk (list.substring (0, 10)) + chunk (list.substring (10)) + "0\r\n\r\n");
        // Covers two optional parts of chunked coding: an extension after the size (";name=x") and
        // a trailer line between the zero-size chunk and the closing empty line.
        w.exact ("mcp_chunked", "extension-and-trailer.txt", juce::String::toHexString ((int) call.getNumBytesAsUTF8()) + ";name=x\r\n" + call
                                                               + "\r\n0\r\nX-Trailer: 1\r\n\r\n");

        // The body alone, unlike the mcp_head seed of the same name: fuzz_oauth_form adds the
        // request line and a matching Content-Length itself.
        w.text ("oauth_form", "token-code.txt", "grant_type=authorization_code&code=abc123&redirect_uri=http%3A%2F%2F127.0.0.1%3A9000%2Fcallback"
                                                "&client_id=seed-client&code_verifier=" + juce::String::repeatedString ("v", 43));
        // The path and question mark are there for the second pass in fuzz_oauth_form, which
        // parses what follows the first "?" as a query. In form encoding the plus sign in the
        // client name stands for a space.
        w.text ("oauth_form", "authorize-query.txt", "/authorize?response_type=code&client_id=seed-client&redirect_uri=https%3A%2F%2Fclaude.ai%2Fcb"
                                                     "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
                                                     "&state=xyz&client_name=Seed+App");
        w.text ("oauth_form", "refresh.txt", "grant_type=refresh_token&refresh_token=r-0123456789abcdef&client_id=seed-client");
    }

    /** An OSC message as OSC 1.0 lays it out: the address, the type tags, the arguments. */
    juce::MemoryBlock oscMessage (const char* address, const char* tags, std::initializer_list<juce::var> args)
    {
        juce::MemoryOutputStream out;
        const auto padded = [&out] (const juce::String& s)
        {
            out.write (s.toRawUTF8(), s.getNumBytesAsUTF8());
            // Adds one to four zeros, so the string is both terminated and filled to a multiple of
            // four. The 2 bytes of ",s" get two zeros; a 4-byte string gets four, since it still
            // needs its terminator.
            for (auto n = 4 - s.getNumBytesAsUTF8() % 4; n > 0; --n)
                out.writeByte (0);
        };
        padded (address);
        padded (tags);
        // Skips the comma that opens the tag string. The tag then moves on with the arguments, so
        // the caller must give one letter per argument, as in ",i" with { 12 }.
        auto tag = tags + 1;
        for (const auto& a : args)
        {
            switch (*tag++)
            {
                case 'i': out.writeIntBigEndian ((int) a); break;
                case 'f': out.writeFloatBigEndian ((float) (double) a); break;
                // Any letter other than i and f, here "s", is written as text with the same
                // padding as the address.
                default:  padded (a.toString()); break;
            }
        }
        return out.getMemoryBlock();
    }

    void writeOsc (Writer& w)
    {
        const auto put = [&w] (const char* name, const juce::MemoryBlock& b) { w.bytes ("osc", name, b.getData(), b.getSize()); };
        put ("cmd-json.osc", oscMessage ("/cmd/track.set_gain", ",s", { "{\"track\":\"t1\",\"gain_db\":-6}" }));
        put ("track-volume.osc", oscMessage ("/track/1/volume", ",f", { 0.5 }));
        put ("transport-seek.osc", oscMessage ("/transport/seek", ",i", { 12 }));

        juce::MemoryOutputStream bundle;
        // The length is given explicitly so that the zero after "#bundle" is written too: seven
        // letters and the terminator make the eight bytes OSC requires.
        bundle.write ("#bundle\0", 8);
        // The bundle's 64-bit time tag; in OSC the value 1 means "immediately".
        bundle.writeInt64BigEndian (1);
        // Each message is preceded by its size. The play message is 16 bytes of address and 4 of
        // tags, 20 in all; the mute message is 16 + 4 + 4 = 24. With the 16-byte bundle head the
        // file comes to 68 bytes.
        for (const auto& m : { oscMessage ("/transport/play", ",", {}), oscMessage ("/track/0/mute", ",i", { 1 }) })
        {
            bundle.writeIntBigEndian ((int) m.getSize());
            bundle << m;
        }
        put ("bundle.osc", bundle.getMemoryBlock());
    }

    void writeAudio (Writer& w)
    {
        const auto folder = fuzzscratch::folder().getChildFile ("seeds/audio");
        folder.createDirectory();
        juce::AudioBuffer<float> tone (2, 480);
        // At 48000 Hz, 480 samples last 10 ms. The left channel is a sine near 993 Hz and the
        // right one twice that, so the channels differ, and the peak of 0.5 stays clear of
        // clipping.
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.5f * std::sin (0.13f * (float) i * (float) (c + 1)));

        struct Kind { const char* entry; const char* name; std::unique_ptr<juce::AudioFormat> format; int bits; };
        // A plain array builds its elements in place. A std::vector made from a braced list would
        // have to copy them, which the unique_ptr member does not allow.
        Kind kinds[] = {
            { "wav_aiff", "tone-16.wav", std::make_unique<juce::WavAudioFormat>(), 16 },
            { "wav_aiff", "tone-24.wav", std::make_unique<juce::WavAudioFormat>(), 24 },
            { "wav_aiff", "tone-32f.wav", std::make_unique<juce::WavAudioFormat>(), 32 },
            { "wav_aiff", "tone-16.aiff", std::make_unique<juce::AiffAudioFormat>(), 16 },
            { "flac_ogg", "tone-16.flac", std::make_unique<juce::FlacAudioFormat>(), 16 },
            { "flac_ogg", "tone.ogg", std::make_unique<juce::OggVorbisAudioFormat>(), 16 },
        };

        for (auto& kind : kinds)
        {
            const auto file = folder.getChildFile (kind.name);
            // JUCE's file output stream continues at the end of an existing file, so a file left
            // by an earlier run has to go first or the new audio would be appended to it.
            file.deleteFile();
            {
                std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
                juce::StringPairArray metadata;
                if (juce::String (kind.name).endsWith (".wav"))
                    metadata.set (juce::WavAudioFormat::bwavDescription, "seed");
                std::unique_ptr<juce::AudioFormatWriter> writer (kind.format->createWriterFor (out.get(), 48000.0, 2, kind.bits, metadata,
                                                                                              kind.format->getQualityOptions().size() > 1 ? 1 : 0));
                // Without a writer the stream still belongs to out, which closes it here; the
                // format is skipped and nothing is copied to the corpus.
                if (writer == nullptr)
                    continue;
                // The writer that was made now owns the stream and deletes it, so out must let go
                // of it or it would be deleted twice.
                out.release();
                writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
            }
            // Copied only after the inner block has ended: destroying the writer there completes
            // and closes the file, and an earlier copy could miss the final header or the last
            // data.
            w.copy (kind.entry, kind.name, file);
        }
    }

    void writeJson (Writer& w)
    {
        // A nested object with the cases a JSON writer has to handle: null from an empty var, a
        // negative number, a four-byte UTF-8 character, and quotes and a newline that need
        // escaping.
        w.text ("json", "object.json", te::json::toString (object ({ { "a", 1 }, { "b", array ({ 1.5, -2, true, juce::var() }) },
                                                                     { "c", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9 keys") },
                                                                     { "d", object ({ { "e", "\"quoted\"\n" } }) } }), false, 15));
        // Typed as text so that spellings such as -0 and 1E+2 reach the reader unchanged.
        // 123456789012345678 fits a 64-bit integer but is above 2^53 and cannot be held exactly by
        // a double; -1e-308 is below the smallest normal double.
        w.text ("json", "numbers.json", "[0, -0, 1e308, -1e-308, 123456789012345678, 0.1, 1E+2, -12.5e-3]");
        w.text ("json", "escapes.json", "{\"s\": \"\\u00e9\\ud83c\\udfb9\\t\\\\\\/\", \"n\": null}");
    }
}

int writeSeeds (const juce::File& corpus)
{
    Writer w { corpus };
    writeEdits (w);
    // The fixtures are looked for two levels above the corpus: <root>/fuzz/corpus leads to
    // <root>/tests/data/dawproject. For a corpus folder at another depth none may be found, and
    // the seeds made from them are then left out without an error.
    writeDawprojects (w, corpus.getParentDirectory().getParentDirectory().getChildFile ("tests/data/dawproject"));
    writePresetsAndPacks (w);
    writeSettings (w);
    writeMessages (w);
    writeOsc (w);
    writeAudio (w);
    writeJson (w);
    return w.written;
}
}
