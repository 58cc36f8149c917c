/*
 * Exchanges newline-delimited JSON with a brain process over a loopback socket. A request goes out
 * as one whole line, then the waiting thread takes lines from the read buffer until the reply with
 * its id arrives, serving the brain's commands, abandon notices and events on the way. Writers on
 * different threads meet at one lock, and the unsent end of a state push has to leave before a new
 * line may start. A socket failure sets closed, which ends the waits until connectOnly resets it.
 * connectOnly does not set connected, so the owner must do so before notify, cancelRun or
 * checkStillOpen have an effect.
 */
#include "BrainClient.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/io/SafeParse.h"
#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brainclient_detail
{
    // Waits for one kind of readiness within a total limit, even when signals interrupt the poll.
    static int pollFor (int fd, short events, int limitMs)
    {
        if (fd < 0)
            return -1;

        const auto start = juce::Time::getMillisecondCounter();
        for (;;)
        {
            // Recomputed on each pass so that interruptions do not stretch the wait, and clamped
            // at 0 because poll takes a negative timeout as "wait forever".
            const int left = juce::jmax (0, limitMs - (int) (juce::Time::getMillisecondCounter() - start));
            pollfd p { fd, events, 0 };
            const int r = ::poll (&p, 1, left);

            if (r < 0)
            {
                if (errno == EINTR && left > 0)
                    continue;
                return -1;
            }
            if (r == 0)
                return 0;
            // Tested before the wanted event: a socket that is both writable and in error counts
            // as failed.
            if ((p.revents & (POLLERR | POLLNVAL)) != 0)
                return -1;
            if ((p.revents & events) != 0)
                return 1;
            // Hang-up without the wanted event.
            return -1;
        }
    }

    int pollWritable (int fd, int limitMs)  { return pollFor (fd, POLLOUT, limitMs); }

    int pollReadable (int fd, int limitMs)
    {
        // A hang-up counts as readable: the read that follows sees the end of the stream.
        if (fd < 0)
            return -1;
        pollfd p { fd, POLLIN, 0 };
        int r;
        do { r = ::poll (&p, 1, juce::jmax (0, limitMs)); } while (r < 0 && errno == EINTR);
        if (r < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0)
            return -1;
        // With the error bits ruled out, a positive count means data or a hang-up, and both report
        // 1.
        return r == 0 ? 0 : 1;
    }

    static void say (const juce::String& text)
    {
        std::fprintf (stderr, "%s\n", text.toRawUTF8());
        std::fflush (stderr);
    }

    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // gives 16.
    static juce::uint32 elapsedSince (juce::uint32 start)
    {
        return juce::Time::getMillisecondCounter() - start;
    }
}

//==============================================================================
BrainClient::~BrainClient()
{
    lifeToken.reset();   // late command replies write nothing from here on
    stop();
}

int BrainClient::getDescriptor() const noexcept
{
    return socket.getRawSocketHandle();
}

// The newline is the message delimiter. writeLine accepts one only as the last byte of the line.
juce::String BrainClient::toLine (const juce::var& message)
{
    // JSON escapes control characters inside strings, so the text holds no raw newline.
    return tracktion::engine::json::toString (message, true, 15) + "\n";
}

juce::var BrainClient::object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var returned below takes a counted reference to this object, so it is not deleted by
    // hand.
    auto* o = new juce::DynamicObject();

    for (auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}

// Drops what belongs to the previous connection. Leftover bytes would otherwise be joined to the
// first line of the new stream, and a closed flag still set would end the first wait at once.
// nextId is kept, so request ids stay distinct across reconnects.
void BrainClient::resetConnectionState()
{
    readBuffer.clear();
    pendingBytes.reset();
    {
        const juce::ScopedLock sl (writeLock);
        pushTail.reset();
        pushTailPending = false;
    }
    abandonedRuns.clear();
    closed = false;
    zeroReads = 0;
}

// Opens the socket, makes it non-blocking, then authenticates. A refused authentication closes the
// socket again, so true means that both steps worked.
bool BrainClient::connectOnly (int brainPort, juce::String& error, const juce::String& authToken)
{
    resetConnectionState();

    {
        const juce::ScopedLock sl (writeLock);
        if (! socket.connect ("127.0.0.1", brainPort, connectLimitMs))
        {
            error = "connect to 127.0.0.1:" + juce::String (brainPort) + " failed";
            return false;
        }
        // From here on the socket is non-blocking. writeBytes and flushTail depend on send
        // returning EAGAIN instead of blocking, or their time limits would not hold.
        const int fd = socket.getRawSocketHandle();
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL, 0) | O_NONBLOCK);
    }

    port = brainPort;
    token = authToken;

    if (! authenticate (error))
    {
        stop();
        return false;
    }
    return true;
}

// An empty token fails before anything is sent.
bool BrainClient::authenticate (juce::String& error)
{
    if (token.isEmpty())
    {
        error = "the brain's handshake carried no auth token (a brain from another build?)";
        return false;
    }

    auto result = request ("auth", object ({ { "token", token } }), authLimitMs);
    // Only a real JSON true is accepted; a number or a string in "ok" counts as a refusal.
    if (result.isObject() && result["ok"].isBool() && (bool) result["ok"])
        return true;

    error = "the brain refused this connection's auth (" + (lastError.isNotEmpty() ? lastError : juce::String ("no answer")) + ")";
    return false;
}

void BrainClient::stop()
{
    // Cleared before the lock is taken, so that new notify and cancelRun calls turn away instead
    // of queueing for it.
    connected = false;
    cancelSentAt = 0;

    // Keeps the descriptor from being closed while a writer is in the middle of a line. stop() can
    // therefore block until a stalled reliable write gives up.
    const juce::ScopedLock sl (writeLock);
    const int fd = socket.getRawSocketHandle();
    if (fd >= 0)
    {
        ::shutdown (fd, SHUT_RDWR);
        closed = true;
    }
    socket.close();
}

// Ends traffic in both directions but keeps the descriptor open. The waiting thread sees the end
// of the stream, and the descriptor number cannot be reused while that thread still polls it.
// Closing is left to stop().
void BrainClient::shutDownSocket()
{
    const int fd = socket.getRawSocketHandle();
    if (fd >= 0)
        ::shutdown (fd, SHUT_RDWR);
}

//==============================================================================
void BrainClient::clearErrorState (bool alsoCancelTimer)
{
    lastError.clear();
    lastWasLost = false;
    lastWasErrorReply = false;
    lastErrorRetryable = true;
    // resumeRequest passes false here: a cancel sent during the earlier wait goes on counting
    // down.
    if (alsoCancelTimer)
    {
        cancelSentAt = 0;
        cancelExpired = false;
    }
}

juce::var BrainClient::request (const juce::String& method, const juce::var& params, int limitMs)
{
    clearErrorState (true);
    // The first id is 1. Cancel messages carry id 0, so an answer to one of them does not match a
    // request being awaited.
    const int id = ++nextId;

    auto* o = new juce::DynamicObject();
    o->setProperty ("id", id);
    o->setProperty ("method", method);
    if (! params.isVoid() && ! params.isUndefined())
        o->setProperty ("params", params);

    if (! writeLine (toLine (juce::var (o)), false))
    {
        lastError = "socket write failed";
        return {};
    }
    // Set before any reading, since parseLine compares ids with it to recognise the awaited reply.
    // After a failed write the earlier id stays.
    awaitedId = id;
    return awaitReply (id, limitMs);
}

// Sends nothing; it only goes on reading for awaitedId. Call it before waitForEvent, because that
// wait discards plain replies and the one looked for here could be among them.
juce::var BrainClient::resumeRequest (int limitMs)
{
    clearErrorState (false);
    return awaitReply (awaitedId, limitMs);
}

juce::var BrainClient::requestTurn (const juce::String& method, const juce::var& params, int limitMs)
{
    auto result = request (method, params, limitMs);

    // Withdraws only when no reply came while the connection still works and nobody is aborting.
    // An error reply leaves lastWasLost false, so no cancel is sent for it. The cancel names no
    // run, since the missing reply gave no id.
    if (! result.isObject() && lastWasLost && ! closed.load() && ! abortWaits.load())
        if (writeLine (toLine (object ({ { "id", 0 }, { "method", "cancel" } })), false))
            lastError = "the engineer did not answer in time - the request was withdrawn";

    return result;
}

// Copies escapes pair by pair, so that an escaped backslash followed by the plain text u0000 stays
// as it is.
juce::String BrainClient::withoutNulEscapes (const juce::String& line)
{
    // On the UTF-8 bytes: a backslash never occurs inside a multi-byte character.
    const std::string in = line.toStdString();
    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size(); ++i)
    {
        out += in[i];

        if (in[i] != '\\' || i + 1 >= in.size())
            continue;

        // A backslash begins an escape: "\u0000" becomes "\ufffd", any other pair is kept.
        if (in.compare (i + 1, 5, "u0000") == 0)
        {
            out += "ufffd";
            // Lands on the escape's last digit: for a backslash at index 10, i becomes 15 and the
            // loop continues at 16.
            i += 5;
        }
        else
        {
            // The second character is consumed together with its backslash. In a double backslash
            // the second one therefore cannot start an escape of its own.
            out += in[++i];
        }
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

// Returns the message, or void when the line is empty, was answered here or was counted as
// unreadable. Callers skip whatever is not an object, so a void result just means "read on".
juce::var BrainClient::parseLine (const juce::String& line)
{
    juce::var message;
    if (line.trim().isEmpty())
        return {};
    if (const auto parsed = tracktion::engine::safeParseJson (line, message); parsed.failed())
    {
        // A text holding the character U+0000 cannot be read: a request or the awaited reply
        // that holds one is answered as refused, and nothing of it runs.
        if (line.contains ("\\u0000"))
        {
            // Parsed again with the escape replaced, only to learn which kind of line this is and
            // whose id it carries. The altered text is not handed on to a handler.
            const auto again = tracktion::engine::safeParseJson (withoutNulEscapes (line));
            const auto& request = again["daw_request"];

            if (again.isObject() && (request.isInt() || request.isInt64() || request.isDouble()))
            {
                brainclient_detail::say ("[brain] request " + request.toString() + " holds U+0000: refused");
                writeReply (tracktion::engine::checked::toInt (request), object ({ { "ok", false }, { "error", nulRefusal() } }), -1.0);
                return {};
            }

            // An error reply is made up in place of the unreadable one, so that awaitReply ends
            // now with a non-retryable error instead of running into its time limit.
            if (again.isObject() && awaitedId > 0 && again.hasProperty ("id") && tracktion::engine::checked::toInt (again["id"]) == awaitedId)
                return object ({ { "id", awaitedId }, { "error", nulRefusal() }, { "retryable", false } });
        }

        // A request that cannot be read is still answered when its id can be, so that
        // the brain does not wait for a reply that never comes; nothing of it is run.
        if (const int id = lenientRequestId (line); id >= 0)
        {
            brainclient_detail::say ("[brain] unreadable request " + juce::String (id) + " answered: " + parsed.getErrorMessage());
            writeReply (id, object ({ { "error", "the request could not be read: " + parsed.getErrorMessage() } }), -1.0);
            return {};
        }
        // Counted, so that a wait which later times out can mention that its reply may have been
        // in such a line.
        noteUnreadable (line);
        return {};
    }
    return message;
}

int BrainClient::lenientRequestId (const juce::String& line)
{
    const int key = line.indexOf ("\"daw_request\":");
    if (key < 0)
        return -1;

    // 14 is the length of the searched key with its quotes and colon. Both the index and the
    // pointer step count characters, not bytes, so multi-byte text before the key does no harm.
    auto p = line.getCharPointer() + (key + 14);
    while (*p == ' ' || *p == '\t')
        ++p;

    juce::int64 id = 0;
    int digits = 0;
    // Ten digits at most keep the 64-bit sum from overflowing. 3000000000 still fits there but is
    // above the int range, so it gives -1 below.
    for (; juce::CharacterFunctions::isDigit (*p) && digits < 10; ++p, ++digits)
        id = id * 10 + (*p - '0');

    return digits > 0 && id <= std::numeric_limits<int>::max() ? (int) id : -1;
}

// The limit is a total from the start of the call; traffic does not extend it. The id is checked
// last, after commands, abandon notices and events have been served on this same thread.
juce::var BrainClient::awaitReply (int id, int limitMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    // A snapshot of the running counter, so that the note counts only lines that failed during
    // this wait.
    const int unreadableAtStart = unreadableLines;

    for (;;)
    {
        auto line = readLine (start, limitMs);
        if (line.isEmpty())
        {
            lastError = "brain disconnected or timed out" + unreadableNote (unreadableLines - unreadableAtStart);
            lastWasLost = true;
            return {};
        }

        auto message = parseLine (line);
        if (! message.isObject())
            continue;
        if (maybeHandleDawRequest (message) || maybeHandleDawAbandon (message))
            continue;
        if (message.hasProperty ("event"))
        {
            if (onEvent != nullptr)
                onEvent (message);
            continue;
        }
        if (tracktion::engine::checked::toInt (message.getProperty ("id", -1)) != id)
            continue; // a late reply to a request given up earlier

        // The presence of the property decides, even when its value is null.
        if (message.hasProperty ("error"))
        {
            lastError = message["error"].toString();
            if (lastError.isEmpty())
                lastError = "the brain reported an error without a text";
            lastErrorRetryable = (bool) message.getProperty ("retryable", true);
            lastWasErrorReply = true;
            return {};
        }
        // A reply without a result also returns void. lastWasLost and lastWasErrorReply, both
        // false here, tell it apart from a failure.
        return message["result"];
    }
}

// Decides whether a message shows that the run is alive. While waiting for run 7, an event or
// command of run 7 counts, as does one without a numeric run id; one of run 8 or a plain reply
// does not.
bool BrainClient::restartsRunClock (const juce::var& message, int runId) const
{
    if (! message.hasProperty ("event") && ! message.hasProperty ("daw_request"))
        return false;
    const auto& r = message["run_id"];
    const bool numeric = r.isInt() || r.isInt64() || r.isDouble();
    return ! numeric || tracktion::engine::checked::toInt (r) == runId;
}

juce::var BrainClient::waitForEvent (const juce::StringArray& names, int limitMs, int runId)
{
    lastError.clear();
    lastErrorRetryable = true;
    lastWasLost = false;
    lastWasErrorReply = false;

    // Saved and put back on every return, so that a wait begun inside another one leaves the outer
    // wait's run in place.
    const bool savedAwaiting = awaitingRun;
    const int savedRun = awaitedRun;
    // runIsAwaited reads these two: a command that carries a run id is refused unless such a wait
    // is active.
    awaitingRun = true;
    awaitedRun = runId;
    const juce::ScopeGuard restore { [&] { awaitingRun = savedAwaiting; awaitedRun = savedRun; } };

    auto start = juce::Time::getMillisecondCounter();
    const int unreadableAtStart = unreadableLines;

    for (;;)
    {
        auto line = readLine (start, limitMs);
        if (line.isEmpty())
            break;

        auto message = parseLine (line);
        if (! message.isObject())
            continue;
        // Restarted before the message is handled, so the time a handler takes counts towards the
        // next idle limit.
        if (runId >= 0 && restartsRunClock (message, runId))
            start = juce::Time::getMillisecondCounter();
        if (maybeHandleDawRequest (message) || maybeHandleDawAbandon (message))
            continue;
        if (! message.hasProperty ("event"))
            continue;

        // The handler sees end events too, before they are returned to the caller.
        if (onEvent != nullptr)
            onEvent (message);

        const auto& r = message["run_id"];
        const bool numeric = r.isInt() || r.isInt64() || r.isDouble();
        if (names.contains (message["event"].toString()) && (runId < 0 || ! numeric || tracktion::engine::checked::toInt (r) == runId))
        {
            // The run has ended; a countdown left running would cut short a later wait.
            cancelSentAt = 0;
            return message;
        }
    }

    lastError = closed.load() ? juce::String ("the engineer process died (reconnecting on the next action)")
                              : "timed out waiting for " + names.joinIntoString ("/")
                                    + unreadableNote (unreadableLines - unreadableAtStart);
    // Not retryable, unlike a lost reply in awaitReply, which leaves the flag true.
    lastErrorRetryable = false;
    lastWasLost = true;

    // Reached with a live connection only when the idle limit ran out. After an expired cancel the
    // run has already been told to stop, so no second cancel goes out.
    if (runId >= 0 && ! closed.load() && ! abortWaits.load() && ! cancelExpired.load())
    {
        // From now on late commands of this run are refused, even during a wait that accepts any
        // run.
        abandonedRuns.insert (runId);
        writeLine (toLine (object ({ { "id", 0 }, { "method", "cancel" },
                                                         { "params", object ({ { "run_id", runId } }) } })),
                   false);
    }
    return {};
}

//==============================================================================
void BrainClient::cancelRun()
{
    if (! connected.load())
        return;
    cancelExpired = false;
    // Zero means "no cancel pending", so a counter reading of exactly 0 is stored as 1. The time
    // is set before the write, so the countdown includes any time the write stalls.
    cancelSentAt = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
    writeLine (toLine (object ({ { "id", 0 }, { "method", "cancel" } })), false);
}

// Returns false without writing when not connected. A droppable push is given up whenever the
// socket cannot take it at once, while a reliable one may wait.
bool BrainClient::notify (const juce::String& method, const juce::var& params, Push kind)
{
    if (! connected.load())
        return false;

    auto* o = new juce::DynamicObject();
    o->setProperty ("method", method);
    if (! params.isVoid() && ! params.isUndefined())
        o->setProperty ("params", params);
    const auto line = toLine (juce::var (o));

    if (kind == Push::reliable)
        return writeLine (line, false);

    // Held from the check to the write, so that no other thread can fill the socket or leave a
    // tail in between. writeLine locks again, which a re-entrant CriticalSection allows.
    const juce::ScopedLock sl (writeLock);
    if (pushTail.getSize() > 0 && ! flushTail (0))
    {
        noteDroppedPush();
        return false;
    }
    if (pushTailPending.load() || brainclient_detail::pollWritable (socket.getRawSocketHandle(), 0) != 1)
    {
        noteDroppedPush();
        return false;
    }
    return writeLine (line, true);
}

// The gate for outgoing lines: it first finishes the tail of an earlier push, then refuses lines
// that would break the framing, then writes. A push gives that tail no waiting time, a reliable
// line up to reliableStallMs.
bool BrainClient::writeLine (const juce::String& line, bool isPush)
{
    const juce::ScopedLock sl (writeLock);

    if (pushTail.getSize() > 0 && ! flushTail (isPush ? 0 : reliableStallMs))
    {
        if (isPush)
        {
            noteDroppedPush();
            return false;
        }
        // flushTail empties the tail itself on a hard error, so bytes still here mean that the
        // brain stalled.
        if (pushTail.getSize() > 0)
        {
            brainclient_detail::say ("[BrainClient] the brain did not take the rest of a state push in "
                                     + juce::String (reliableStallMs) + " ms; closing rather than writing behind it");
            pushTail.reset();
            pushTailPending = false;
            shutDownSocket();
            closed = true;
        }
        return false;
    }

    // Repeats the check made in notify for callers that pass a push here directly.
    if (isPush && (pushTailPending.load() || brainclient_detail::pollWritable (socket.getRawSocketHandle(), 0) != 1))
    {
        noteDroppedPush();
        return false;
    }

    const auto* bytes = line.toRawUTF8();
    const auto size = line.getNumBytesAsUTF8();

    // The last byte is left out, as that is where the delimiter belongs: for "ab\n", of size 3,
    // only indexes 0 and 1 are examined.
    for (size_t i = 0; i + 1 < size; ++i)
    {
        if (bytes[i] == '\n')
        {
            brainclient_detail::say ("[BrainClient] REFUSING a " + juce::String ((juce::int64) size)
                                     + "-byte line with a raw newline at " + juce::String ((juce::int64) i)
                                     + " \xe2\x80\x94 it would be read as two broken messages");
            return false;
        }
    }

    if (size == 0)
        return true;
    return writeBytes (bytes, size, isPush);
}

// Expects writeLock to be held by the caller. It ends in one of three ways: all written, a push
// cut short with its rest kept as the tail, or a failure that marks the connection closed.
bool BrainClient::writeBytes (const char* data, size_t size, bool isPush)
{
    const int fd = socket.getRawSocketHandle();
    const auto start = juce::Time::getMillisecondCounter();
    size_t written = 0;
    int writes = 0, error = 0;
    bool hardError = false;

    while (written < size)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE could
        // end the whole app.
        const auto n = fd < 0 ? (ssize_t) -1 : ::send (fd, data + written, size - written, MSG_NOSIGNAL);
        if (n > 0)
        {
            written += (size_t) n;
            ++writes;
            continue;
        }

        error = fd < 0 ? EBADF : errno;
        if (n < 0 && error != EINTR && error != EAGAIN && error != EWOULDBLOCK)
        {
            hardError = true;
            break;
        }

        // A push has one budget for the whole line: after 100 ms of its 250 it waits at most 150
        // more. A reliable line gets the full reliableStallMs at each stall, so a long line may
        // take longer in total as long as bytes keep moving.
        const int wait = isPush ? pushBudgetMs - (int) brainclient_detail::elapsedSince (start) : reliableStallMs;
        if (wait <= 0 || brainclient_detail::pollWritable (fd, wait) != 1)
            break;
    }

    if (written == size)
    {
        if (writes > 1)
            brainclient_detail::say ("[BrainClient] " + juce::String ((juce::int64) size) + "-byte line took "
                                     + juce::String (writes) + " writes");
        return true;
    }

    // Running out of time does not make the connection bad for a push. If 6000 of 10000 bytes went
    // out, the other 4000 become the tail; if none did, the stream is still whole and the push is
    // simply dropped.
    if (isPush && ! hardError)
    {
        if (written == 0)
        {
            noteDroppedPush();
            return false;
        }
        // The push counts as sent; its end goes out before the next line.
        pushTail.replaceAll (data + written, size - written);
        pushTailPending = true;
        return true;
    }

    if (written > 0)
    {
        brainclient_detail::say ("[BrainClient] wrote " + juce::String ((juce::int64) written) + " of "
                                 + juce::String ((juce::int64) size) + " bytes (errno " + juce::String (error)
                                 + "); closing rather than leaving a partial line in the stream");
        shutDownSocket();
    }
    // Set even when no byte went out, so that the waiting thread gives up too.
    closed = true;
    return false;
}

// Sends the kept end of a push within a total budget; 0 means trying without waiting. False with
// bytes left means "try again later", false with an empty tail means that the connection failed.
bool BrainClient::flushTail (int budgetMs)
{
    const juce::ScopedLock sl (writeLock);
    const int fd = socket.getRawSocketHandle();
    const auto start = juce::Time::getMillisecondCounter();

    while (pushTail.getSize() > 0)
    {
        const auto n = fd < 0 ? (ssize_t) -1 : ::send (fd, pushTail.getData(), pushTail.getSize(), MSG_NOSIGNAL);
        if (n > 0)
        {
            // Only the accepted bytes are removed, so a later call continues at the exact byte
            // where this one stopped.
            pushTail.removeSection (0, (size_t) n);
            continue;
        }

        const int error = fd < 0 ? EBADF : errno;
        if (n == 0 || error == EINTR || error == EAGAIN || error == EWOULDBLOCK)
        {
            const int left = budgetMs - (int) brainclient_detail::elapsedSince (start);
            if (left <= 0 || brainclient_detail::pollWritable (fd, left) != 1)
                return false;
            continue;
        }

        pushTail.reset();
        pushTailPending = false;
        shutDownSocket();
        closed = true;
        return false;
    }

    pushTailPending = false;
    return true;
}

void BrainClient::noteDroppedPush()
{
    const int count = ++droppedPushes;
    // Logs the 1st, 101st, 201st and so on, to keep a stalled brain from flooding the log.
    if (count % 100 == 1)
        brainclient_detail::say ("[BrainClient] skipped " + juce::String (count)
                                 + " state pushes - the socket's send buffer is full (the brain is not draining it);"
                                   " the caller sends the newer state when it clears");
}

void BrainClient::writeReply (int id, const juce::var& result, double ms)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("daw_reply", id);
    // JSON has no undefined value, so a void one takes its place.
    o->setProperty ("result", result.isUndefined() ? juce::var() : result);
    // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    if (ms >= 0.0)
        o->setProperty ("app_ms", std::round (ms * 10.0) / 10.0);
    writeLine (toLine (juce::var (o)), false);
}

void BrainClient::writeAck (int id)
{
    if (id < 0)
        return;
    writeLine (toLine (object ({ { "daw_ack", id } })), false);
}

//==============================================================================
juce::String BrainClient::readLine (juce::uint32 startMs, int limitMs)
{
    zeroReads = 0;
    char chunk[4096];

    for (;;)
    {
        // Buffered lines are served before any check for abort, closure or time. What arrived
        // before the connection died is still delivered, and a limit of 0 still returns a line
        // that is already here.
        const int newline = readBuffer.indexOfChar ('\n');
        if (newline >= 0)
        {
            auto line = readBuffer.substring (0, newline);
            readBuffer = readBuffer.substring (newline + 1);
            if (line.isEmpty())
                continue; // an empty line carries nothing; empty means "no line" to the caller
            return line;
        }

        if (abortWaits.load() || closed.load() || ! socket.isConnected()
             || (int) brainclient_detail::elapsedSince (startMs) >= juce::jmax (limitMs, 0))
            return {};

        // A pending cancel ends the wait after cancelWindDownMs even when the caller's own limit
        // is longer.
        if (const auto sent = cancelSentAt.load(); sent != 0
             && (int) brainclient_detail::elapsedSince (sent) >= cancelWindDownMs)
        {
            cancelSentAt = 0;
            cancelExpired = true;
            return {};
        }

        const int fd = socket.getRawSocketHandle();
        // Short polls, because abortWaits and the cancel timer are set by other threads and are
        // noticed only between polls.
        const int ready = brainclient_detail::pollReadable (fd, readPollMs);
        if (ready == 0)
            continue;
        if (ready < 0)
        {
            closed = true;   // the socket itself failed
            return {};
        }

        const auto n = ::recv (fd, chunk, sizeof (chunk), 0);
        if (n > 0)
        {
            appendUtf8 (readBuffer, pendingBytes, chunk, (size_t) n);
            zeroReads = 0;
            continue;
        }
        if (n == 0)
        {
            // recv returning 0 marks the end of the stream; the connection is given up at the
            // second such read in a row.
            if (++zeroReads >= 2)
            {
                closed = true;
                return {};
            }
            continue;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            continue;
        closed = true;
        return {};
    }
}

void BrainClient::takeReceivedBytes (const void* data, int length)
{
    if (length > 0)
        appendUtf8 (readBuffer, pendingBytes, data, (size_t) length);
}

bool BrainClient::checkStillOpen()
{
    if (! connected.load() || closed.load())
        return false;

    const int fd = socket.getRawSocketHandle();
    char chunk[4096];
    int emptyReads = 0;

    // Bounded so that a brain that sends without pause cannot hold the caller: at most 64 reads of
    // 4096 bytes, 262144 in all.
    for (int i = 0; i < 64; ++i)
    {
        const int ready = brainclient_detail::pollReadable (fd, 0);
        if (ready == 0)
            return true;
        if (ready > 0)
        {
            const auto n = ::recv (fd, chunk, sizeof (chunk), 0);
            if (n > 0)
            {
                takeReceivedBytes (chunk, (int) n);
                emptyReads = 0;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n == 0 && ++emptyReads < 2)
                continue;
        }
        // Reached on a failed poll, a hard read error or a second empty read in a row.
        closed = true;
        return false;
    }
    return true;
}

// Decodes only whole characters and keeps a split one in pending for the next chunk.
void BrainClient::appendUtf8 (juce::String& text, juce::MemoryBlock& pending, const void* data, size_t length)
{
    pending.append (data, length);
    const auto* b = static_cast<const juce::uint8*> (pending.getData());
    const size_t n = pending.getSize();
    size_t complete = n;

    // Steps back over at most four bytes, the longest UTF-8 character, to find the last lead byte.
    for (size_t i = n; i > 0 && n - i < 4; --i)
    {
        const auto c = b[i - 1];
        if ((c & 0xc0) == 0x80)
            continue;
        const size_t need = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 1;
        // Example: of the three bytes E2 82 AC only E2 82 have arrived. The lead byte needs 3 and
        // 2 are there, so complete stops before E2 and both bytes wait. An invalid lead byte
        // counts as length 1 and is not held back.
        if (need > n - (i - 1))
            complete = i - 1;
        break;
    }

    if (complete > 0)
    {
        // A raw NUL byte would end the text there and drop the rest of its line with its
        // newline: it is kept as the JSON escape, which the line's parse then refuses.
        const auto* end = b + complete;
        for (const auto* from = b; from < end;)
        {
            const auto* nul = std::find (from, end, (juce::uint8) 0);
            if (nul > from)
                text += tracktion::engine::textFromOutsideUtf8 (from, (size_t) (nul - from));
            if (nul == end)
                break;
            text += "\\u0000";
            from = nul + 1;
        }
    }
    // Must come after the loop, since b and end point into this block.
    pending.removeSection (0, complete);
}

juce::String BrainClient::unreadableNote (int count)
{
    if (count < 1)
        return {};
    return " (it has sent " + juce::String (count) + " line" + (count == 1 ? "" : "s")
         + " this app could not read - the reply may have been one of them)";
}

void BrainClient::noteUnreadable (const juce::String& line)
{
    ++unreadableLines;
    brainclient_detail::say ("[brain] unreadable line (" + juce::String (line.length()) + " chars): " + line.substring (0, 120));
}

//==============================================================================
bool BrainClient::runIsAwaited (int runId)
{
    // An awaited run of -1 accepts any run, except those that an earlier wait on this connection
    // gave up.
    return awaitingRun && (awaitedRun == -1 || awaitedRun == runId) && abandonedRuns.count (runId) == 0;
}

// True means that the message was consumed, even if the command was refused.
bool BrainClient::maybeHandleDawRequest (const juce::var& message)
{
    if (! message.hasProperty ("daw_request"))
        return false;

    const int id = tracktion::engine::checked::toInt (message.getProperty ("daw_request", -1));
    const auto command = message.getProperty ("command", juce::String()).toString();
    const auto args = message["args"];
    const int turn = tracktion::engine::checked::toInt (message.getProperty ("turn", 0));
    const auto& r = message["run_id"];
    const int runId = (r.isInt() || r.isInt64() || r.isDouble()) ? tracktion::engine::checked::toInt (r) : -1;

    // Commands without a numeric run id belong to no run and skip this check.
    if (runId >= 0 && ! runIsAwaited (runId))
    {
        writeReply (id, object ({ { "ok", false },
                                                      { "error", "the DAW stopped waiting for that run; the command was not run" } }),
                    -1.0);
        return true;
    }

    // Stored before the handler runs: the handler's arguments do not include the id, which it
    // would need for writeAck.
    currentDawRequest = id;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    if (onDawRequest == nullptr)
    {
        // Without a handler the command is answered at once with an empty result, so that the
        // brain is not left waiting.
        writeReply (id, {}, -1.0);
        return true;
    }

    // The reply may come from any thread at any later time: it is written once, and
    // not at all when this client is gone by then.
    std::weak_ptr<int> alive = lifeToken;
    // Shared by all copies of the reply function, so whichever copy is called first wins the
    // exchange and later calls do nothing.
    auto once = std::make_shared<std::atomic<bool>> (false);
    onDawRequest (command, args, turn, [this, alive, once, id, started] (const juce::var& result)
    {
        if (once->exchange (true) || alive.expired())
            return;
        // The time runs from the command's arrival to its reply, including any delay before a
        // deferred answer.
        writeReply (id, result, juce::Time::getMillisecondCounterHiRes() - started);
    });
    return true;
}

bool BrainClient::maybeHandleDawAbandon (const juce::var& message)
{
    if (! message.hasProperty ("daw_abandon"))
        return false;
    if (onDawAbandon != nullptr)
        onDawAbandon (tracktion::engine::checked::toInt (message.getProperty ("daw_abandon", -1)));
    // Consumed even without a handler, so the waits do not look at it further.
    return true;
}
