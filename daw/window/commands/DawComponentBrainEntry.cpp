// The brain's command requests as the session window shows them: the tool line, the glow
// and the question in a dialog of its own around the session's entry (the hold while the
// user's hand is down, the guards, the answer with what the command changed and the
// co-edits it takes are the core's: daw/core/brain/BrainEntry.h). What is shown after the
// request runs is posted with a weak reference to the window.
#include "daw/core/RenameCarry.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/brain/MixApply.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/window/DawComponent.h"

#include "engine/io/CheckedNumbers.h"

#include <optional>

namespace brain_entry_detail
{
    /** The sound row note of one rendered sound: its length, then its peak or "silent". */
    juce::String renderedSoundNote (const juce::var& sound)
    {
        auto note = juce::String ((double) sound.getProperty ("length_s", 0.0), 2) + " s";
        const auto peak = sound.hasProperty ("peak_dbfs") ? sound["peak_dbfs"] : sound["peak_dbtp"];

        if (peak.isVoid())
            return note + "   silent";

        return note + "   peak " + juce::String ((double) peak, 1) + " dB";
    }

    /** What a finished command leaves on its tool line besides its values: the sounds a
        render or a pack job made (a play row each) and the picture a snapshot took. */
    void completeToolLineMedia (EngineerPanel& panel, int line, const juce::String& key, const juce::var& reply,
                                bool ok, const juce::File& chats)
    {
        if (key == "sound.render" || key == "pack.add" || key == "pack.multisample")
        {
            juce::StringArray names, notes, files;

            if (const auto* sounds = reply[key == "pack.multisample" ? "zones" : "sounds"].getArray())
                for (const auto& sound : *sounds)
                    if (const auto file = sound.getProperty ("file", {}).toString(); file.isNotEmpty())
                    {
                        names.add (sound.getProperty ("name", "sound").toString());
                        notes.add (renderedSoundNote (sound));
                        files.add (file);
                    }

            if (! files.isEmpty())
                panel.toolSounds (line, names, notes, files);
        }
        else if (key == "view.snapshot" && ok)
        {
            if (const auto file = reply.getProperty ("file", {}).toString(); file.isNotEmpty())
                panel.toolPicture (line, agentpictures::storedPath (juce::File (file), chats),
                                   tracktion::engine::checked::toInt (reply.getProperty ("w", 0)), tracktion::engine::checked::toInt (reply.getProperty ("h", 0)));
        }
    }
}

using namespace brain_entry_detail;


namespace brain_entry_detail
{
    /** The keyboard focus of a question, so that no button of it holds the focus: Return and
        Space there do nothing; Tab moves on to the buttons. */
    class FocusHolder : public juce::Component
    {
    public:
        FocusHolder()
        {
            setWantsKeyboardFocus (true);
            setExplicitFocusOrder (1);
            setSize (1, 1);
            setTitle ("Question");
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            return key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey);
        }
    };
}

//==============================================================================
void DawComponent::handleBrainRequest (const juce::String& key, const juce::var& args, int turn, BrainReply reply)
{
    dawcore::brainentry::request (*session, key, args, turn, brain.currentDawRequest.load(), std::move (reply));
}

void DawComponent::forgetBrainRequest (int requestNumber)
{
    // An export's answer is dropped and the export cancelled, or a sound's waiter goes
    // uncalled; else a question still asked is withdrawn (questionWithdrawn) and its answer
    // runs nothing.
    dawcore::brainentry::abandon (*session, requestNumber);
}

void DawComponent::questionWithdrawn (const juce::String& question)
{
    // The dialogs of the requests the brain gave up on; closed once found, as closing one
    // answers it.
    juce::ignoreUnused (question);
    const auto& asked = session->askedRequests();
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> withdrawn;

    for (const auto& [number, alert] : openConfirmations)
        if (const auto open = asked.find (number); open != asked.end() && open->second.abandoned && alert != nullptr)
            withdrawn.add (alert);

    for (auto& alert : withdrawn)
        if (alert != nullptr)
            alert->exitModalState (0);
}

//==============================================================================
std::function<void()> DawComponent::brainRoutingStarts (const juce::var& args)
{
    // The tool line and the glow of the command the payload came with.
    const auto command = args.getProperty ("command", juce::String()).toString();

    if (command.isEmpty())
        return {};

    const auto asked = args.getProperty ("asked", {});
    const int line = toolCallFor (command, asked.isObject() ? asked : juce::var (new juce::DynamicObject()), {}, "route",
                                  args.getProperty ("status", "routing applied").toString());
    glowForAgentCommand (command, asked, juce::var(), {});

    return [weak = juce::WeakReference<DawComponent> (this), line]
    {
        if (auto* w = weak.get(); w != nullptr && line != 0 && w->engineerPanel != nullptr)
            w->engineerPanel->toolDone (line, true, {}, "done", {});
    };
}

void DawComponent::takeSendsNotPlacedInto (juce::var& reply)
{
    dawcore::mixresults::takeSendsNotPlacedInto (*session, reply);
}

juce::String DawComponent::sendRemovalCoedit (const std::pair<juce::String, juce::String>& send)
{
    return dawcore::mixapply::sendRemovalCoedit (send);
}

void DawComponent::queueTrackRename (const juce::String& oldName, const juce::String& newName)
{
    dawcore::renamecarry::owed (*session, oldName, newName);
}

juce::var DawComponent::takePendingRenames()
{
    return dawcore::brainentry::takePendingRenames (*session);
}

juce::StringArray DawComponent::takeRenamesAndCoeditsInto (juce::var& reply)
{
    return dawcore::brainentry::takeRenamesAndCoeditsInto (*session, reply);
}

//==============================================================================
bool DawComponent::asksTheUser() const
{
    auto* top = getTopLevelComponent();
    return top != nullptr && top->isShowing();
}

void DawComponent::askForBrain (int requestNumber, const juce::String& question, bool forApp, std::function<void (int)> answer)
{
    auto* alert = new juce::AlertWindow ("Confirm", question, juce::MessageBoxIconType::QuestionIcon);
    alert->setTitle ("Confirm");
    alert->setDescription (question);
    // A yes is a click: "Do it" is no default and does not hold the keyboard focus (a holder
    // of its own does, taking Return and Space to nothing), so only a click on it or Tab to
    // it on purpose runs the command; Escape cancels.
    alert->addButton ("Do it", 1);
    alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // A chat app's question stands over the window: it holds the way to cut the apps off too.
    if (forApp)
        alert->addButton ("Turn remote MCP off", 2);

    // A chat app's question is answered already: no later word of the brain closes it.
    if (! forApp)
        openConfirmations[requestNumber] = alert;

    auto holder = std::make_shared<brain_entry_detail::FocusHolder>();
    alert->addCustomComponent (holder.get());
    int order = 2;

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            button->setMouseClickGrabsKeyboardFocus (false);
            button->setExplicitFocusOrder (order++);
        }

    juce::WeakReference<DawComponent> weak (this);
    alert->enterModalState (false, juce::ModalCallbackFunction::create ([weak, requestNumber, forApp, holder, answer] (int result)
    {
        auto* w = weak.get();

        if (w != nullptr && ! forApp)
            w->openConfirmations.erase (requestNumber);

        // A window that went took its session's turn with it; a chat app's ticket is still
        // settled.
        if ((w != nullptr || forApp) && answer != nullptr)
            answer (result);
    }), true);
    // It stays in front of the window: a click there cannot hide the question it waits on.
    alert->setAlwaysOnTop (true);
    alert->toFront (false);
}

void DawComponent::brainCommandRefused (const juce::String& key, const juce::var& args, const juce::String& refusal)
{
    // The session's ticks follow what the brain asks for at their full rate.
    wakeSession();
    const int line = toolCallFor (key, args, {});

    if (engineerPanel != nullptr)
        engineerPanel->toolDone (line, false, {}, "refused", refusal);
}

std::function<void (const juce::var&)> DawComponent::brainCommandStarts (const juce::String& key, const juce::var& args)
{
    wakeSession();
    const auto glow = glowBefore (key, args);
    const auto before = readCommandValue (key, args);
    const int line = toolCallFor (key, args, before);

    return [weak = juce::WeakReference<DawComponent> (this), key, args, line, before, glow] (const juce::var& reply)
    {
        if (auto* w = weak.get())
            w->showBrainCommandEnded (key, args, reply, line, before, glow);
    };
}

void DawComponent::performBrainCommand (const BrainRequest& request)
{
    dawcore::brainentry::perform (*session, request.key, request.args, request.turn, request.number, request.reply);
}

void DawComponent::showBrainCommandEnded (const juce::String& key, const juce::var& args, const juce::var& commandReply, int toolLine,
                                          const juce::String& before, const agentglow::Before& glow)
{
    glowForAgentCommand (key, args, commandReply, glow);

    const bool ok = dawcore::brainentry::replyOk (commandReply);
    const bool queued = ok && (bool) commandReply.getProperty ("queued", false);
    auto after = readCommandValue (key, args);

    if (after.isEmpty())
        after = ok ? "done" : "failed";

    if (queued)
        after = "queued";

    if (engineerPanel != nullptr)
        completeToolLineMedia (*engineerPanel, toolLine, key, commandReply, ok, projectDir.getChildFile ("chats"));

    if (engineerPanel != nullptr)
        engineerPanel->toolDone (toolLine, ok, queued ? juce::String() : before, after,
                                 commandReply.getProperty ("error", {}).toString());
}

void DawComponent::finishBrainCommand (const BrainRequest& request, const juce::var& commandReply, int toolLine,
                                       const juce::String& before, int coeditsBefore, int coeditsAfter, const agentglow::Before& glow)
{
    showBrainCommandEnded (request.key, request.args, commandReply, toolLine, before, glow);

    // The answer with what the command changed is the session's.
    const auto reply = dawcore::brainentry::completeReply (*session, request.key, request.args, commandReply, coeditsBefore, coeditsAfter);

    if (request.reply != nullptr)
        request.reply (reply);
}
