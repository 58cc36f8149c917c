// The transcript of a chat session: one JSON entry per kept block, each on one line, led
// by the saved head (entries older than what the feed holds), and read back into blocks.
#include "daw/agent/panel/EngineerPanel.h"

using Block = EngineerPanel::FeedView::Block;
using FeedView = EngineerPanel::FeedView;

namespace feed_transcript_detail
{
    constexpr int mostLoaded = 1200;

    juce::String oneLine (const juce::var& entry)
    {
        return juce::JSON::toString (entry, true, 15);
    }

    juce::StringArray linesOf (const juce::var& text)
    {
        auto lines = juce::StringArray::fromLines (text.toString());
        lines.removeEmptyStrings (true);
        return lines;
    }

    int intOr (const juce::var& entry, const char* name, int fallback)
    {
        const auto value = entry.getProperty (name, {});
        return value.isVoid() ? fallback : (int) value;
    }

    void setPictures (juce::DynamicObject& o, const Block& b)
    {
        if (b.pictureFiles.isEmpty())
            return;

        juce::Array<juce::var> pictures;

        for (int i = 0; i < b.pictureFiles.size(); ++i)
        {
            auto* picture = new juce::DynamicObject();
            picture->setProperty ("f", b.pictureFiles[i]);

            if ((size_t) i < b.pictureSizes.size())
            {
                picture->setProperty ("w", b.pictureSizes[(size_t) i].first);
                picture->setProperty ("h", b.pictureSizes[(size_t) i].second);
            }

            pictures.add (juce::var (picture));
        }

        o.setProperty ("img", pictures);
    }
}

using namespace feed_transcript_detail;

juce::var EngineerPanel::blockToVar (const Block& b) const
{
    auto* o = new juce::DynamicObject();
    juce::var entry (o);
    const auto put = [o] (const char* name, const juce::var& value) { o->setProperty (name, value); };

    switch (b.kind)
    {
        case FeedView::user:
            put ("k", "user");
            put ("t", b.text);
            setPictures (*o, b);
            return entry;

        case FeedView::status:
            if (b.ephemeral || isErrorStatus (b.text))
                return {};

            put ("k", "status");
            put ("t", b.text);
            return entry;

        case FeedView::move:
            put ("k", "move");
            put ("type", b.moveType);
            put ("dev", b.dev);
            put ("stem", b.stem);
            put ("track", b.track);
            put ("col", juce::Colour (b.colour).toString());
            put ("val", b.value);
            put ("why", b.why);

            if (b.preview)
                put ("pv", true);

            if (b.verb.isNotEmpty())
                put ("verb", b.verb);

            return entry;

        case FeedView::tool:
        {
            put ("k", "tool");
            put ("verb", b.toolVerb);
            put ("target", b.target);
            put ("was", b.toolWas);
            put ("now", b.pendingCall != 0 ? juce::String ("no result") : b.toolNow);
            put ("key", b.toolKey);
            put ("failed", b.failed);

            if (b.noResult || b.pendingCall != 0)
                put ("noresult", true);

            put ("detail", b.detail.joinIntoString ("\n"));

            if (! b.soundFiles.isEmpty())
            {
                juce::Array<juce::var> sounds;

                for (int i = 0; i < b.soundFiles.size(); ++i)
                {
                    auto* sound = new juce::DynamicObject();
                    sound->setProperty ("name", b.soundNames[i]);
                    sound->setProperty ("note", b.soundNotes[i]);
                    sound->setProperty ("file", b.soundFiles[i]);
                    sounds.add (juce::var (sound));
                }

                put ("sounds", sounds);
            }

            setPictures (*o, b);
            return entry;
        }

        case FeedView::prose:
            put ("k", "prose");
            put ("t", b.text);
            return entry;

        case FeedView::delta:
            put ("k", "delta");
            put ("was", b.was);
            put ("now", b.now);
            return entry;

        case FeedView::verbs:
            if (b.offerDoIt || b.offerRetry || b.offerPrint)
                return {};

            put ("k", "verbs");
            put ("moves", b.hasMoves);
            put ("js", b.jumpStem);
            put ("jt", b.jumpType);
            return entry;

        case FeedView::meta:
            put ("k", "meta");
            put ("t", b.text);
            return entry;

        case FeedView::question:
            put ("k", "question");
            put ("t", b.text);
            put ("turn", b.turn);
            put ("opts", b.options.joinIntoString ("\n"));
            put ("answered", b.answered);
            return entry;

        case FeedView::plan:
        {
            juce::StringArray done;

            for (auto step : b.doneSteps)
                done.add (juce::String (step));

            put ("k", "plan");
            put ("turn", b.turn);
            put ("steps", b.steps.joinIntoString ("\n"));
            put ("cur", b.current);
            put ("done", done.joinIntoString (","));
            return entry;
        }

        default:
            return {};
    }
}

void EngineerPanel::addToSavedHead (const juce::var& entry)
{
    if (savedHeadEntries > 0)
        savedHead << ",\n";

    savedHead << oneLine (entry);
    ++savedHeadEntries;

    if (entry.getProperty ("k", {}).toString() == "user")
    {
        ++savedHeadUserEntries;

        if (savedHeadBrief.isEmpty())
            savedHeadBrief = entry.getProperty ("t", {}).toString();
    }
}

void EngineerPanel::writeHistoryJson (juce::OutputStream& out) const
{
    out << "[";
    bool written = false;

    if (savedHeadEntries > 0)
    {
        out.write (savedHead.getData(), savedHead.getDataSize());
        written = true;
    }

    for (const auto& b : feed.blocks)
    {
        const auto entry = blockToVar (b);

        if (entry.isVoid())
            continue;

        if (written)
            out << ",\n";

        out << oneLine (entry);
        written = true;
    }

    out << "]\n";
}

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
        cut = n - mostLoaded;

        for (int i = cut; i < n; ++i)
            if (entries->getReference (i).getProperty ("k", {}).toString() == "user")
            {
                cut = i;
                break;
            }

        for (int i = 0; i < cut; ++i)
            addToSavedHead (entries->getReference (i));
    }

    for (int i = cut; i < n; ++i)
    {
        const auto& e = entries->getReference (i);
        const auto k = e.getProperty ("k", {}).toString();
        const auto t = e.getProperty ("t", {}).toString();
        const auto text = [&e] (const char* name) { return e.getProperty (name, {}).toString(); };
        Block b;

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
            m.colour = juce::Colour::fromString (e.hasProperty ("col") ? text ("col") : juce::String ("ffced3d7")).getARGB();
            m.preview = (bool) e.getProperty ("pv", false);
            b = Block::move (m, 0);
        }
        else
        {
            continue;
        }

        if (b.kind == FeedView::user || b.kind == FeedView::tool)
            picturesFromVar (e, b);

        feed.blocks.push_back (std::move (b));
    }

    feed.relayout();
    feed.scrollToBottom();
    historyDirty = false;
}
