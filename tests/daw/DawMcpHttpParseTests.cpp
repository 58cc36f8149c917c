// The MCP server's reading of raw bytes: hostile request heads, Content-Length values,
// chunked bodies, forms and Basic credentials against the parser functions, each answered
// with its refusal; then the inputs that once crashed the server sent over the wire, with
// the server still serving after each.
#include "tests/support/McpFixture.h"

#include "daw/remote/McpHttp.h"
#include "engine/io/OutsideText.h"

using namespace mcptest;

namespace mcp_http_parse_tests
{
    // Takes ints, since listing a value such as 0xa0 as a char in braces is a narrowing error
    // where char is signed; the cast happens byte by byte instead.
    std::string bytesOf (std::initializer_list<int> values)
    {
        std::string out;
        for (auto v : values)
            out += (char) v;
        return out;
    }

    // One request head and what the parser must make of it. The refusal is compared only for
    // refused rows, and the method for refused and complete rows, so those columns are filler in
    // the needMore rows.
    struct HeadCase
    {
        const char* name;
        std::string bytes;
        mcphttp::Outcome outcome;
        int refusal;                 // when refused
        const char* method;          // as read; "" when the request line was unusable
    };

    // Builds the table of heads. The method column shows how far parsing got: it is empty when the
    // request line failed or the head outgrew the byte limit, and "GET" when the line's method was
    // read before the target or a header was refused.
    std::vector<HeadCase> hostileHeads()
    {
        using O = mcphttp::Outcome;
        // A std::string rather than a literal, so that rows can append to it with + and its size
        // can be subtracted when a head is built to an exact length.
        const std::string ok = "GET /mcp HTTP/1.1\r\n";
        std::string manyLines = ok;
        // One header line more than the limit. The row that uses this expects 431 with the method
        // "GET", so the count of lines is what refuses it, not the size of the head, which would
        // leave the method empty.
        for (int i = 0; i < mcphttp::kMaxHeaderLines + 1; ++i)
            manyLines += "X-" + std::to_string (i) + ": v\r\n";

        // Rows holding a NUL pass an explicit length, or the string would end at the NUL. The
        // limit rows are exact: "X-Long: " is 8 bytes and the closing CR LF CR LF is 4, so
        // subtracting 12 makes a head of exactly kMaxHeadBytes, which is complete, and subtracting
        // 11 makes it one byte longer, which is 431. Recount both if the header name changes.
        return {
            { "the 5-byte head", bytesOf ({ 0xa0, 0x0d, 0x0a, 0x0d, 0x0a }), O::refused, 400, "" },
            { "only the blank line", "\r\n\r\n", O::refused, 400, "" },
            { "blank request line then headers", "\r\nHost: x\r\n\r\n", O::refused, 400, "" },
            { "two words", "GET /mcp\r\nHost: x\r\n\r\n", O::refused, 400, "" },
            { "spaces only", "     \r\n\r\n", O::refused, 400, "" },
            { "method not a token", "G\xc3\xa9T / HTTP/1.1\r\n\r\n", O::refused, 400, "" },
            { "NUL in the request line", std::string ("GET /\0 HTTP/1.1\r\n\r\n", 19), O::refused, 400, "" },
            { "bare LF in the request line", "GET\n/ HTTP/1.1\r\n\r\n", O::refused, 400, "" },
            { "control byte in the target", "GET /\x01 HTTP/1.1\r\n\r\n", O::refused, 400, "GET" },
            { "cut UTF-8 in the target", "GET /\xc3 HTTP/1.1\r\n\r\n", O::refused, 400, "GET" },
            { "overlong slash in the target", "GET /\xc0\xaf HTTP/1.1\r\n\r\n", O::refused, 400, "GET" },
            { "surrogate in the target", "GET /\xed\xa0\x80 HTTP/1.1\r\n\r\n", O::refused, 400, "GET" },
            { "stray continuation in a value", ok + "X-A: a\x80z\r\n\r\n", O::refused, 400, "GET" },
            { "lead byte at a value's end", ok + "X-A: abc\xe2\r\n\r\n", O::refused, 400, "GET" },
            { "overlong in a value", ok + "Authorization: Bearer \xc0\xbc\r\n\r\n", O::refused, 400, "GET" },
            { "past U+10FFFF in a value", ok + "X-A: \xf4\x90\x80\x80\r\n\r\n", O::refused, 400, "GET" },
            { "NUL in a value", ok + std::string ("X-A: a\0b\r\n\r\n", 12), O::refused, 400, "GET" },
            { "bare CR in a value", ok + "X-A: a\rb\r\n\r\n", O::refused, 400, "GET" },
            { "bare LF in a value", ok + "X-A: a\nb\r\n\r\n", O::refused, 400, "GET" },
            { "folded line", ok + "X-A: a\r\n  b\r\n\r\n", O::refused, 400, "GET" },
            { "blank inside a name", ok + "Content Length: 5\r\n\r\n", O::refused, 400, "GET" },
            { "UTF-8 in a name", ok + "N\xc3\xa4me: 5\r\n\r\n", O::refused, 400, "GET" },
            { "blank name", ok + "  : 5\r\n\r\n", O::refused, 400, "GET" },
            { "two lengths that disagree", ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n", O::refused, 400, "GET" },
            { "one header line too many", manyLines + "\r\n", O::refused, 431, "GET" },
            { "a huge header line", ok + "X-Long: " + std::string (20000, 'a') + "\r\n\r\n", O::refused, 431, "" },
            { "a head just past the limit", ok + "X-Long: " + std::string (mcphttp::kMaxHeadBytes - ok.size() - 11, 'a') + "\r\n\r\n",
              O::refused, 431, "" },
            { "nothing", "", O::needMore, 0, "" },
            { "cut in the request line", "GET /m", O::needMore, 0, "" },
            { "cut after a header", ok + "Host: x\r\n", O::needMore, 0, "" },
            { "cut inside the blank line", ok + "Host: x\r\n\r", O::needMore, 0, "" },
            { "a line without a colon is passed over", ok + "junk\r\n\r\n", O::complete, 0, "GET" },
            { "a head at the limit", ok + "X-Long: " + std::string (mcphttp::kMaxHeadBytes - ok.size() - 12, 'a') + "\r\n\r\n",
              O::complete, 0, "GET" },
            { "runs of spaces and a fourth word", "post   /mcp  HTTP/1.1 extra\r\n\r\n", O::complete, 0, "POST" },
        };
    }
}

using namespace mcp_http_parse_tests;

// Runs every row twice: once whole through parseRequestHead, and once through RequestParse as if
// the bytes trickled in from a socket. A verdict must not depend on how the bytes were split up.
TEST (DawMcpHttpParse, HostileHeadsAreRefusedWithTheirStatus)
{
    for (const auto& c : hostileHeads())
    {
        SCOPED_TRACE (c.name);
        mcphttp::RequestHead head;
        // Each case gets a buffer of exactly its own size, so any read past it is an error
        // under the sanitizers (and the replay of the same bytes).
        std::vector<char> exact (c.bytes.begin(), c.bytes.end());
        // For the "nothing" row the vector is empty and data() may be null, so the parser has to
        // answer needMore from a size of 0 alone.
        const auto outcome = mcphttp::parseRequestHead (exact.data(), exact.size(), head);
        EXPECT_EQ (outcome, c.outcome);
        if (c.outcome == mcphttp::Outcome::refused)
            EXPECT_EQ (head.refusal, c.refusal);
        if (c.outcome != mcphttp::Outcome::needMore)
            EXPECT_EQ (head.method, juce::String (c.method));

        // The server's reader answers the same, fed one byte more at a time.
        mcpbridge::detail::RequestParse parse;
        // Holds everything received so far. update() is given the whole buffer from its first byte
        // each time, not just the newest byte, while the parse object keeps its state between
        // calls.
        std::string buffer;
        for (auto b : c.bytes)
        {
            buffer += b;
            // Stops at the first verdict. A prefix refused too early, with another status or
            // before the method was read, therefore shows up as a mismatch below.
            if (parse.update (buffer) != mcpbridge::detail::Progress::needMore)
                break;
        }
        // Complete and needMore rows are checked only through parseRequestHead above; here just
        // the refusals have to agree in status and method.
        if (c.outcome == mcphttp::Outcome::refused)
        {
            EXPECT_EQ (parse.progress, mcpbridge::detail::Progress::failed);
            EXPECT_EQ (parse.request.errorStatus, c.refusal);
            EXPECT_EQ (parse.request.method, juce::String (c.method));
        }
    }
}

// Checks the normalising of a good head: the method goes to upper case, header names are looked up
// in lower case, and spaces and tabs around values are dropped. The target's percent escapes stay
// undecoded.
TEST (DawMcpHttpParse, AWellFormedHeadKeepsItsNamesValuesAndTarget)
{
    const std::string bytes = "post /mcp/x?a=%C3%A9 HTTP/1.1\r\nHost:  127.0.0.1:9 \r\nX-Name: caf\xc3\xa9\r\n"
                              "CONTENT-type:\tapplication/json\t\r\nX-Empty:\r\n\r\nbody";
    mcphttp::RequestHead head;
    ASSERT_EQ (mcphttp::parseRequestHead (bytes.data(), bytes.size(), head), mcphttp::Outcome::complete);
    EXPECT_EQ (head.method, "POST");
    EXPECT_EQ (head.target, "/mcp/x?a=%C3%A9");
    EXPECT_EQ (head.headers["host"], "127.0.0.1:9");
    EXPECT_EQ (head.headers["x-name"], juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_EQ (head.headers["content-type"], "application/json");
    // Asks for the key itself, because reading a missing header also gives an empty string and
    // could not tell "X-Empty:" from no header at all.
    EXPECT_TRUE (head.headers.containsKey ("x-empty"));
    // The four bytes of "body" are left out and the blank line is counted, so headBytes is the
    // offset at which the body starts.
    EXPECT_EQ (head.headBytes, bytes.size() - 4);

    // A UTF-8 target is kept as the text it spells.
    const std::string euro = "GET /\xe2\x82\xac HTTP/1.1\r\n\r\n";
    // The head filled by the first parse is used again, so its old target must be replaced.
    ASSERT_EQ (mcphttp::parseRequestHead (euro.data(), euro.size(), head), mcphttp::Outcome::complete);
    EXPECT_EQ (head.target, juce::String (juce::CharPointer_UTF8 ("/\xe2\x82\xac")));
}

// Sends only a head with a Content-Length, so needMore means the length was accepted and the
// reader is waiting for the body. Digits beyond the route's limit give 413, and so does a negative
// number; what is not a number at all gives 400.
TEST (DawMcpHttpParse, ContentLengthsAreDigitsWithinTheRoutesLimit)
{
    struct Case { const char* target; std::string length; mcpbridge::detail::Progress progress; int status; };
    using P = mcpbridge::detail::Progress;
    // The limit depends on the path: 1048576 bytes for /mcp, with or without a closing slash,
    // 262144 for /oauth/register, and 16384 for the metadata route. 18446744073709551617 is 2^64 +
    // 1, which would wrap to 1 in 64 bits, and 9223372036854775808 is one past the signed maximum;
    // both must be seen as too large. Leading zeros do not count as size, so twenty-two of them
    // before a 5 still mean 5, while a length of 0 completes at once.
    const Case cases[] = {
        { "/mcp", "-1", P::failed, 413 },
        { "/mcp", "-99999999999999999999999", P::failed, 413 },
        { "/mcp", "99999999999999999999999", P::failed, 413 },
        { "/mcp", "18446744073709551617", P::failed, 413 },
        { "/mcp", "9223372036854775808", P::failed, 413 },
        { "/mcp", "1048577", P::failed, 413 },
        { "/mcp", "1048576", P::needMore, 0 },
        { "/mcp/", "1048576", P::needMore, 0 },
        { "/mcp", "-", P::failed, 400 },
        { "/mcp", "+5", P::failed, 400 },
        { "/mcp", "1e3", P::failed, 400 },
        { "/mcp", "0x10", P::failed, 400 },
        { "/mcp", "5, 5", P::failed, 400 },
        { "/mcp", "", P::failed, 400 },
        { "/mcp", "00000000000000000000005", P::needMore, 0 },
        { "/mcp", "0", P::complete, 0 },
        { "/oauth/register", "262145", P::failed, 413 },
        { "/oauth/register", "1048576", P::failed, 413 },
        { "/oauth/register", "262144", P::needMore, 0 },
        { "/oauth/token?x=1", "262145", P::failed, 413 },
        { "/oauth/authorize", "16385", P::failed, 413 },
        { "/.well-known/oauth-authorization-server", "16384", P::needMore, 0 },
        { "/elsewhere", "16385", P::failed, 413 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.target) + " " + c.length);
        mcpbridge::detail::RequestParse parse;
        const auto bytes = std::string ("POST ") + c.target + " HTTP/1.1\r\nContent-Length: " + c.length + "\r\n\r\n";
        EXPECT_EQ (parse.update (bytes), c.progress);
        // The status is 0 in the other rows and is not compared there.
        if (c.progress == P::failed)
            EXPECT_EQ (parse.request.errorStatus, c.status);
    }

    // A whole body is read as checked text: malformed bytes become U+FFFD, nothing more.
    mcpbridge::detail::RequestParse parse;
    // Holds an overlong sequence and a lone 0xff inside otherwise good JSON.
    const std::string body = "{\"a\": \"\xc0\xaf\xff\"}";
    // Content-Length counts the raw bytes as sent. The replacement characters take more bytes than
    // what they replace, so the length has to be applied before the text is converted.
    ASSERT_EQ (parse.update ("POST /mcp HTTP/1.1\r\nContent-Length: " + std::to_string (body.size()) + "\r\n\r\n" + body),
               mcpbridge::detail::Progress::complete);
    const auto text = parse.request.body;
    // The ASCII on both sides must come through untouched; how many replacement characters stand
    // between is left open.
    EXPECT_TRUE (text.startsWith ("{\"a\": \"") && text.endsWith ("\"}")) << text;
    EXPECT_TRUE (text.containsChar (0xfffd));
    EXPECT_TRUE (tracktion::engine::isCleanUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Covers the decoder in one call, then a byte at a time, then its limit on the number of chunks.
// Sizes are hexadecimal, and the body ends at the size line of the zero chunk: two of the complete
// rows have no blank line after it.
TEST (DawMcpHttpParse, ChunkedBodiesAreDecodedOrRefused)
{
    using O = mcphttp::Outcome;
    struct Case { const char* name; std::string bytes; O outcome; int refusal; std::string body; };
    // 100001 in hex is 1048577, one past the body limit, and 80000 + 80001 reaches the same sum
    // over two chunks. Both are refused at the size line, before the data that would exceed the
    // limit arrives. Sixteen f digits would be -1 as a signed 64-bit number, so they must give 413
    // rather than pass as small. Size lines and extensions have a length limit too: 2000 zeros
    // without a line end are refused instead of waited on.
    const Case cases[] = {
        { "two chunks", "5\r\nhello\r\n1;ext=a\r\n!\r\n0\r\n\r\n", O::complete, 0, "hello!" },
        { "blanks around a size", "5 \t\r\nhello\r\n 0\r\n", O::complete, 0, "hello" },
        { "upper-case hex", "A\r\n0123456789\r\n0\r\n", O::complete, 0, "0123456789" },
        { "not hex", "zz\r\n", O::refused, 400, "" },
        { "negative", "-5\r\nhello\r\n", O::refused, 400, "" },
        { "plus sign", "+5\r\nhello\r\n", O::refused, 400, "" },
        { "no size", "\r\nhello\r\n", O::refused, 400, "" },
        { "only an extension", ";x\r\n", O::refused, 400, "" },
        { "sixteen hex digits", "ffffffffffffffff\r\n", O::refused, 413, "" },
        { "fifteen hex digits", "fffffffffffffff\r\n", O::refused, 413, "" },
        { "past the body limit", "100001\r\n", O::refused, 413, "" },
        { "past the limit over two chunks", "80000\r\n" + std::string (0x80000, 'a') + "\r\n80001\r\n", O::refused, 413, "" },
        { "data not closed by CR LF", "5\r\nhelloXX0\r\n\r\n", O::refused, 400, "" },
        { "data closed by LF only", "5\r\nhello\n0\r\n\r\n", O::refused, 400, "" },
        { "NUL in a size line", std::string ("5\0\r\nhello\r\n", 11), O::refused, 400, "" },
        { "a size line too long", std::string (2000, '0'), O::refused, 400, "" },
        { "an extension too long", "5;" + std::string (2000, 'x') + "\r\n", O::refused, 400, "" },
        { "cut in the size", "5", O::needMore, 0, "" },
        { "cut in the data", "5\r\nhel", O::needMore, 0, "" },
        { "cut before the data's CR LF", "5\r\nhello", O::needMore, 0, "" },
        { "cut before the end chunk", "5\r\nhello\r\n", O::needMore, 0, "" },
        { "nothing", "", O::needMore, 0, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<char> exact (c.bytes.begin(), c.bytes.end());
        std::string body;
        // Starts at -1 so that the check below proves the decoder sets it to 0 when it refuses
        // nothing.
        int refusal = -1;
        EXPECT_EQ (mcphttp::decodeChunkedBody (exact.data(), exact.size(), 1048576, 16384, body, refusal), c.outcome);
        EXPECT_EQ (refusal, c.outcome == O::refused ? c.refusal : 0);
        // The expected body is empty in every row that is not complete, even where "hello" had
        // arrived whole, so a caller does not get a partial body.
        EXPECT_EQ (body, c.body);
    }

    // Fed a byte at a time, the decoder comes to the same end.
    const std::string two = "5\r\nhello\r\n1;ext=a\r\n!\r\n0\r\n\r\n";
    mcphttp::ChunkedDecoder decoder (1048576, 16384);
    auto outcome = O::needMore;
    // Each call passes the data from its start with a longer length; the decoder must pick up
    // where it left off without adding "hello" twice.
    for (size_t n = 1; n <= two.size() && outcome == O::needMore; ++n)
        outcome = decoder.feed (two.data(), n);
    EXPECT_EQ (outcome, O::complete);
    EXPECT_EQ (decoder.body(), "hello!");

    // The chunk count is limited too.
    std::string many;
    for (int i = 0; i < 5; ++i)
        many += "1\r\nx\r\n";
    std::string body;
    int refusal = 0;
    // Five chunks of one byte against a limit of four. Five bytes are far below the body limit, so
    // only the count can bring the 413.
    EXPECT_EQ (mcphttp::decodeChunkedBody (many.data(), many.size(), 1048576, 4, body, refusal), O::refused);
    EXPECT_EQ (refusal, 413);
}

// A broken escape is kept as written, but a form that decodes to NUL or to malformed UTF-8 is
// refused as a whole.
TEST (DawMcpHttpParse, FormsKeepBrokenEscapesAndRefuseWhatIsNotText)
{
    struct Case { std::string form; bool read; std::vector<std::pair<const char*, juce::String>> pairs; };
    const juce::String eAcute (juce::CharPointer_UTF8 ("\xc3\xa9"));
    std::string tooMany;
    // The <= makes kMaxFormPairs + 1 pairs, one too many. The & after the last pair adds none, as
    // the "&&&" row shows.
    for (int i = 0; i <= mcphttp::kMaxFormPairs; ++i)
        tooMany += "k" + std::to_string (i) + "=v&";

    // In "a=%%41" the first % has no two hex digits after it and stays, then %41 becomes A, giving
    // "%A". In "=x&&b&c=" the pair without a name is dropped, and b without an equals sign gets an
    // empty value. A repeated name keeps its first value, so "a=1&a=2&A=3" reads as the single
    // pair a = 1.
    const Case cases[] = {
        { "a=%zz", true, { { "a", "%zz" } } },
        { "a=%", true, { { "a", "%" } } },
        { "a=%4", true, { { "a", "%4" } } },
        { "a=x%", true, { { "a", "x%" } } },
        { "a=%%41", true, { { "a", "%A" } } },
        { "a=%C3%A9", true, { { "a", eAcute } } },
        { "a=b=c", true, { { "a", "b=c" } } },
        { "=x&&b&c=", true, { { "b", "" }, { "c", "" } } },
        { "a=1&a=2&A=3", true, { { "a", "1" } } },
        { "a=%C3", false, {} },
        { "a=%C0%AF", false, {} },
        { "a=%ED%A0%80", false, {} },
        { "a=%00", false, {} },
        { "%ff=1", false, {} },
        { "a=\xff", false, {} },
        { "a=\xc3", false, {} },
        { std::string ("a=\0", 3), false, {} },
        { tooMany, false, {} },
        { "", true, {} },
        { "&&&", true, {} },
    };

    for (const auto& c : cases)
    {
        // Cut to 40 characters, or the row with too many pairs would fill the failure message.
        SCOPED_TRACE (c.form.substr (0, 40));
        std::vector<char> exact (c.form.begin(), c.form.end());
        // True makes names compare without regard to case, which is why A counts as a repeat of a.
        juce::StringPairArray out (true);
        EXPECT_EQ (mcphttp::parseForm (exact.data(), exact.size(), out), c.read);
        // Refused rows list no pairs, so the output must also be empty after a refusal, even when
        // good pairs came before the limit was passed.
        EXPECT_EQ (out.size(), (int) c.pairs.size());
        for (auto& [name, value] : c.pairs)
        {
            // Needed beside the value check, because a missing name also reads as an empty string
            // and b and c expect one.
            EXPECT_TRUE (out.containsKey (name)) << name;
            EXPECT_EQ (out[name], value) << name;
        }
    }
}

// The value is base64 decoded, split at the first colon, and each half is then form decoded. The
// order matters: "qs%41+x" becomes "qsA x" only after the split, and the secret "with:colons"
// keeps its own colon.
TEST (DawMcpHttpParse, BasicCredentialsAreStrictBase64OfTwoTexts)
{
    auto b64 = [] (const std::string& bytes) { return juce::Base64::toBase64 (bytes.data(), bytes.size()).toStdString(); };
    struct Case { std::string value; bool read; const char* id; const char* secret; };
    // Padding may be left out entirely, so "YTpiYw" reads as a:bc, but when present it must be
    // right: "YTpiYw=" has one sign where two belong and is refused. A lone "A" carries six bits,
    // too few for a byte. "%ff:x" is good base64 whose id fails only at the later step, where the
    // escape gives a byte that is not UTF-8.
    const Case cases[] = {
        { b64 ("a:b"), true, "a", "b" },
        { b64 ("qc_1:qs%41+x"), true, "qc_1", "qsA x" },
        { b64 (":"), true, "", "" },
        { b64 ("id:with:colons"), true, "id", "with:colons" },
        { "YTpi", true, "a", "b" },
        { "YTpiYw", true, "a", "bc" },
        { "YTpiYw=", false, "", "" },
        { b64 ("no colon"), false, "", "" },
        { b64 ("\xff:x"), false, "", "" },
        { b64 ("a:\xc0\xaf"), false, "", "" },
        { b64 ("%ff:x"), false, "", "" },
        { b64 (std::string ("a\0:b", 4)), false, "", "" },
        { "/w", false, "", "" },            // one byte, 0xFF: no colon, not text
        { "=", false, "", "" },
        { "====", false, "", "" },
        { "A", false, "", "" },
        { "A===", false, "", "" },
        { "YT=pi", false, "", "" },
        { "YTpi\n", false, "", "" },
        { "YT pi", false, "", "" },
        { "\xc3\xa9", false, "", "" },
        { "", false, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        std::vector<char> exact (c.value.begin(), c.value.end());
        // Starting from "unset" shows that a refusal clears both outputs, since those rows expect
        // empty strings.
        juce::String id = "unset", secret = "unset";
        EXPECT_EQ (mcphttp::parseBasicCredentials (exact.data(), exact.size(), id, secret), c.read);
        EXPECT_EQ (id, juce::String (c.id));
        EXPECT_EQ (secret, juce::String (c.secret));
    }
}

//==============================================================================
namespace mcp_http_parse_tests
{
    using DawMcpHttpWire = McpServerTest;
}

// Sends each input over its own connection to the running server, then makes a signed-in call to
// show that the server and the session outlived it.
TEST_F (DawMcpHttpWire, InputsThatOnceCrashedTheServerAreRefusedAndItKeepsServing)
{
    // Signed in once for the whole test, so a bad request that disturbed the stored tokens would
    // fail the ping after it.
    auto tokens = signIn();
    const std::string ping = R"({"jsonrpc": "2.0", "id": 1, "method": "ping"})";
    const std::string pong = R"({"jsonrpc": "2.0", "id": 1, "result": {}})";

    struct Case { const char* name; std::string bytes; int status; };   // 0: closed without an answer
    // The 5-byte head is a 400 to the parser, but on the wire it gets no answer, only a closed
    // connection. 1048576 bytes would be allowed on /mcp and is too much for register, and the
    // chunk size 40001 in hex is 262145, one past register's limit. The malformed bearer value
    // gives 400 rather than 401, because the head is refused before any token is looked up.
    const Case cases[] = {
        { "the 5-byte head", bytesOf ({ 0xa0, 0x0d, 0x0a, 0x0d, 0x0a }), 0 },
        { "a Basic value of one byte 0xFF", "POST /oauth/token HTTP/1.1\r\nAuthorization: Basic /w\r\n\r\n", 401 },
        { "a Basic value that is not base64", "POST /oauth/token HTTP/1.1\r\nAuthorization: Basic ====\r\n\r\n", 401 },
        { "a Basic id that is not text", request ("POST", "/oauth/token", "grant_type=refresh_token",
                                                 "Authorization: Basic " + juce::Base64::toBase64 ("%C0%AF:x").toStdString() + "\r\n", host()), 401 },
        { "a form that is not text", request ("POST", "/oauth/token", "grant_type=%ff&client_id=%C3", {}, host()), 400 },
        { "a query that is not text", request ("GET", "/oauth/authorize?client_id=%C0%AF", {}, {}, host()), 400 },
        { "a value that is not text", request ("POST", "/mcp", ping, "Authorization: Bearer \xc0\xbc\r\n", host()), 400 },
        { "a target that is not text", "GET /\xed\xa0\x80 HTTP/1.1\r\nHost: " + host() + "\r\n\r\n", 400 },
        // (The refusal comes with the head: only the start of the body is sent, so that the
        // server's answer is not lost to a reset for bytes it never read.)
        { "1 MB of JSON to register", "POST /oauth/register HTTP/1.1\r\nHost: " + host()
                                          + "\r\nContent-Type: application/json\r\nContent-Length: 1048576\r\n\r\n" + std::string (65536, '['), 413 },
        { "a chunked register past its limit", "POST /oauth/register HTTP/1.1\r\nHost: " + host()
                                                   + "\r\nTransfer-Encoding: chunked\r\n\r\n40001\r\n" + std::string (1000, '['), 413 },
        { "a bad chunk size", "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\n" + bearer (tokens)
                                  + "Transfer-Encoding: chunked\r\n\r\n5x\r\nhello\r\n0\r\n\r\n", 400 },
        { "a negative length", "POST /mcp HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: -99999999999999999999\r\n\r\n", 413 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RawClient client (port);
        ASSERT_TRUE (client.connected);
        client.send (c.bytes);
        const auto raw = client.readAll();
        // Every one of these requests must end with the server closing the connection, answered or
        // not.
        EXPECT_TRUE (client.closedByPeer);
        // Compared with the empty string because there is no status line to parse.
        if (c.status == 0)
            EXPECT_EQ (raw, "");
        else
            EXPECT_EQ (parse (raw).status, c.status) << raw.substr (0, 300);

        // Still serving, and a signed-in call is answered as ever.
        const auto r = rpc (tokens, ping);
        EXPECT_EQ (r.status, 200);
        EXPECT_EQ (r.body, pong);
    }

    // The token endpoint's refusals say why.
    const auto basic = exchange ("POST /oauth/token HTTP/1.1\r\nHost: " + host() + "\r\nAuthorization: Basic /w\r\nContent-Length: 0\r\n\r\n");
    // Broken credentials count as a failed client login, while the malformed form below is a bad
    // request; the JSON error code keeps the two apart.
    EXPECT_EQ (basic.json()["error"].toString(), "invalid_client");
    const auto form = post ("/oauth/token", "grant_type=%ff");
    EXPECT_EQ (form.json()["error"].toString(), "invalid_request");
}
