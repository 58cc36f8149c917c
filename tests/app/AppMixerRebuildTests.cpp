// The mixer and the header column kept up to date through routing edits made in the window,
// with the shipped brain planning them: after each edit and each undo, every strip's send
// row and the return strips are those the edit's returns call for, and the views are the
// ones a build from nothing would show; a strip (and a header row) that shows the same track
// as before is the same component. (A bus the undo took away staying away after the brain's
// next answer is a core test: tests/core/CoreRoutingUndoBrainTests.cpp.)
#include "daw/agent/SharedBrain.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/timeline/TrackHeadColumn.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <functional>
#include <vector>

namespace
{
    namespace te = tracktion::engine;

    // Gives the letter a return is labelled with by its place in the track order: index 0 is "A",
    // 1 is "B", and index 26 wraps round to "A" again. The index must not be negative, since -1
    // would land on the character before "A".
    juce::String returnLetter (int index)  { return juce::String::charToString ((juce::juce_wchar) ('A' + index % 26)); }

    // Fixture with a whole window on a fresh "Song" folder holding the blank tracks A, B and C, no
    // returns and an empty undo history. The helpers put the same facts into text twice, once read
    // from the edit and once from the components, so a mismatch shows up as a readable difference
    // between two strings.
    class AppMixerRebuild : public qtest::TempHomeTest
    {
    protected:
        // Held by pointer so that TearDown can end them at a chosen moment, after the window and
        // the shared brain have gone.
        std::unique_ptr<qtest::ScopedEnv> brain, noAutoBrain;
        std::unique_ptr<DawComponent> w;

        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            // Both variables are in place, and a shared brain left by an earlier test is dropped,
            // before the window is made, so the window never starts under the earlier settings.
            brain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            SharedBrain::instance().discard();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            // The edit appears while the message loop runs, not necessarily by the time the
            // constructor returns. If it never comes, the fatal failure skips the test body but
            // googletest still calls TearDown, which therefore has to cope with a half-made
            // fixture.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return w->getEdit() != nullptr; }, 10000));
            w->stopSessionTimer();

            auto& edit = *w->getEdit();

            // The track list is fetched anew on every round because the array is a copy that a
            // deletion does not shorten.
            while (! te::getAudioTracks (edit).isEmpty())
                edit.deleteTrack (te::getAudioTracks (edit).getFirst());

            for (const auto* name : { "A", "B", "C" })
            {
                // Filled in by addBlankAudioTrack through its last argument. The chain is then
                // entered under the track's name in trackedNodes, since these tracks are made
                // behind the window's back and not by one of its commands.
                te::DeviceChainPlugin* chain = nullptr;
                dawsession::addBlankAudioTrack (edit, name, &chain);
                w->trackedNodes[name] = chain;
            }

            // The deletions and additions above must not be undoable, or an undo in a test could
            // reach back into the set-up. The views are built after that, from the three tracks as
            // they now stand.
            edit.getUndoManager().clearUndoHistory();
            w->buildTrackUI();
            ASSERT_TRUE (w->ensureBrain());

            // On screen, so the strips' live refresh follows the model.
            w->setBounds (0, 0, 1600, 1000);
            w->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            w->setVisible (true);
        }

        void TearDown() override
        {
            // The window may still have a run going when a test ends or fails early. It gets up to
            // 30 seconds to finish; the result is ignored, so the teardown goes on either way.
            if (w != nullptr)
                qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000);

            // Taken down in the reverse order of the set-up: the window first, then the shared
            // brain, then the environment both were started under, and the temporary home last.
            w.reset();
            SharedBrain::instance().discard();
            noAutoBrain.reset();
            brain.reset();
            qtest::TempHomeTest::TearDown();
        }

        // Sends a command by its key, with the arguments written as JSON text. The returned "ok"
        // speaks for the command being accepted; the change to the tracks may come later from the
        // run thread, so callers pump the message loop until they see it.
        juce::var run (const juce::String& key, const juce::String& args)
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        // Names in the edit's track order. Both listings walk this order, and it also decides the
        // order and the letters of the returns.
        juce::StringArray trackNames()
        {
            juce::StringArray names;

            for (auto* track : te::getAudioTracks (*w->getEdit()))
                names.add (track->getName());

            return names;
        }

        // The ids of the returns in track order. The prefix "return:" is seven characters long, so
        // "return:reverb" gives "reverb"; an id's index in this list is what returnLetter turns
        // into its letter.
        juce::StringArray returnIds()
        {
            juce::StringArray ids;

            for (const auto& name : trackNames())
                if (name.startsWith ("return:"))
                    ids.add (name.substring (7));

            return ids;
        }

        /** A strip's send row as it shows it: "target/label" per knob. */
        static juce::String sendRowOf (const ChannelStrip& strip)
        {
            juce::StringArray row;

            // The knobs lead the loop. A StringArray answers an index past its end with an empty
            // string, so a short list of targets or labels does no harm here; a count of knobs
            // unlike the count of targets is reported by the suffix below.
            for (int i = 0; i < strip.sendKnobs.size(); ++i)
                row.add (strip.sendTargets[i] + "/" + strip.sendLabels[i]);

            return row.joinIntoString (" ") + (strip.sendKnobs.size() == strip.sendTargets.size() ? "" : " (knobs missing)");
        }

        /** What the edit calls for, track by track: each track's strip with the send row of
            every return (a return's: the later ones), each return strip with its name and
            letter, and each header row's sends. */
        juce::String modelShown()
        {
            const auto ids = returnIds();
            juce::StringArray lines;

            for (const auto& name : trackNames())
            {
                // This track is passed over in both listings, so it needs neither a strip nor a
                // header row.
                if (name == "sink:null")
                    continue;

                juce::StringArray row;
                const bool isReturn = name.startsWith ("return:");
                // For an ordinary track this is -1, so the loop below starts at 0 and takes in
                // every return. With the returns reverb and delay, track A gives "reverb/A
                // delay/B", the reverb's own strip (index 0) gives "delay/B", and the delay's
                // (index 1) gives an empty row.
                const int own = isReturn ? ids.indexOf (name.substring (7)) : -1;

                for (int i = own + 1; i < ids.size(); ++i)
                    row.add (ids[i] + "/" + returnLetter (i));

                lines.add (name + (isReturn ? " [" + name.substring (7) + " " + returnLetter (own) + "]" : juce::String())
                           + ": " + row.joinIntoString (" "));
                // A header row carries bare ids without letters, and a return's header row has no
                // sends at all, unlike its strip.
                lines.add ("  head " + name + ": " + (isReturn ? juce::String() : ids.joinIntoString (" ")));
            }

            return lines.joinIntoString ("\n");
        }

        /** The same, as the window's strips and header rows show it. */
        juce::String viewShown()
        {
            juce::StringArray lines;

            // Goes by the edit's tracks and not by the strips, so its lines pair up with those of
            // modelShown. A strip left over from a track that has gone is not seen here;
            // wholeViews, which walks the strips themselves, brings it out.
            for (const auto& name : trackNames())
            {
                if (name == "sink:null")
                    continue;

                // A missing strip becomes the text "no strip", which turns it into a readable
                // mismatch instead of a null access.
                const auto* strip = w->stripFor (name);
                const bool isReturn = name.startsWith ("return:");
                lines.add (name
                           + (isReturn && strip != nullptr ? " [" + strip->displayName + " " + strip->letter + "]" : juce::String())
                           + ": " + (strip != nullptr ? sendRowOf (*strip) : juce::String ("no strip")));

                // Kept apart from an empty list of sends: a row that is there but sends nowhere
                // gives an empty string, as modelShown expects of a return.
                juce::String head = "no row";

                if (w->trackHeads != nullptr)
                    for (int i = 0; i < w->trackHeads->specs.size() && i < w->trackHeads->rows.size(); ++i)
                        if (w->trackHeads->specs[i].id == name)
                            head = w->trackHeads->rows[i]->sendIds.joinIntoString (" ");

                lines.add ("  head " + name + ": " + head);
            }

            return lines.joinIntoString ("\n");
        }

        /** Everything the strips and header rows were made up with, in order. */
        juce::String wholeViews()
        {
            // Describes the components by what they show and never by their addresses, so two sets
            // of strips can be compared even when one of them was made anew. The strips come in
            // their own order, which makes a wrong order a difference too.
            juce::StringArray lines;

            for (auto* strip : w->strips)
            {
                juce::StringArray tips;

                for (auto* knob : strip->sendKnobs)
                    tips.add (knob->getTooltip());

                // A missing group reads as "-", a strip with a fold button as "fold" or "folded".
                // The last field tells a strip that sits in a parent from one that was kept but
                // never put back, which would otherwise look the same here.
                lines.add (strip->key + " | " + strip->displayName + " | " + strip->letter + " | "
                           + strip->headColour.toString() + " | " + (strip->groupTrack != nullptr ? strip->groupTrack->getName() : "-")
                           + " | " + (strip->hasFoldButton ? "fold" : "") + (strip->folded ? "ed" : "") + " | "
                           + (strip->isReturn ? "return " + strip->returnId : juce::String()) + " | " + sendRowOf (*strip)
                           + " | " + tips.joinIntoString (";") + " | " + (strip->getParentComponent() != nullptr ? "shown" : "loose"));
            }

            if (w->trackHeads != nullptr)
                for (int i = 0; i < w->trackHeads->specs.size(); ++i)
                {
                    const auto& spec = w->trackHeads->specs.getReference (i);
                    juce::StringArray labels;

                    // The specs lead this loop, and a spec that has no row yet is still listed,
                    // with no knobs.
                    if (i < w->trackHeads->rows.size())
                        for (auto* knob : w->trackHeads->rows[i]->sends)
                            labels.add (knob->label + ":" + knob->getTooltip());

                    lines.add ("head " + spec.id + " | " + spec.name + " | " + spec.letter + " | " + juce::String (spec.depth)
                               + " | " + juce::String (spec.childCount) + " | " + labels.joinIntoString (";"));
                }

            return lines.joinIntoString ("\n");
        }

        /** The views made again from nothing show what the kept ones showed. */
        void expectAsBuiltFromNothing (const juce::String& step)
        {
            // The text has to be taken before the strips and the header column are dropped.
            // Afterwards the components are new ones, so a caller that checks for kept components
            // must do so before this call and take fresh pointers after it.
            const auto kept = wholeViews();

            while (! w->strips.isEmpty())
                w->strips.removeLast();

            w->trackHeads.reset();
            w->buildTrackUI();
            EXPECT_EQ (kept, wholeViews()) << step;
        }

        /** The send knobs show the send levels of the edit once the live refresh ran. */
        bool knobsShowTheSends()
        {
            // The levels arrive with the live refresh and not with the edit, so callers poll this.
            // A knob may be off by up to 0.05; a strip without send knobs passes.
            for (auto* strip : w->strips)
                for (int i = 0; i < strip->sendKnobs.size() && i < strip->sendTargets.size(); ++i)
                    if (std::abs (strip->sendKnobs[i]->getValue() - (double) w->stripSendLevel (strip->key, strip->sendTargets[i])) > 0.05)
                        return false;

            return true;
        }
    };
}

TEST_F (AppMixerRebuild, EveryRoutingEditAndItsUndoShowsTheEditsReturnsOnTheKeptStrips)
{
    // One routing edit, with the sign that it has happened and the strips it must leave alone.
    struct Step
    {
        const char* what;
        std::function<void()> edit;
        // Polled while the message loop runs, because the edit's effect can come well after the
        // command has returned.
        std::function<bool()> done;
        /** The strips (by key) that must be the very components they were before the edit. */
        std::vector<const char*> kept;
        /** What takes the edit back: empty for an undo. */
        std::function<void()> back = {};
    };

    // Makes a question that is asked afresh at every poll. It keeps the bare pointer to the name,
    // which is fine for the string literals used in the table.
    auto has = [this] (const char* name) { return [this, name] { return w->trackByExactName (name) != nullptr; }; };
    auto lacks = [this] (const char* name) { return [this, name] { return w->trackByExactName (name) == nullptr; }; };
    auto command = [this] (const char* key, const char* args)
    {
        return [this, key, args] { EXPECT_TRUE ((bool) run (key, args)["ok"]) << key << " " << args; };
    };

    // The steps build on each other, so their order matters: "bus.remove" needs the bus that
    // "group.create" made of A and B. The kept lists claim no more than they name; making the bus
    // says nothing of the strips of A and B, and the rename leaves out "return:reverb", whose key
    // goes away. The send is set to -6 dB, so a level above -7 tells that it has arrived.
    const std::vector<Step> steps {
        { "a reverb return", command ("return.add", R"({"kind": "reverb"})"), has ("return:reverb"), { "A", "B", "C", "master" } },
        { "a send into it", command ("send.set", R"({"source": "A", "return": "reverb", "gain_db": -6})"),
          [this] { return w->stripSendLevel ("A", "reverb") > -7.0f; }, { "A", "B", "C", "return:reverb", "master" } },
        { "a delay return", command ("return.add", R"({"kind": "delay"})"), has ("return:delay"),
          { "A", "B", "C", "return:reverb", "master" } },
        { "a track added", command ("track.add_blank", R"({"name": "D"})"), has ("D"),
          { "A", "B", "C", "return:reverb", "return:delay", "master" } },
        { "a track moved", [this] { w->reorderTrack ("C", "A"); },
          [this] { return trackNames().indexOf ("C") < trackNames().indexOf ("A"); }, { "A", "B", "C", "D", "return:reverb", "master" } },
        { "a bus made", command ("group.create", R"({"stems": ["A", "B"]})"), has ("bus:Bus"), { "C", "D", "return:delay", "master" } },
        { "the bus removed", command ("bus.remove", R"({"id": "Bus"})"), lacks ("bus:Bus"), { "C", "D", "return:delay", "master" } },
        { "the delay removed", command ("return.remove", R"({"id": "delay"})"), lacks ("return:delay"),
          { "A", "D", "return:reverb", "master" } },
        { "a track deleted", command ("track.delete", R"({"track": "D"})"), lacks ("D"), { "A", "B", "C", "return:reverb", "master" } },
        { "the reverb renamed", command ("return.rename", R"({"id": "reverb", "new_name": "Hall"})"), has ("return:Hall"),
          { "A", "B", "C", "master" } },
    };

    // Entry i is what the views showed just before step i, which is also what they must show once
    // step i is undone.
    std::vector<juce::String> shownBefore;

    for (const auto& step : steps)
    {
        shownBefore.push_back (wholeViews());
        // A SafePointer turns null when its component is deleted. With bare pointers, a strip made
        // again at the same address would pass for the old one.
        std::vector<std::pair<juce::String, juce::Component::SafePointer<ChannelStrip>>> before;

        for (const auto* key : step.kept)
        {
            ASSERT_NE (w->stripFor (key), nullptr) << step.what << ": " << key;
            before.emplace_back (key, w->stripFor (key));
        }

        step.edit();
        // Waits for the run to end as well as for the visible result, so the next step does not
        // start into a run that is still at work.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && step.done(); }, 60000))
            << step.what << " never happened; status: " << w->statusText;
        EXPECT_TRUE (qtest::pumpUntil ([this] { return viewShown() == modelShown(); }, 10000)) << step.what;
        // Asks the same as the wait above, but on a failure it prints both listings, where the
        // wait can report no more than a timeout.
        EXPECT_EQ (viewShown(), modelShown()) << step.what;

        for (const auto& [key, strip] : before)
        {
            // Two separate claims: the old component still lives, and it is still the one the
            // window finds under that key.
            EXPECT_NE (strip.getComponent(), nullptr) << step.what << ": the strip of " << key << " was made again";
            EXPECT_EQ (w->stripFor (key), strip.getComponent()) << step.what << ": " << key;
        }

        EXPECT_TRUE (qtest::pumpUntil ([this] { return knobsShowTheSends(); }, 10000)) << step.what;
        // Comes last in the step because it throws away the very strips whose survival was just
        // checked. The next step then starts from freshly built ones.
        expectAsBuiltFromNothing (step.what);
    }

    // Each step undone, newest first: the views show what they showed before it.
    for (int i = (int) steps.size(); --i >= 0;)
    {
        const auto& step = steps[(size_t) i];
        const auto undone = juce::String ("undo of ") + step.what;

        if (step.back != nullptr)
            step.back();
        else
            EXPECT_TRUE ((bool) run ("edit.undo", "{}")["ok"]) << undone;

        // A single undo has to take back the whole step, including the part the brain's plan
        // added. The comparison is with the full description, so tooltips, colours, order and
        // grouping must return as well as the sends.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning() && wholeViews() == shownBefore[(size_t) i]; },
                                       30000))
            << undone;
        EXPECT_EQ (wholeViews(), shownBefore[(size_t) i]) << undone;
        EXPECT_EQ (viewShown(), modelShown()) << undone;
        EXPECT_TRUE (qtest::pumpUntil ([this] { return knobsShowTheSends(); }, 10000)) << undone;
        expectAsBuiltFromNothing (undone);
    }
}

// Follows one strip, the header rows and the column as components through two added returns, and
// looks at where the new knobs end up.
TEST_F (AppMixerRebuild, AReturnAddedKeepsEveryStripAndHeaderRowAndGivesEachItsKnob)
{
    std::vector<juce::Component::SafePointer<juce::Component>> rowsBefore;

    for (auto* row : w->trackHeads->rows)
        rowsBefore.emplace_back (row);

    const juce::Component::SafePointer<ChannelStrip> a (w->stripFor ("A"));
    const juce::Component::SafePointer<TrackHeadColumn> column (w->trackHeads.get());
    ASSERT_NE (a.getComponent(), nullptr);
    EXPECT_TRUE (a->sendKnobs.isEmpty());

    EXPECT_TRUE ((bool) run ("return.add", R"({"kind": "reverb"})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning() && w->trackByExactName ("return:reverb") != nullptr; },
                                   60000))
        << w->statusText;

    EXPECT_EQ (w->stripFor ("A"), a.getComponent()) << "the strip of a track that stayed is kept";
    // The comparison above would also hold if both sides were null, so this rules that out before
    // the strip is used.
    ASSERT_NE (a.getComponent(), nullptr);
    ASSERT_EQ (a->sendKnobs.size(), 1);
    EXPECT_EQ (a->sendTargets, juce::StringArray ("reverb"));
    EXPECT_EQ (a->sendKnobs[0]->getParentComponent(), &a->sendContent);
    EXPECT_EQ (w->trackHeads.get(), column.getComponent()) << "the header column is kept";

    // The rows are compared by index, which works because the return's track comes after the
    // others: the old rows keep their places and one row is added at the end.
    for (size_t i = 0; i < rowsBefore.size(); ++i)
    {
        ASSERT_NE (rowsBefore[i].getComponent(), nullptr) << "header row " << i << " was made again";
        EXPECT_EQ (w->trackHeads->rows[(int) i], rowsBefore[i].getComponent());
        EXPECT_EQ (w->trackHeads->rows[(int) i]->sendIds, juce::StringArray ("reverb"));
    }

    ASSERT_EQ (w->trackHeads->rows.size(), (int) rowsBefore.size() + 1) << "one row for the return";
    EXPECT_TRUE (w->trackHeads->rows.getLast()->sends.isEmpty()) << "a return row sends nowhere";

    // A second return: the first knob stays, the new one comes after it.
    auto* firstKnob = a->sendKnobs[0];
    EXPECT_TRUE ((bool) run ("return.add", R"({"kind": "delay"})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning() && w->trackByExactName ("return:delay") != nullptr; },
                                   60000));
    ASSERT_EQ (w->stripFor ("A"), a.getComponent());
    ASSERT_EQ (a->sendKnobs.size(), 2);
    // The knob for the reverb is the same component as before, so a new return adds to the send
    // row and does not rebuild it.
    EXPECT_EQ (a->sendKnobs[0], firstKnob);
    EXPECT_EQ (a->sendTargets, juce::StringArray ({ "reverb", "delay" }));
    EXPECT_EQ (a->sendLabels, juce::StringArray ({ "A", "B" }));
}

// Renames a return and then a bus, each followed by an undo and a redo, and asks at every stop
// whether the track, the strip, the window's record and the brain's own answer agree on the name.
TEST_F (AppMixerRebuild, ARenameOfAReturnOrABusIsOneUndoStepAndTheBrainFollowsIt)
{
    // True when no run is going, no coedit is queued and none is being sent. Counting undo steps
    // or undoing any earlier could catch a rename halfway.
    auto idle = [this] { return ! w->runThread.isThreadRunning() && w->queuedCoedits().isEmpty() && ! w->coeditFlushInFlight.load(); };
    // The ids in the window's record of the plan, joined by commas. It equals a single id just
    // when that return is the only one listed, so a leftover under the old name fails the
    // comparison; a missing list gives an empty string.
    auto brainReturns = [this]
    {
        juce::StringArray ids;

        if (auto* list = w->brainRouting["send_returns"]["returns"].getArray())
            for (auto& r : *list)
                ids.add (r["id"].toString());

        return ids.joinIntoString (",");
    };

    // Puts something behind each name that a rename could lose: a send from C into the return, and
    // A and B as members of the bus. These are fatal checks because the cases below mean nothing
    // without them.
    ASSERT_TRUE ((bool) run ("return.add", R"({"kind": "reverb"})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && w->trackByExactName ("return:reverb") != nullptr; }, 60000)) << w->statusText;
    ASSERT_TRUE ((bool) run ("group.create", R"({"stems": ["A", "B"]})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && w->trackByExactName ("bus:Bus") != nullptr; }, 60000)) << w->statusText;
    ASSERT_TRUE ((bool) run ("send.set", R"({"source": "C", "return": "reverb", "gain_db": -6})")["ok"]);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && w->stripSendLevel ("C", "reverb") > -7.0f; }, 60000));

    struct Case { const char* kind; const char* command; const char* args; const char* before; const char* after; };
    // Both cases run in the same window, one after the other. The first ends on its redo, so the
    // return is already called "Hall" while the bus is renamed.
    const Case cases[] = {
        { "return", "return.rename", R"({"id": "reverb", "new_name": "Hall"})", "return:reverb", "return:Hall" },
        { "bus", "bus.rename", R"({"id": "Bus", "new_name": "Drums"})", "bus:Bus", "bus:Drums" },
    };

    for (const auto& c : cases)
    {
        const auto stepsBefore = w->getEdit()->getUndoManager().getUndoDescriptions().size();
        ASSERT_TRUE ((bool) run (c.command, c.args)["ok"]) << c.command;
        ASSERT_TRUE (qtest::pumpUntil ([&] { return idle() && w->trackByExactName (c.after) != nullptr; }, 60000)) << w->statusText;
        EXPECT_EQ (w->getEdit()->getUndoManager().getUndoDescriptions().size(), stepsBefore + 1) << c.command << ": one undo step";

        // Undo has to come first, since there is nothing to redo until then. For the return, the
        // undo must show "return:reverb" and lose "return:Hall"; the redo swaps the two.
        for (const bool undo : { true, false })
        {
            const auto* shown = undo ? c.before : c.after;
            const auto* gone = undo ? c.after : c.before;
            const juce::String what = juce::String (undo ? "undo of " : "redo of ") + c.command;
            // The part after the colon, "reverb" from "return:reverb", which is how the plan and
            // the strip name it.
            const auto id = juce::String (shown).fromFirstOccurrenceOf (":", false, false);

            ASSERT_TRUE ((bool) run (undo ? "edit.undo" : "edit.redo", "{}")["ok"]) << what;
            EXPECT_TRUE (qtest::pumpUntil ([&] { return idle() && w->trackByExactName (shown) != nullptr; }, 30000)) << what;
            // The other name must be gone, or a rename that added a second track would pass.
            EXPECT_EQ (w->trackByExactName (gone), nullptr) << what;
            ASSERT_NE (w->stripFor (shown), nullptr) << what;
            EXPECT_EQ (w->stripFor (gone), nullptr) << what;

            // The window's record of the brain's plan, and the brain's own plan, name it as the edit does.
            if (juce::String (c.kind) == "return")
            {
                EXPECT_EQ (w->stripFor (shown)->displayName, id) << what;
                // The record of the plan may settle after the track has its name back, hence the
                // wait.
                EXPECT_TRUE (qtest::pumpUntil ([&] { return brainReturns() == id; }, 10000)) << what << ": " << brainReturns();
                // Asked as the window asks it: with the routing the edit holds.
                const auto plan = w->brain.request ("boot_sync", w->withEditRouting (juce::var (new juce::DynamicObject())), 30000);
                ASSERT_TRUE (plan["send_returns"]["returns"].isArray()) << what;
                EXPECT_EQ (plan["send_returns"]["returns"][0]["id"].toString(), id) << what;
                EXPECT_EQ (plan["send_returns"]["returns"][0]["kind"].toString(), "reverb") << what;
                // The send is looked up under the id the return has now. The -6 dB set at the
                // start must have moved with the name through every undo and redo.
                EXPECT_NEAR ((double) plan["send_returns"]["sends"]["C"][juce::Identifier (id)], -6.0, 0.1) << what;
                EXPECT_GT (w->stripSendLevel ("C", id), -7.0f) << what;
            }
            else
            {
                EXPECT_TRUE (qtest::pumpUntil ([&] { return w->brainRouting["buses"].hasProperty (juce::Identifier (id)); }, 10000)) << what;
                const auto plan = w->brain.request ("boot_sync", w->withEditRouting (juce::var (new juce::DynamicObject())), 30000);
                ASSERT_TRUE (plan["buses"].isObject()) << what;
                // Exactly one bus: the old name must not live on in the plan next to the new one.
                EXPECT_EQ (plan["buses"].getDynamicObject()->getProperties().size(), 1) << what;
                EXPECT_EQ (plan["buses"][juce::Identifier (id)].size(), 2) << what << ": its members stay";
                auto* a = w->trackByExactName ("A");
                ASSERT_NE (a, nullptr);
                // Being listed as a member is not enough; the audio of A must really run into the
                // track that bears the name.
                auto* into = a->getOutput().getDestinationTrack();
                EXPECT_TRUE (into != nullptr && into->getName() == shown) << what;
            }
        }
    }
}
