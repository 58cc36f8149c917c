#pragma once

#include "AutomatableParameter.h"
#include "EditItemID.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

namespace tracktion::engine
{
class Edit;
class TempoSequence;

/** Something of an edit that owns automatable parameters (a plug-in, a rack's macros). */
class AutomatableEditItem
{
public:
    AutomatableEditItem (Edit&, const juce::ValueTree&);
    virtual ~AutomatableEditItem();

    Edit& edit;
    /** The item's id, read from (or written into) its tree when made. */
    const EditItemID itemID;
    /** The tree the item's parameters keep their curves in. */
    juce::ValueTree elementState;

    virtual juce::String getName() const = 0;

    /** The parameters in the order they were added. */
    juce::Array<AutomatableParameter*> getAutomatableParameters() const;
    int getNumAutomatableParameters() const                 { return automatableParams.size(); }
    AutomatableParameter::Ptr getAutomatableParameter (int index) const;
    AutomatableParameter::Ptr getAutomatableParameterByID (const juce::String& paramID) const;

    /** The parameters whose curves have points, in the order they were added. Keeps the
        list between calls and walks every parameter again only after curves were added to
        or taken from the item's tree or gained or lost points, so it stays cheap on items
        with thousands of parameters. */
    juce::Array<AutomatableParameter*> getParametersWithAutomationPoints() const;

    /** True when some parameter follows a curve with points. */
    bool isAutomationNeeded() const;
    /** Sets every automated parameter to its curve's value at a time. */
    void updateParameterStreams (TimePosition);

    /** Called before and after a tempo change for items whose own times follow the beats. */
    virtual void saveOwnTimesForTempoChange (TempoSequence&)    {}
    virtual void remapOwnTimesAfterTempoChange (TempoSequence&) {}

    /** The item listens to its tree once for all its parameters and hands each change to
        those it concerns: a change inside a curve to the parameters of that curve's id,
        anything else to all of them. A parameter registers here instead of listening to
        the tree itself, so a curve edit among thousands of parameters is not heard by
        every one of them. */
    void addParameterTreeListener (AutomatableParameter&, juce::ValueTree::Listener&);
    void removeParameterTreeListener (AutomatableParameter&, juce::ValueTree::Listener&);

    /** A count that moves whenever one of the item's parameters takes another value (set,
        moved by automation or a controller, read again from its property) or gains or loses a
        modifier, and, for a plug-in, whenever its tree changes: what was read of the values
        need only be read again once it moved, and a sleeping chain wakes when it moved. What
        a modifier adds moves without it. Compared, never read as a number. Any thread. */
    juce::uint32 getValuesMovedStamp() const noexcept    { return moves->stamp.load (std::memory_order_relaxed); }
    void noteValuesMoved() noexcept                      { moves->step(); }
    /** Has the item step a list's count with its own from now on (PluginList). */
    void joinValuesMovedList (const std::shared_ptr<std::atomic<juce::uint32>>& count)   { moves->joinList (count); }
    /** How many of the item's parameters have modifiers now (their values move without the
        stamp). */
    int getNumModulatedParameters() const noexcept      { return moves->modulated.load (std::memory_order_relaxed); }

private:
    friend class AutomatableParameter;
    const std::shared_ptr<ParameterValueMoves> moves = std::make_shared<ParameterValueMoves>();

    // Declared before the parameters, so that it outlives them when the item goes.
    struct ParameterTreeListeners;
    std::unique_ptr<ParameterTreeListeners> parameterTreeListeners;

protected:
    void addAutomatableParameter (const AutomatableParameter::Ptr&);
    void deleteAutomatableParameters();

    juce::ReferenceCountedArray<AutomatableParameter> automatableParams;

private:
    struct AutomatedParams;
    std::unique_ptr<AutomatedParams> automatedParams;

    JUCE_DECLARE_NON_COPYABLE (AutomatableEditItem)
};

} // namespace tracktion::engine
