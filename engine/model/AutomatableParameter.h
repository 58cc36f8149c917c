#pragma once

#include "../core/TimeTypes.h"
#include "EditItemID.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tracktion::engine
{
class AutomatableEditItem;
class AutomationCurve;
class MacroParameter;
class Plugin;
class Edit;

/** An automatable item's count of moved values and of its parameters that have modifiers,
    shared by the item and its parameters (which may outlive it: a render graph holds them).
    A plug-in in a list also steps the list's count with its own (PluginList), so that a
    reader learns from one count that none of the list's plug-ins moved; every item steps its
    edit's count as well (Edit::getValuesMovedCount). */
struct ParameterValueMoves
{
    std::atomic<juce::uint32> stamp { 0 };
    std::atomic<int> modulated { 0 };
    /** The edit's count, set as the item is made. */
    std::shared_ptr<std::atomic<juce::uint32>> editCount;

    /** One step of the count, and of the counts of the list the item is in and of its edit.
        Any thread. */
    void step() noexcept
    {
        stamp.fetch_add (1, std::memory_order_relaxed);

        if (auto* list = listCount.load (std::memory_order_acquire))
            list->fetch_add (1);

        // After the item's own: whoever sees the edit's count moved sees the item's too.
        if (editCount != nullptr)
            editCount->fetch_add (1, std::memory_order_release);
    }

    /** Makes the item step a list's count from now on, and steps it. Message thread. */
    void joinList (const std::shared_ptr<std::atomic<juce::uint32>>& count)
    {
        if (listCount.load (std::memory_order_relaxed) != count.get())
        {
            // Every count once joined is held as long as this is: a thread that loaded one
            // just before it was replaced still steps a live count.
            if (std::find (listsJoined.begin(), listsJoined.end(), count) == listsJoined.end())
                listsJoined.push_back (count);

            listCount.store (count.get(), std::memory_order_release);
        }

        count->fetch_add (1);
    }

private:
    std::atomic<std::atomic<juce::uint32>*> listCount { nullptr };
    std::vector<std::shared_ptr<std::atomic<juce::uint32>>> listsJoined;
};

/** One value of a plug-in (or other automatable item) that automation curves, controllers
    and the interface can move. It may be bound to a stored property of its owner
    (attachToCurrentValue): then parameter and property are one value. Its curve lives in
    the owner's tree as an "AUTOMATIONCURVE" child with the parameter's "paramID"; the
    child is only added once the curve gets its first point, so an untouched parameter
    leaves its owner's tree as it was. */
class AutomatableParameter : public juce::ReferenceCountedObject,
                             private juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AutomatableParameter>;

    AutomatableParameter (const juce::String& paramID, const juce::String& name,
                          AutomatableEditItem& owner, juce::NormalisableRange<float> valueRange);
    ~AutomatableParameter() override;

    const juce::String paramID;
    /** The item the parameter belongs to; only valid while getOwner() is not null. */
    AutomatableEditItem& automatableEditElement;
    const juce::NormalisableRange<float> valueRange;

    juce::Range<float> getValueRange() const        { return { valueRange.start, valueRange.end }; }
    virtual juce::String getParameterName() const   { return paramName; }
    virtual juce::String getParameterShortName (int maxLen) const;
    /** The owner track's name, the plug-in's name and the parameter's, joined by " >> ". */
    juce::String getFullName() const;
    virtual juce::String getLabel()                 { return label; }
    /** Whether the parameter moves in steps, and how many it has (0 when continuous). */
    virtual bool isDiscrete() const                 { return false; }
    virtual int getNumberOfStates() const           { return 0; }
    void setLabel (const juce::String& l)           { label = l; }

    /** The item this belongs to, or null once that item is gone while something (a render
        graph, a view, an undo step) still holds the parameter. */
    AutomatableEditItem* getOwner() const noexcept  { return ownerItem; }
    /** The plug-in this belongs to, if it belongs to one (null once it is gone). */
    Plugin* getPlugin() const;
    /** The id of the owning item (plug-in or rack). */
    EditItemID getOwnerID() const noexcept          { return ownerID; }
    Edit& getEdit() const noexcept                  { return parameterEdit; }

    /** The value the audio path uses: base value or automation, plus the modifiers,
        limited to the range. Safe on the audio thread (no allocation, locks or waits). */
    float getCurrentValue() const noexcept;
    /** The base value or automation, before the modifiers. */
    float getUnmodifiedValue() const noexcept       { return currentValue.load (std::memory_order_relaxed); }
    float getCurrentNormalisedValue() const         { return valueRange.convertTo0to1 (getCurrentValue()); }
    /** The value before automation: the attached property's, or the last value set. */
    float getCurrentBaseValue() const noexcept      { return baseValue; }
    std::optional<float> getDefaultValue() const;
    void setDefaultValue (float v)                  { defaultValue = v; }

    /** Sets the value. An attached property is written through its undo manager. */
    void setParameter (float value, juce::NotificationType);
    void setNormalisedParameter (float normalised, juce::NotificationType);
    void resetToDefault (juce::NotificationType);

    juce::String valueToString (float value) const;
    float stringToValue (const juce::String&) const;
    juce::String getCurrentValueAsString() const    { return valueToString (getCurrentValue()); }
    juce::String getCurrentValueAsStringWithLabel();

    std::function<juce::String (float)> valueToStringFunction;
    std::function<float (const juce::String&)> stringToValueFunction;

    /** The parameter's automation curve. */
    AutomationCurve& getCurve() const;
    bool hasAutomationPoints() const;
    bool isAutomationActive() const                 { return hasAutomationPoints(); }
    /** Moves the current value to the curve's value at a time (no undo, nothing stored). */
    void updateToFollowCurve (TimePosition);
    /** Moves the current value from the audio thread (the render graph's automation):
        an atomic store (and a step of the owner's count of moved values), no notification,
        nothing stored. */
    void setValueFromAutomation (float value) noexcept
    {
        if (heldByHand.load (std::memory_order_relaxed))
            return;

        if (currentValue.exchange (value, std::memory_order_relaxed) != value)
            moves->step();
    }

    /** A value set by hand holds over the parameter's automation: while held, neither the
        render graph's automation nor updateToFollowCurve moves it, until it is handed back
        to its lane. Any thread. */
    void setHeldByHand (bool held) noexcept         { heldByHand.store (held, std::memory_order_relaxed); }
    bool isHeldByHand() const noexcept              { return heldByHand.load (std::memory_order_relaxed); }

    /** Binds the parameter to a stored float property: the property's value becomes the
        parameter's base value and default, and writes go into the property. */
    void attachToCurrentValue (juce::CachedValue<float>&);
    void detachFromCurrentValue();
    bool isAttachedToCurrentValue() const noexcept  { return attachedValue != nullptr; }
    /** Re-reads the attached property (after it changed underneath, e.g. by undo). */
    void updateFromAttachedValue();

    /** A source that offsets the value on top of base value and automation, e.g. an LFO. */
    struct Modifier
    {
        virtual ~Modifier() = default;
        /** The modifier's current output, -1..1 or 0..1. Called on the audio thread too:
            must not allocate, lock or wait. */
        virtual float getCurrentValue() = 0;
    };

    /** Adds a modifier: value + depth × modifier output, in normalised units. */
    void addModifier (Modifier&, float depth);
    void removeModifier (Modifier&);
    int getNumModifiers() const                     { return ownedModifiers == nullptr ? 0 : (int) ownedModifiers->size(); }
    /** Lets a rack macro of this parameter's rack drive it: the value moves by
        offset + value × the macro bent by the curve (0.5: straight), in normalised units.
        The assignment is stored with the parameter's plug-in; answers whether it was made. */
    bool addModifier (MacroParameter&, float value, float offset, float curve);
    /** Takes a macro's assignment off; answers whether there was one. */
    bool removeModifier (MacroParameter&);
    /** The value with the modifiers applied, limited to the range (as getCurrentValue). */
    float getModifiedValue() const noexcept         { return getCurrentValue(); }

    /** A controller moved to a position 0..1: moves the parameter (answers true when
        handled). */
    virtual bool midiControllerMoved (float newPosition);
    /** A controller button was pressed: toggles a two-state parameter. */
    virtual void midiControllerPressed();

    void parameterChangeGestureBegin();
    void parameterChangeGestureEnd();
    bool isGestureActive() const noexcept           { return gestureDepth > 0; }

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void parameterChanged (AutomatableParameter&, float newValue) = 0;
        virtual void parameterChangeGestureBegin (AutomatableParameter&) {}
        virtual void parameterChangeGestureEnd (AutomatableParameter&) {}
        virtual void curveHasChanged (AutomatableParameter&) {}
    };

    void addListener (Listener* l)      { listeners.add (l); }
    void removeListener (Listener* l)   { listeners.remove (l); }

protected:
    /** Called after the value changed, before the listeners hear of it. */
    virtual void parameterChanged (float /*newValue*/, bool /*byAutomation*/) {}

private:
    friend class AutomatableEditItem;

    Edit& parameterEdit;
    AutomatableEditItem* ownerItem;
    const EditItemID ownerID;
    juce::String paramName, label;
    std::atomic<float> currentValue { 0.0f };
    std::atomic<bool> heldByHand { false };
    /** The owner's count of moved values (AutomatableEditItem::getValuesMovedStamp). */
    const std::shared_ptr<ParameterValueMoves> moves;
    float baseValue = 0.0f;
    std::optional<float> defaultValue;
    juce::CachedValue<float>* attachedValue = nullptr;
    juce::ValueTree attachedTree, curveState;
    bool listensToAttachedTree = false;
    mutable std::shared_ptr<AutomationCurve> curve;
    // The modifiers are read on the audio thread from an immutable list published through
    // an atomic pointer. The message thread builds a new list, swaps it in and frees the old
    // one only once no reader is inside (readers register in modifierReaders first).
    using ModifierList = std::vector<std::pair<Modifier*, float>>;
    std::unique_ptr<const ModifierList> ownedModifiers;
    std::atomic<const ModifierList*> liveModifiers { nullptr };
    mutable std::atomic<int> modifierReaders { 0 };
    int gestureDepth = 0;
    juce::ListenerList<Listener> listeners;

    /** Called by the owner as it goes: the parameter lets go of everything of it. */
    void ownerWentAway();
    void setValueInternal (float value, juce::NotificationType, bool byAutomation);
    void publishModifiers (std::unique_ptr<const ModifierList>);
    void findOrMakeCurveState();
    void attachCurveStateIfNeeded();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableParameter)
};

} // namespace tracktion::engine
