// The transcript of a chat session: one JSON entry per kept block, each on one line, led
// by the saved head (entries older than what the feed holds), and read back into blocks.
#include "daw/agent/panel/EngineerPanel.h"
#include "engine/io/JsonWriter.h"

#include <cstring>

using Block = EngineerPanel::FeedView::Block;
using FeedView = EngineerPanel::FeedView;

namespace feed_transcript_detail
{
    // Caps how many entries loadHistory turns into blocks. Older entries stay as text in the saved
    // head.
    constexpr int mostLoaded = 1200;

    juce::String oneLine (const juce::var& entry)
    {
        return tracktion::engine::json::toString (entry, true, 15);
    }

    // Splits what putBlock joined with line breaks. Blank lines are dropped, so "a", a blank line
    // and "b" give two items, and an empty text gives an empty list.
    juce::StringArray linesOf (const juce::var& text)
    {
        auto lines = juce::StringArray::fromLines (text.toString());
        lines.removeEmptyStrings (true);
        return lines;
    }

    // The fallback stands for a missing or null property. A value that is present goes through the
    // conversion of juce::var, so the text "12" gives 12.
    int intOr (const juce::var& entry, const char* name, int fallback)
    {
        const auto value = entry.getProperty (name, {});
        return value.isVoid() ? fallback : (int) value;
    }

    /** Builds a transcript entry as a JSON object. */
    struct VarEntry
    {
        // A plain reference: the caller must hold a var on the object for as long as the entry is
        // in use.
        juce::DynamicObject& o;

        template <typename Value>
        void put (const char* name, const Value& value)   { o.setProperty (name, value); }

        /** A list of `n` objects, each filled by `fill (index, entry)`. */
        template <typename Fill>
        void list (const char* name, int n, Fill&& fill)
        {
            juce::Array<juce::var> items;

            for (int i = 0; i < n; ++i)
            {
                auto* item = new juce::DynamicObject();
                // The var takes its reference before `fill` runs, so the array already owns the
                // object while it is being filled.
                items.add (juce::var (item));
                VarEntry e { *item };
                fill (i, e);
            }

            o.setProperty (name, items);
        }
    };

    /** Writes a transcript entry as the one-line text juce::JSON writes for the object VarEntry
        builds, byte for byte, without building that object. Nothing is written (not even the
        lead) until the first value. */
    struct LineEntry
    {
        juce::OutputStream& out;
        // Goes out together with the opening brace, so a block that puts nothing leaves no stray
        // comma behind.
        const char* lead = "";
        bool open = false;

        // Opens the object on the first call and separates the values on later ones. The name is
        // written without escaping, so it must hold no quotes, backslashes or control characters.
        void key (const char* name)
        {
            if (! open)
            {
                out << lead << "{\"";
                open = true;
            }
            else
            {
                // The count is the byte length of the literal (comma, blank, quote) and has to
                // change with it.
                out.write (", \"", 3);
            }

            out.write (name, std::strlen (name));
            out.write ("\": ", 3);
        }

        void put (const char* name, const juce::String& text)   { key (name); writeText (text); }
        // Needed beside the juce::String overload: without it a literal such as "user" would pick
        // the bool overload, since pointer to bool is a built-in conversion and beats the
        // conversion to juce::String, and "true" would be written.
        void put (const char* name, const char* text)           { key (name); writeText (juce::String (text)); }
        void put (const char* name, bool value)                 { key (name); out << (value ? "true" : "false"); }
        void put (const char* name, int value)                  { key (name); out << juce::String (value); }

        template <typename Fill>
        void list (const char* name, int n, Fill&& fill)
        {
            key (name);
            out << '[';

            for (int i = 0; i < n; ++i)
            {
                // Each item is an entry of its own, with the separator as its lead, so the first
                // of three items has none and the other two start with a comma.
                LineEntry e { out, i > 0 ? ", " : "" };
                fill (i, e);
                e.close();
            }

            out << ']';
        }

        // An entry without values still gets its lead and both braces, so an empty list item keeps
        // its place. For a block that was left out, close must not be called.
        void close()
        {
            if (! open)
                out << lead << '{';

            out << '}';
        }

        /** A JSON string, through the one JSON writer. */
        void writeText (const juce::String& text)
        {
            tracktion::engine::json::writeString (out, text);
        }
    };

    // Puts no key when there are no pictures. The sizes may be fewer than the files: with three
    // files and two sizes, the third picture gets just its name, and picturesFromVar reads its
    // size back as 0 by 0.
    template <typename Entry>
    void putPictures (Entry& e, const Block& b)
    {
        if (b.pictureFiles.isEmpty())
            return;

        e.list ("img", b.pictureFiles.size(), [&b] (int i, auto& picture)
        {
            picture.put ("f", b.pictureFiles[i]);

            if ((size_t) i < b.pictureSizes.size())
            {
                picture.put ("w", b.pictureSizes[(size_t) i].first);
                picture.put ("h", b.pictureSizes[(size_t) i].second);
            }
        });
    }

    /** The entry of a block, through VarEntry or LineEntry; false for a block the transcript
        leaves out (nothing is put then). */
    template <typename Entry>
    bool putBlock (Entry& e, const Block& b)
    {
        // Passes the value on with its own type, so that overload resolution in LineEntry still
        // sees a bool, an int or a literal.
        const auto put = [&e] (const char* name, const auto& value) { e.put (name, value); };

        switch (b.kind)
        {
            case FeedView::user:
                put ("k", "user");
                put ("t", b.text);
                putPictures (e, b);
                return true;

            case FeedView::status:
                // The decision to leave a block out has to come before the first put, because
                // LineEntry writes straight into the stream and can't take anything back.
                if (b.ephemeral || EngineerPanel::isErrorStatus (b.text))
                    return false;

                put ("k", "status");
                put ("t", b.text);
                return true;

            case FeedView::move:
                put ("k", "move");
                put ("type", b.moveType);
                put ("dev", b.dev);
                put ("stem", b.stem);
                put ("track", b.track);
                // Saved as hexadecimal text, alpha first, which loadHistory hands to
                // Colour::fromString.
                put ("col", juce::Colour (b.colour).toString());
                put ("val", b.value);
                put ("why", b.why);

                // Optional flags are written when set. A missing one reads back as false, which
                // keeps the lines short.
                if (b.preview)
                    put ("pv", true);

                if (b.verb.isNotEmpty())
                    put ("verb", b.verb);

                return true;

            case FeedView::tool:
                put ("k", "tool");
                put ("verb", b.toolVerb);
                put ("target", b.target);
                put ("was", b.toolWas);
                // A call still under way is saved as one that ended without a result, since
                // loadHistory restores no pending call that could fill it in later.
                put ("now", b.pendingCall != 0 ? juce::String ("no result") : b.toolNow);
                put ("key", b.toolKey);
                put ("failed", b.failed);

                if (b.noResult || b.pendingCall != 0)
                    put ("noresult", true);

                put ("detail", b.detail.joinIntoString ("\n"));

                if (! b.soundFiles.isEmpty())
                {
                    // The three lists run in parallel by index and the files set the count. A
                    // missing name or note comes out as an empty string, because StringArray
                    // returns one for an index out of range.
                    e.list ("sounds", b.soundFiles.size(), [&b] (int i, auto& sound)
                    {
                        sound.put ("name", b.soundNames[i]);
                        sound.put ("note", b.soundNotes[i]);
                        sound.put ("file", b.soundFiles[i]);
                    });
                }

                putPictures (e, b);
                return true;

            case FeedView::prose:
                put ("k", "prose");
                put ("t", b.text);
                return true;

            case FeedView::delta:
                put ("k", "delta");
                put ("was", b.was);
                put ("now", b.now);
                return true;

            case FeedView::verbs:
                // A row that carries one of these offers is left out; the other rows keep their
                // moves flag and jump target.
                if (b.offerDoIt || b.offerRetry || b.offerPrint)
                    return false;

                put ("k", "verbs");
                put ("moves", b.hasMoves);
                put ("js", b.jumpStem);
                put ("jt", b.jumpType);
                return true;

            case FeedView::meta:
                put ("k", "meta");
                put ("t", b.text);
                return true;

            case FeedView::question:
                put ("k", "question");
                put ("t", b.text);
                put ("turn", b.turn);
                put ("opts", b.options.joinIntoString ("\n"));
                put ("answered", (int) b.answered);
                return true;

            case FeedView::plan:
            {
                juce::StringArray done;

                // Step numbers become one comma-separated text: steps 0 and 2 are saved as "0,2".
                for (auto step : b.doneSteps)
                    done.add (juce::String (step));

                put ("k", "plan");
                put ("turn", b.turn);
                put ("steps", b.steps.joinIntoString ("\n"));
                put ("cur", (int) b.current);
                put ("done", done.joinIntoString (","));
                return true;
            }

            default:
                return false;
        }
    }
}

using namespace feed_transcript_detail;

juce::var EngineerPanel::blockToVar (const Block& b) const
{
    auto* o = new juce::DynamicObject();
    // The var owns the object from here on, so it is freed when putBlock refuses the block and a
    // void var is returned instead.
    juce::var entry (o);
    VarEntry e { *o };
    return putBlock (e, b) ? entry : juce::var();
}

// Begins an empty open piece. The old stream goes first because it writes into the block that
// openBytes holds, and its destructor still touches that block.
void EngineerPanel::SavedHead::startOpen()
{
    open.reset();
    openBytes = std::make_unique<juce::MemoryBlock>();
    open = std::make_unique<juce::MemoryOutputStream> (*openBytes, false);
}

// Turns the text written so far into a piece that no longer changes and starts a new one. Pieces
// already handed out by historyPieces stay as they were while the head grows. With nothing written
// it returns early, so the list gets no empty pieces.
void EngineerPanel::SavedHead::seal()
{
    if (open->getDataSize() == 0)
        return;

    // Has to be read before the reset, which destroys the stream that knows the size.
    sealedSize += open->getDataSize();
    open.reset();   // trims the block to what was written
    sealed.push_back (std::shared_ptr<const juce::MemoryBlock> (std::move (openBytes)));
    startOpen();
}

// Clears the text alone. The entry counts and the brief belong to the panel, and loadHistory
// resets them next to this call.
void EngineerPanel::SavedHead::reset()
{
    sealed.clear();
    sealedSize = 0;
    startOpen();
}

// The sealed pieces are older than the open one, so this order gives back the text as it was
// added.
void EngineerPanel::SavedHead::writeTo (juce::OutputStream& out) const
{
    for (const auto& piece : sealed)
        out.write (piece->getData(), piece->getSize());

    out.write (open->getData(), open->getDataSize());
}

// Entries must arrive oldest first. The separator goes before each entry but the first, so the
// head never ends in a comma; writeFeedEntries adds the one between head and feed when
// savedHeadEntries is above zero.
void EngineerPanel::addToSavedHead (const juce::var& entry)
{
    auto& out = savedHead.text();

    if (savedHeadEntries > 0)
        out << ",\n";

    out << oneLine (entry);
    ++savedHeadEntries;

    if (entry.getProperty ("k", {}).toString() == "user")
    {
        ++savedHeadUserEntries;

        // Keeps the first user text that isn't empty. If the first user entry holds just pictures,
        // the next one with words supplies the brief.
        if (savedHeadBrief.isEmpty())
            savedHeadBrief = entry.getProperty ("t", {}).toString();
    }
}

namespace feed_transcript_detail
{
    /** The feed's kept blocks, one line each, after the head when there is one, and the end. */
    void writeFeedEntries (juce::OutputStream& out, const std::vector<Block>& blocks, bool afterHead)
    {
        // Tells whether a line stands before the next one. It turns true after a block was really
        // written: with no head and the blocks error status, user, the user line gets no comma.
        bool written = afterHead;

        for (const auto& b : blocks)
        {
            LineEntry e { out, written ? ",\n" : "" };

            if (putBlock (e, b))
            {
                e.close();
                written = true;
            }
        }

        out << "]\n";
    }
}

// Without a head and without kept blocks the result is an empty array and a line break.
void EngineerPanel::writeHistoryJson (juce::OutputStream& out) const
{
    out << "[";
    savedHead.writeTo (out);
    writeFeedEntries (out, feed.blocks, savedHeadEntries > 0);
}

// Gives the same bytes as writeHistoryJson, cut into shared pieces. The head's text is passed on
// without copying it, so a save formats just the blocks in the feed. Sealing first moves the open
// text into the sealed list; otherwise the newest head entries would be lacking.
wholefile::Pieces EngineerPanel::historyPieces()
{
    static const auto opening = std::make_shared<const juce::MemoryBlock> ("[", 1);
    savedHead.seal();

    wholefile::Pieces pieces { opening };
    pieces.insert (pieces.end(), savedHead.sealedPieces().begin(), savedHead.sealedPieces().end());

    // A first guess at the size, so the stream seldom has to grow: 10 blocks reserve 1296 bytes.
    auto entries = std::make_shared<juce::MemoryBlock> (128 * feed.blocks.size() + 16);
    {
        // The inner scope ends the stream before the block is shared. Its destructor trims the
        // block to what was written; without that, the unused reserve would end up in the output.
        juce::MemoryOutputStream out (*entries, false);
        writeFeedEntries (out, feed.blocks, savedHeadEntries > 0);
    }
    pieces.push_back (std::move (entries));
    return pieces;
}

// Adds a name and a size together, so both lists keep the same index. A picture without a file
// name adds neither.
void EngineerPanel::picturesFromVar (const juce::var& entry, Block& b)
{
    if (auto* pictures = entry.getProperty ("img", {}).getArray())
        for (const auto& picture : *pictures)
            if (const auto f = picture.getProperty ("f", {}).toString(); f.isNotEmpty())
            {
                b.pictureFiles.add (f);
                b.pictureSizes.emplace_back (intOr (picture, "w", 0), intOr (picture, "h", 0));
            }
}

// Empties the saved head before looking at the transcript, so one that is empty or not an array
// leaves no old head behind. The blocks are appended to feed.blocks, which is not cleared here.
void EngineerPanel::loadHistory (const juce::var& transcript)
{
    savedHead.reset();
    savedHeadEntries = savedHeadUserEntries = 0;
    savedHeadBrief.clear();

    auto* entries = transcript.getArray();

    if (entries == nullptr || entries->isEmpty())
        return;

    const int n = entries->size();
    int cut = 0;

    if (n > mostLoaded)
    {
        // Moves the cut forward to a user entry, so the feed starts with a question and not in the
        // middle of an answer. With 1500 entries the cut starts at 300; if the next user entry is
        // 304, entries 0 to 303 go to the head and 1196 are loaded. Without a user entry in that
        // range it stays at 300.
        cut = n - mostLoaded;

        for (int i = cut; i < n; ++i)
            if (entries->getReference (i).getProperty ("k", {}).toString() == "user")
            {
                cut = i;
                break;
            }

        for (int i = 0; i < cut; ++i)
            addToSavedHead (entries->getReference (i));

        // Makes the loaded head one fixed piece, which later saves share.
        savedHead.seal();
    }

    for (int i = cut; i < n; ++i)
    {
        const auto& e = entries->getReference (i);
        const auto k = e.getProperty ("k", {}).toString();
        const auto t = e.getProperty ("t", {}).toString();
        const auto text = [&e] (const char* name) { return e.getProperty (name, {}).toString(); };
        Block b;

        // The same rule as in putBlock: an error status does not come back into the feed.
        if (k == "status" && isErrorStatus (t))
            continue;

        if (k == "user")
        {
            b.kind = FeedView::user;
            b.text = t;
        }
        else if (k == "status")
        {
            b.kind = FeedView::status;
            b.text = t;
        }
        else if (k == "prose")
        {
            b.kind = FeedView::prose;
            b.text = t.trim();
        }
        else if (k == "meta")
        {
            b.kind = FeedView::meta;
            b.text = t;
        }
        else if (k == "delta")
        {
            b.kind = FeedView::delta;
            b.was = text ("was");
            b.now = text ("now");
        }
        else if (k == "question")
        {
            b.kind = FeedView::question;
            b.text = t;
            b.turn = text ("turn");
            b.options = linesOf (e.getProperty ("opts", {}));
            b.answered = intOr (e, "answered", -1);
        }
        else if (k == "plan")
        {
            juce::Array<int> done;

            for (const auto& piece : juce::StringArray::fromTokens (text ("done"), ",", ""))
                if (piece.trim().isNotEmpty())
                    done.add (piece.trim().getIntValue());

            b = Block::plan (text ("turn"), linesOf (e.getProperty ("steps", {})), intOr (e, "cur", 0), done, 0);
        }
        else if (k == "verbs")
        {
            b.kind = FeedView::verbs;
            b.hasMoves = (bool) e.getProperty ("moves", false);
            b.jumpStem = text ("js");
            b.jumpType = text ("jt");
        }
        else if (k == "tool")
        {
            b.kind = FeedView::tool;
            b.toolVerb = text ("verb");
            b.target = text ("target");
            b.toolWas = text ("was");
            b.toolNow = text ("now");
            b.toolKey = text ("key");
            b.failed = (bool) e.getProperty ("failed", false);
            b.noResult = (bool) e.getProperty ("noresult", false);
            b.detail = linesOf (e.getProperty ("detail", {}));

            if (auto* sounds = e.getProperty ("sounds", {}).getArray())
                for (const auto& sound : *sounds)
                    if (const auto file = sound.getProperty ("file", {}).toString(); file.isNotEmpty())
                    {
                        b.soundNames.add (sound.getProperty ("name", {}).toString());
                        b.soundNotes.add (sound.getProperty ("note", {}).toString());
                        b.soundFiles.add (file);
                    }
        }
        else if (k == "move")
        {
            Move m;
            m.type = text ("type");
            m.dev = text ("dev");
            m.stem = text ("stem");
            m.track = text ("track");
            m.value = text ("val");
            m.why = text ("why");
            m.verb = text ("verb");
            // An entry without a colour gets this light grey, fully opaque.
            m.colour = juce::Colour::fromString (e.hasProperty ("col") ? text ("col") : juce::String ("ffced3d7")).getARGB();
            m.preview = (bool) e.getProperty ("pv", false);
            b = Block::move (m, 0);
        }
        else
        {
            // An entry of an unknown kind gets no block, and the loop goes on with the next.
            continue;
        }

        // Runs after the branches because some of them replace the whole block. These are the two
        // kinds for which putBlock writes pictures.
        if (b.kind == FeedView::user || b.kind == FeedView::tool)
            picturesFromVar (e, b);

        feed.blocks.push_back (std::move (b));
    }

    feed.relayout();
    feed.scrollToBottom();
    // The feed now matches what was just read, so loading alone is no reason to save.
    historyDirty = false;
}
