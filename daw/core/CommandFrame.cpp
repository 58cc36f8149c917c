// The gates and the key facts of the frame every command runs in.
#include "daw/core/CommandFrame.h"

#include "daw/app/CrashReporter.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/FrozenGate.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/Session.h"
#include "daw/session/DawTakeHold.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <vector>

namespace command_frame_detail
{
    /** The first command id of the catalogue and how many ids follow it. */
    constexpr int firstId = 10752, caseCount = 356;
    /** Ids inside the table that no command holds any more. */
    constexpr int retiredIds[] = { 10820, 10915 };
    constexpr int masterLimiterId = 11056;
    constexpr int loopId = 10806;

    bool isOneOf (int id, std::initializer_list<int> ids)
    {
        return std::find (ids.begin(), ids.end(), id) != ids.end();
    }

    // Holds everything that needs the key as text, so later lookups read plain flags and don't
    // compare strings for each command.
    dawcore::commandframe::KeyFacts factsOf (const dawcmd::Spec& row)
    {
        const juce::String key (row.key);
        dawcore::commandframe::KeyFacts f;
        // Kept ready as a std::string, so leaveBreadcrumb only has to copy characters.
        f.breadcrumb = ("command: " + key).toStdString();
        f.looksOnly = dawcmd::looksOnly (key);
        f.editsFrozenContent = dawcmd::editsFrozenContent (key);
        f.isView = juce::String (row.category) == "View";
        f.viewOperation = dawcmd::isViewCommand (row.id);
        f.isSave = key == "session.save";
        f.timeEdit = dawcore::isTimeEdit (key);
        return f;
    }
}

namespace dawcore::commandframe
{
using namespace command_frame_detail;

const KeyFacts* factsFor (const dawcmd::Spec* row)
{
    if (row == nullptr)
        return nullptr;

    // A flat array indexed by id minus the lowest id, which makes each lookup a single
    // subtraction.
    struct Table
    {
        int lowest = 0;
        std::vector<KeyFacts> facts;
    };

    // Built on the first call that brings a row; C++ runs the initialiser of a local static once,
    // even if threads meet here. The table is const afterwards, so the pointers factsFor hands out
    // stay valid.
    static const Table table = []
    {
        Table t;
        const auto& rows = dawcmd::specs();
        // Takes the lowest and highest id by search, so the rows needn't be sorted. The catalogue
        // must hold at least one row, since both iterators are read straight away.
        auto [low, high] = std::minmax_element (rows.begin(), rows.end(), [] (auto& a, auto& b) { return a.id < b.id; });
        t.lowest = low->id;
        // The range includes both ends, hence the + 1: ids 10 to 14 would need 5 entries. Ids in a
        // gap keep default facts, with an empty breadcrumb and every flag false.
        t.facts.resize ((size_t) (high->id - t.lowest + 1));

        for (int id = t.lowest; id <= high->id; ++id)
            if (auto* spec = dawcmd::specForId (id))
                t.facts[(size_t) (id - t.lowest)] = factsOf (*spec);

        return t;
    }();

    // The row has to come from the same catalogue, because its id is used as an index without a
    // range check.
    return &table.facts[(size_t) (row->id - table.lowest)];
}

const KeyFacts* leaveBreadcrumb (const dawcmd::Spec* row)
{
    const auto* facts = factsFor (row);

    // Without a row the previous breadcrumb stays in place.
    if (facts != nullptr)
        crashreport::copyBounded (crashreport::g_breadcrumb, facts->breadcrumb.c_str());

    return facts;
}

void becomeProjectFor (Session& session, const dawcmd::Spec* row)
{
    const auto* facts = factsFor (row);

    // Needs a row: an id the catalogue doesn't hold, like a command that only looks, leaves a
    // scratch session as it is.
    if (facts != nullptr && ! facts->looksOnly && session.isScratch())
        session.becomeProject ("the command " + juce::String (row->key));
}

bool movesPlayhead (int id)
{
    return isOneOf (id, { 10754, 10755, 10810, 10923, 10924, 10925, 10926, 10963, 10964, 11104 });
}

bool startsPlayback (int id)
{
    return isOneOf (id, { 10752, 10816, 10818, 10866, 10951, 10962, 10997, 11018, 11022 });
}

juce::String unknownIdRefusal (int commandId, const dawcmd::Spec* row)
{
    // Offset into the id range, valid from 0 to 355: 10752 gives 0, 11107 gives 355, and 11108
    // gives 356 and is refused.
    const auto index = commandId - firstId;

    if (index < 0 || index >= caseCount || isOneOf (commandId, { retiredIds[0], retiredIds[1] }))
        return "unknown command";

    // Comes before the test for a missing row, which would otherwise answer with the plain
    // "unknown command" and lose the advice on what to use instead.
    if (commandId == masterLimiterId)
        return "master.limiter is gone - add a limiter to the master with device.add "
               "{track: \"master\", type: \"limiter\"}";

    return row == nullptr ? juce::String ("unknown command") : juce::String();
}

juce::String gateRefusal (Session& session, int commandId, const juce::var& args, const dawcmd::Spec* row, const Gates& gates)
{
    const auto* facts = factsFor (row);
    // Says a refusal at once and hands the same text back, so a gate can do both in one return. A
    // gate that returns its text directly leaves the telling to the caller.
    const auto said = [&gates] (const juce::String& text)
    {
        if (gates.say != nullptr)
            gates.say (text);

        return text;
    };

    // The generic argument checks; no status line.
    juce::String text;

    // The first check that fails writes the text and stops the others, so a reply names one bad
    // argument at a time.
    if (dawcmd::badPathArg (args, text) || dawcmd::badNumericArg (args, text, false) || dawcmd::badScalarArg (args, text))
        return text;

    // A take in progress keeps the playhead and the loop where they are.
    if (gates.takeHoldsPlayhead && remoteguards::takeInProgress (session))
    {
        // On the deck the same arrow keys walk the pads and leave the playhead alone, so they pass
        // even while a take is in progress.
        if (movesPlayhead (commandId) && ! remoteguards::playheadKeySteersDeck (session, commandId))
            return said (dawsession::TakeHold::playheadRefusal());

        if (commandId == loopId)
            return said (dawsession::TakeHold::loopRefusal());
    }

    // A freeze render lets only "View" commands and saves through: the render changes
    // nothing of the edit until it has finished, so a save meanwhile keeps what there is.
    if (gates.renderLabel != nullptr && (facts == nullptr || ! (facts->isView || facts->isSave)))
        return juce::String (gates.renderLabel)
             + juce::String::fromUTF8 (" is rendering \xe2\x80\x94 try again when it has finished (a few seconds)");

    // Without an open edit the frozen and export gates have nothing to read, and only the clip
    // address check remains.
    if (auto* edit = session.edit())
    {
        if (facts != nullptr && facts->editsFrozenContent)
        {
            bool named = false;
            auto refusal = frozenContentRefusalOfNamed (session.tracks(), args, named);

            // The host is asked only when the arguments named no track. A command that names an
            // unfrozen track therefore isn't refused because of a frozen one in the selection. The
            // row can be used without a test here, as facts are null whenever it is.
            if (refusal.isEmpty() && ! named && gates.frozenUnnamed != nullptr)
                refusal = gates.frozenUnnamed (dawcmd::keyForId (row->id));

            if (refusal.isNotEmpty())
                return said (refusal);
        }

        if (facts != nullptr && facts->timeEdit)
            if (auto refusal = frozenTimeEditRefusal (*edit); refusal.isNotEmpty())
                return said (refusal);

        // Blocks only a start from standstill: when the transport already plays, the command
        // passes this gate.
        if (edit->isRendering() && startsPlayback (commandId) && ! edit->getTransport().isPlaying())
            return juce::String::fromUTF8 ("an export is rendering this project \xe2\x80\x94 playback and recording come back "
                                           "when it finishes");
    }

    // A clip command must name its clip.
    return dawcmd::clipAddressRefusal (commandId, args);
}
}
