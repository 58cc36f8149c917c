// What arrives at the remote-control doors: the MCP server's connections (the request head,
// a chunked body, a JSON-RPC body, an OAuth form) and the OSC bridge's datagrams.
//
// The MCP entries hand the bytes to the server's own request reader (RequestParse) as the
// accept loop does after each read, and the bodies it makes to the server's JSON-RPC handler
// and form reader. The routing between them (the token check and the OAuth flows) is left
// out: it keeps registered clients in the token store, whose state would carry from one input
// to the next.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/remote/McpServer.h"
#include "daw/remote/OscBridge.h"
#include "engine/io/OutsideText.h"

#include <cstring>
#include <string>

namespace fuzz_remote_detail
{
    /** The request the reader makes of the bytes arriving in `reads` pieces of about equal
        size (whole requests only; a request still waiting for bytes is empty). */
    static mcpbridge::HttpRequest readRequest (const std::string& prefix, const uint8_t* data, size_t size, int reads)
    {
        mcpbridge::detail::RequestParse parse;
        std::string buffer (prefix);
        size_t taken = 0;

        for (int i = 1; i <= reads; ++i)
        {
            const auto upTo = size * (size_t) i / (size_t) reads;
            buffer.append (reinterpret_cast<const char*> (data) + taken, upTo - taken);
            taken = upTo;

            if (parse.update (buffer) != mcpbridge::detail::Progress::needMore)
                break;
        }

        return parse.request.complete ? parse.request : mcpbridge::HttpRequest {};
    }

    static std::string headWithLength (const char* requestLine, const char* contentType, size_t size)
    {
        return std::string (requestLine) + "\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType
               + "\r\nContent-Length: " + std::to_string (size) + "\r\n\r\n";
    }

    static mcpbridge::Handlers toolHandlers()
    {
        mcpbridge::Handlers handlers;
        handlers.instructions = "Fuzzed.";
        handlers.listTools = [] (const mcpbridge::CancelFlag&)
        {
            auto* tool = new juce::DynamicObject();
            tool->setProperty ("name", "daw_command");
            tool->setProperty ("description", "Runs one command.");
            return juce::var (juce::Array<juce::var> { juce::var (tool) });
        };
        handlers.callTool = [] (const juce::String& name, const juce::var& args, const mcpbridge::CancelFlag&)
        {
            auto* text = new juce::DynamicObject();
            text->setProperty ("type", "text");
            text->setProperty ("text", name + " " + juce::JSON::toString (args, true));
            auto* result = new juce::DynamicObject();
            result->setProperty ("content", juce::Array<juce::var> { juce::var (text) });
            return juce::var (result);
        };
        return handlers;
    }
}

void fuzz_mcp_head (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest ({}, data, size, 3);

    if (request.complete)
    {
        mcpbridge::AuthContext auth;
        auth.localPort = 4711;
        mcpbridge::baseFor (request, auth);
    }
}

void fuzz_mcp_chunked (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    fuzz_remote_detail::readRequest ("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                     "Transfer-Encoding: chunked\r\n\r\n",
                                     data, size, 4);
}

void fuzz_mcp_jsonrpc (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest (fuzz_remote_detail::headWithLength ("POST /mcp HTTP/1.1", "application/json", size),
                                                          data, size, 1);

    if (request.complete)
    {
        static const auto handlers = fuzz_remote_detail::toolHandlers();
        mcpbridge::PendingCalls calls;
        bool cancelled = false;
        mcpbridge::handleRpcBody (request.body, handlers, mcpbridge::RpcCaller { &calls, "fuzz" }, cancelled);
    }
}

void fuzz_oauth_form (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto request = fuzz_remote_detail::readRequest (fuzz_remote_detail::headWithLength ("POST /oauth/token HTTP/1.1",
                                                                                              "application/x-www-form-urlencoded", size),
                                                          data, size, 1);

    if (! request.complete)
        return;

    // The token endpoint's form, and the same text as the authorize step's query.
    for (const auto& params : { mcpauth::parseForm (request.body),
                                mcpauth::parseForm (request.body.fromFirstOccurrenceOf ("?", false, false)) })
    {
        const auto redirect = params["redirect_uri"];
        mcpauth::acceptableRedirect (redirect);
        mcpauth::parseUri (redirect);
        mcpauth::oneLineName (params["client_name"], 80);
    }
}

//==============================================================================
// The OSC bridge receives its datagrams through the framework's OSCReceiver, whose decoder
// has no entry of its own; until the bridge decodes datagrams itself, this entry reads the
// datagram's message or bundle here, in OSC 1.0's layout (its strings checked as outside
// text), and hands what it reads to the bridge as the receiver would.
namespace fuzz_osc_detail
{
    struct Reader
    {
        const uint8_t* data;
        size_t size, at = 0;

        bool string (juce::String& out)
        {
            size_t end = at;
            while (end < size && data[end] != 0)
                ++end;
            if (end >= size)
                return false;
            // Through the outside-text check: the framework's receiver makes its strings of
            // the bytes unchecked, and a bridge of its own will not.
            out = tracktion::engine::textFromOutside (data + at, end - at);
            at = (end + 4) & ~(size_t) 3;
            return at <= size;
        }

        bool int32 (juce::int32& out)
        {
            if (size - at < 4)
                return false;
            out = (juce::int32) juce::ByteOrder::bigEndianInt (data + at);
            at += 4;
            return true;
        }

        bool blob (juce::MemoryBlock& out)
        {
            juce::int32 length = 0;
            if (! int32 (length) || length < 0 || (size_t) length > size - at)
                return false;
            out = juce::MemoryBlock (data + at, (size_t) length);
            at = (at + (size_t) length + 3) & ~(size_t) 3;
            return at <= size;
        }
    };

    static bool readMessage (Reader& in, std::unique_ptr<juce::OSCMessage>& out)
    {
        juce::String address, tags;
        if (! in.string (address) || ! in.string (tags) || ! tags.startsWithChar (','))
            return false;

        try
        {
            out = std::make_unique<juce::OSCMessage> (juce::OSCAddressPattern (address));

            for (auto tag : tags.substring (1))
            {
                juce::int32 i = 0;
                juce::String s;
                juce::MemoryBlock b;

                switch (tag)
                {
                    case 'i': if (! in.int32 (i)) return false; out->addInt32 (i); break;
                    case 'f': { if (! in.int32 (i)) return false; float f; std::memcpy (&f, &i, 4); out->addFloat32 (f); break; }
                    case 's': if (! in.string (s)) return false; out->addString (s); break;
                    case 'b': if (! in.blob (b)) return false; out->addBlob (b); break;
                    default: return false;
                }
            }
        }
        catch (const juce::OSCFormatError&)
        {
            return false;
        }

        return true;
    }

    static bool readBundle (Reader& in, juce::OSCBundle& out, int depth)
    {
        juce::String tag;
        juce::int32 high = 0, low = 0;
        if (depth > 16 || ! in.string (tag) || tag != "#bundle" || ! in.int32 (high) || ! in.int32 (low))
            return false;

        while (in.at < in.size)
        {
            juce::int32 length = 0;
            if (! in.int32 (length) || length <= 0 || (size_t) length > in.size - in.at)
                return false;

            Reader element { in.data + in.at, (size_t) length };
            in.at += (size_t) length;

            if (element.data[0] == '#')
            {
                juce::OSCBundle inner;
                if (! readBundle (element, inner, depth + 1))
                    return false;
                out.addElement (juce::OSCBundle::Element (inner));
            }
            else
            {
                std::unique_ptr<juce::OSCMessage> message;
                if (! readMessage (element, message))
                    return false;
                out.addElement (juce::OSCBundle::Element (*message));
            }
        }

        return true;
    }
}

void fuzz_osc (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    static auto* bridge = []
    {
        fuzzscratch::engine();   // the framework's message manager first
        auto* made = new oscbridge::OscBridge ([] (int index) { return index >= 0 && index < 8 ? "track" + juce::String (index + 1) : juce::String(); });
        made->onCommand = [] (const juce::String&, const juce::var&) {};
        return made;
    }();

    fuzz_osc_detail::Reader in { data, size };

    if (size > 0 && data[0] == '#')
    {
        juce::OSCBundle bundle;
        if (fuzz_osc_detail::readBundle (in, bundle, 0))
            bridge->oscBundleReceived (bundle);
    }
    else
    {
        std::unique_ptr<juce::OSCMessage> message;
        if (fuzz_osc_detail::readMessage (in, message))
            bridge->oscMessageReceived (*message);
    }
}
