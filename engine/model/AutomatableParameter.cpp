#include "AutomatableParameter.h"
#include "AutomatableEditItem.h"
#include "Edit.h"
#include "Engine.h"
#include "MidiLearnState.h"
#include "ParameterControlMappings.h"
#include "Plugin.h"
#include "PluginIdentifiers.h"
#include "Track.h"

#include "automation/AutomationCurve.h"
#include "racks/MacroParameter.h"

#include <thread>

namespace tracktion::engine
{

AutomatableParameter::AutomatableParameter (const juce::String& pid, const juce::String& name,
                                            AutomatableEditItem& owner, juce::NormalisableRange<float> range)
    : paramID (pid), automatableEditElement (owner), valueRange (range),
      parameterEdit (owner.edit), ownerItem (&owner), ownerID (owner.itemID), paramName (name),
      moves (owner.moves)
{
    currentValue = baseValue = range.start;
    findOrMakeCurveState();
    owner.addParameterTreeListener (*this, *this);
}

AutomatableParameter::~AutomatableParameter()
{
    if (ownedModifiers != nullptr)
        --moves->modulated;

    if (ownerItem != nullptr)
        ownerItem->removeParameterTreeListener (*this, *this);
    curveState.removeListener (this);
    if (listensToAttachedTree)
        attachedTree.removeListener (this);
}

void AutomatableParameter::ownerWentAway()
{
    // The attached value lived in the owner: nothing reads it from now on.
    detachFromCurrentValue();
    ownerItem = nullptr;
}

juce::String AutomatableParameter::getParameterShortName (int maxLen) const
{
    return paramName.substring (0, maxLen);
}

Plugin* AutomatableParameter::getPlugin() const
{
    return dynamic_cast<Plugin*> (ownerItem);
}

juce::String AutomatableParameter::getFullName() const
{
    juce::StringArray parts;
    if (auto* p = getPlugin())
        if (auto* t = p->getOwnerTrack())
            parts.add (t->getName());
    if (ownerItem != nullptr)
        parts.add (ownerItem->getName());
    parts.add (getParameterName());
    return parts.joinIntoString (" >> ");
}

std::optional<float> AutomatableParameter::getDefaultValue() const
{
    if (attachedValue != nullptr)
        return attachedValue->getDefault();
    return defaultValue;
}

void AutomatableParameter::setParameter (float value, juce::NotificationType n)
{
    value = valueRange.snapToLegalValue (value);
    baseValue = value;

    // While MIDI learn is on, the parameter the user (or the program) last set is the one
    // the next controller movement gets mapped to; setting a value to itself counts.
    if (n != juce::dontSendNotification && getEdit().engine.getMidiLearnState().isActive()
        && juce::MessageManager::existsAndIsCurrentThread())
        getEdit().getParameterControlMappings().setPendingLearnParameter (this);

    if (attachedValue != nullptr)
    {
        // The property listener brings the new value back in; set it here too so the
        // value is right even when the property did not change.
        if (attachedValue->get() != value)
            *attachedValue = value;
    }

    setValueInternal (value, n, false);
}

void AutomatableParameter::setNormalisedParameter (float normalised, juce::NotificationType n)
{
    setParameter (valueRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)), n);
}

void AutomatableParameter::resetToDefault (juce::NotificationType n)
{
    if (auto d = getDefaultValue())
        setParameter (*d, n);
}

void AutomatableParameter::setValueInternal (float value, juce::NotificationType n, bool byAutomation)
{
    auto old = currentValue.exchange (value);
    if (old == value)
        return;

    moves->step();

    parameterChanged (value, byAutomation);

    if (n != juce::dontSendNotification)
        listeners.call ([this, value] (Listener& l) { l.parameterChanged (*this, value); });
}

juce::String AutomatableParameter::valueToString (float value) const
{
    if (valueToStringFunction)
        return valueToStringFunction (value);
    return juce::String (value, 3);
}

float AutomatableParameter::stringToValue (const juce::String& s) const
{
    if (stringToValueFunction)
        return stringToValueFunction (s);
    return s.retainCharacters ("0123456789.-+eE").getFloatValue();
}

juce::String AutomatableParameter::getCurrentValueAsStringWithLabel()
{
    auto text = getCurrentValueAsString();
    auto l = getLabel();
    if (l.isNotEmpty() && ! text.endsWithIgnoreCase (l))
        return text + " " + l;
    return text;
}

//==============================================================================
void AutomatableParameter::findOrMakeCurveState()
{
    curveState.removeListener (this);
    curveState = {};

    if (ownerItem != nullptr)
        for (auto c : ownerItem->elementState)
            if (c.hasType (IDs::pluginCurve) && c[IDs::curveParamID].toString() == paramID)
                curveState = c;

    if (! curveState.isValid())
    {
        curveState = juce::ValueTree (IDs::pluginCurve);
        curveState.setProperty (IDs::curveParamID, paramID, nullptr);
    }

    // A detached curve tree needs its own listener to notice its first point.
    if (! curveState.getParent().isValid())
        curveState.addListener (this);

    curve.reset();
}

void AutomatableParameter::attachCurveStateIfNeeded()
{
    if (ownerItem == nullptr || curveState.getParent().isValid() || curveState.getNumChildren() == 0)
        return;

    if (auto ownerState = ownerItem->elementState; ownerState.isValid())
    {
        curveState.removeListener (this);
        ownerState.appendChild (curveState, &getEdit().getUndoManager());
    }
}

AutomationCurve& AutomatableParameter::getCurve() const
{
    if (curve == nullptr)
        curve = std::make_shared<AutomationCurve> (getEdit(), curveState);
    return *curve;
}

bool AutomatableParameter::hasAutomationPoints() const
{
    return curveState.getNumChildren() > 0;
}

void AutomatableParameter::updateToFollowCurve (TimePosition t)
{
    if (hasAutomationPoints() && ! isHeldByHand())
        setValueInternal (valueRange.snapToLegalValue (getCurve().getValueAt (t, baseValue)), juce::sendNotificationSync, true);
}

//==============================================================================
void AutomatableParameter::attachToCurrentValue (juce::CachedValue<float>& v)
{
    detachFromCurrentValue();
    attachedValue = &v;
    attachedTree = v.getValueTree();
    // The owner's own tree reaches the parameter through the owner.
    listensToAttachedTree = ownerItem == nullptr || attachedTree != ownerItem->elementState;
    if (listensToAttachedTree)
        attachedTree.addListener (this);
    defaultValue = v.getDefault();
    updateFromAttachedValue();
}

void AutomatableParameter::detachFromCurrentValue()
{
    if (listensToAttachedTree)
        attachedTree.removeListener (this);
    listensToAttachedTree = false;
    attachedTree = {};
    attachedValue = nullptr;
}

void AutomatableParameter::updateFromAttachedValue()
{
    if (attachedValue == nullptr)
        return;
    attachedValue->forceUpdateOfCachedValue();
    // A stored value outside the range (a hand-edited or older file) is held to the range.
    auto stored = attachedValue->get();
    baseValue = std::isfinite (stored) ? juce::jlimit (valueRange.start, valueRange.end, stored) : valueRange.start;
    // Automation moves the value again while playing; until then the stored value holds.
    setValueInternal (baseValue, juce::sendNotificationSync, false);
}

//==============================================================================
float AutomatableParameter::getCurrentValue() const noexcept
{
    auto value = currentValue.load (std::memory_order_relaxed);
    if (liveModifiers.load (std::memory_order_acquire) == nullptr)
        return value;

    // Registered before the list is loaded, so the message thread cannot free it (nor a
    // modifier it names) until this read is done.
    modifierReaders.fetch_add (1, std::memory_order_seq_cst);
    if (auto* list = liveModifiers.load (std::memory_order_seq_cst))
    {
        auto norm = valueRange.convertTo0to1 (value);
        for (auto& [m, depth] : *list)
            norm += depth * m->getCurrentValue();
        value = valueRange.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, norm));
    }
    modifierReaders.fetch_sub (1, std::memory_order_release);
    return value;
}

void AutomatableParameter::publishModifiers (std::unique_ptr<const ModifierList> fresh)
{
    if (fresh != nullptr && fresh->empty())
        fresh.reset();

    liveModifiers.store (fresh.get(), std::memory_order_seq_cst);
    moves->step();

    if ((ownedModifiers != nullptr) != (fresh != nullptr))
        moves->modulated += fresh != nullptr ? 1 : -1;

    // A reader that registered before the swap may still walk the old list: it is a few
    // multiplications, so the message thread waits it out before freeing anything.
    while (modifierReaders.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();

    ownedModifiers = std::move (fresh);
}

void AutomatableParameter::addModifier (Modifier& m, float depth)
{
    auto fresh = std::make_unique<ModifierList>();
    if (ownedModifiers != nullptr)
        for (auto& entry : *ownedModifiers)
            if (entry.first != &m)
                fresh->push_back (entry);
    fresh->emplace_back (&m, depth);
    publishModifiers (std::move (fresh));
}

void AutomatableParameter::removeModifier (Modifier& m)
{
    if (ownedModifiers == nullptr)
        return;

    auto fresh = std::make_unique<ModifierList> (*ownedModifiers);
    std::erase_if (*fresh, [&m] (auto& p) { return p.first == &m; });
    if (fresh->size() != ownedModifiers->size())
        publishModifiers (std::move (fresh));
}

bool AutomatableParameter::addModifier (MacroParameter& macro, float value, float offset, float curveValue)
{
    return macro.assignTo (*this, value, offset, curveValue);
}

bool AutomatableParameter::removeModifier (MacroParameter& macro)
{
    return macro.removeAssignmentFrom (*this);
}

bool AutomatableParameter::midiControllerMoved (float newPosition)
{
    setNormalisedParameter (newPosition, juce::sendNotification);
    return true;
}

void AutomatableParameter::midiControllerPressed()
{
    auto mid = valueRange.convertFrom0to1 (0.5f);
    setParameter (getUnmodifiedValue() < mid ? valueRange.end : valueRange.start, juce::sendNotification);
}

void AutomatableParameter::parameterChangeGestureBegin()
{
    if (gestureDepth++ == 0)
        listeners.call ([this] (Listener& l) { l.parameterChangeGestureBegin (*this); });
}

void AutomatableParameter::parameterChangeGestureEnd()
{
    if (gestureDepth > 0 && --gestureDepth == 0)
        listeners.call ([this] (Listener& l) { l.parameterChangeGestureEnd (*this); });
}

//==============================================================================
void AutomatableParameter::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& prop)
{
    if (attachedValue != nullptr && v == attachedTree && prop == attachedValue->getPropertyID())
        updateFromAttachedValue();
    // Every parameter of an item hears every change under the item's tree: a curve without
    // points has no point that could have changed, and asks no parent.
    else if (v == curveState || (curveState.getNumChildren() > 0 && v.getParent() == curveState))
        listeners.call ([this] (Listener& l) { l.curveHasChanged (*this); });
}

void AutomatableParameter::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == curveState && ! curveState.getParent().isValid())
    {
        attachCurveStateIfNeeded();
    }
    else if (ownerItem != nullptr && parent == ownerItem->elementState && child != curveState
             && child.hasType (IDs::pluginCurve) && child[IDs::curveParamID].toString() == paramID)
    {
        // The owner's tree was replaced (a restore or a paste): follow the new curve.
        findOrMakeCurveState();
    }

    if (parent == curveState)
        listeners.call ([this] (Listener& l) { l.curveHasChanged (*this); });
}

void AutomatableParameter::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (ownerItem != nullptr && parent == ownerItem->elementState && child == curveState)
    {
        // The curve left the owner (undo of its first point): keep watching it detached.
        curveState.addListener (this);
        if (attachedValue != nullptr)
            updateFromAttachedValue();
    }

    if (parent == curveState)
    {
        if (! hasAutomationPoints())
            setValueInternal (baseValue, juce::sendNotificationSync, false);
        listeners.call ([this] (Listener& l) { l.curveHasChanged (*this); });
    }
}

} // namespace tracktion::engine
