#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

/** The MCP server's HTTP/1.1 reading, on raw bytes: the request head, a chunked body,
    an urlencoded form and a Basic credential. Each function walks the bytes it is given
    with the length checked before every access and makes juce::String only of bytes that
    passed the outside-text check, so any input, however cut short or malformed, is answered
    with a refusal and never read past its end. None needs a running server. */
namespace mcphttp
{
    /** The longest request head (request line and header lines with the blank line). */
    constexpr size_t kMaxHeadBytes = 16384;
    /** The most header lines one head may have. */
    constexpr int kMaxHeaderLines = 100;
    /** The longest chunk size line of a chunked body (size and extensions). */
    constexpr size_t kMaxChunkLine = 1024;
    /** The most pairs one form may have. */
    constexpr int kMaxFormPairs = 256;

    enum class Outcome { needMore, complete, refused };

    struct RequestHead
    {
        juce::String method;                      // upper-cased; empty when no request line was read
        juce::String target;
        juce::StringPairArray headers { true };   // names lower-cased, values trimmed
        /** Where the body starts: the bytes of the head with its blank line. */
        size_t headBytes = 0;
        /** The status a refused head is answered with (400, 431 ...). */
        int refusal = 400;
    };

    /** Reads a request head from the first `size` bytes a connection sent. `needMore` while
        the head's end has not arrived (and the bytes are within kMaxHeadBytes); `refused`
        with the status in head.refusal, and head.method left empty when the request line
        itself was unusable (such a connection is closed without an answer). */
    Outcome parseRequestHead (const char* data, size_t size, RequestHead& head);

    /** What a Content-Length value says: a length, or a refusal. */
    struct BodyLength
    {
        bool present = false;
        int64_t bytes = 0;
        int refusal = 0;       // 0: the length stands; 413 past the limit or negative; 400 malformed
    };

    /** Reads the head's body length against the largest body the target takes: a chunked
        transfer encoding (no length, present = false), a Content-Length of digits within
        `maxBody`, or a refusal (negative or past `maxBody` 413, anything else 400). */
    BodyLength bodyLengthOf (const RequestHead& head, int64_t maxBody);

    /** Whether the head says its body is chunked. */
    bool isChunked (const RequestHead& head);

    /** Decodes a chunked body as its bytes arrive. `feed` is called with all the body bytes
        so far (they only grow); each chunk is walked once, so the work is linear in the
        bytes. The body ends at the zero-size chunk (trailers are not waited for). */
    class ChunkedDecoder
    {
    public:
        ChunkedDecoder (int64_t maxBodyBytes, int maxChunkCount)
            : maxBody (maxBodyBytes), maxChunks (maxChunkCount) {}

        Outcome feed (const char* data, size_t size);

        /** 400 for a malformed size line or a chunk not closed by CR LF; 413 past the
            body or chunk limit. */
        int refusal() const noexcept           { return status; }
        /** The body's bytes once complete. */
        std::string& body() noexcept           { return decoded; }

    private:
        int64_t maxBody;
        int maxChunks;
        size_t at = 0;
        int chunks = 0;
        int status = 400;
        Outcome outcome = Outcome::needMore;
        std::string decoded;
    };

    /** A whole chunked body at once (for a caller that holds all of it). */
    Outcome decodeChunkedBody (const char* data, size_t size, int64_t maxBody, int maxChunks,
                               std::string& body, int& refusal);

    /** An application/x-www-form-urlencoded text (a body or a query): pairs split at '&',
        names and values percent-decoded with '+' read as a space (a malformed escape stays
        as it is), empty names and repeated names after the first skipped. False (and `out`
        left empty) when a decoded name or value is not clean text (malformed UTF-8, a NUL)
        or the form has more than kMaxFormPairs pairs. */
    bool parseForm (const char* data, size_t size, juce::StringPairArray& out);

    /** The bytes of a percent-encoded text, '+' read as a space; a malformed escape stays. */
    std::string percentDecodeBytes (const char* data, size_t size);

    /** The client id and secret of an "Authorization: Basic" value (the part after the
        scheme): standard base64 of "id:secret", each side percent-decoded. False when the
        base64 is malformed, holds no ':', or either side is not clean text. */
    bool parseBasicCredentials (const char* data, size_t size, juce::String& id, juce::String& secret);

    /** Standard base64 (padding optional, no other characters) into bytes; false when
        malformed. */
    bool decodeBase64 (const char* data, size_t size, std::string& bytes);
}
