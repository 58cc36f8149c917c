#include "AutomatableEditItem.h"
#include "Edit.h"

namespace tracktion::engine
{

namespace automatable_item_detail
{
    static EditItemID readOrWriteID (Edit& edit, juce::ValueTree v)
    {
        if (! v.isValid())
            return edit.createNewItemID();
        return EditItemID::readOrCreateNewID (edit, v);
    }
}

AutomatableEditItem::AutomatableEditItem (Edit& e, const juce::ValueTree& v)
    : edit (e), itemID (automatable_item_detail::readOrWriteID (e, v)), elementState (v)
{}

AutomatableEditItem::~AutomatableEditItem() = default;

juce::Array<AutomatableParameter*> AutomatableEditItem::getAutomatableParameters() const
{
    juce::Array<AutomatableParameter*> result;
    for (auto* p : automatableParams)
        result.add (p);
    return result;
}

AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameter (int index) const
{
    return automatableParams[index];
}

AutomatableParameter::Ptr AutomatableEditItem::getAutomatableParameterByID (const juce::String& paramID) const
{
    for (auto* p : automatableParams)
        if (p->paramID == paramID)
            return p;
    return {};
}

bool AutomatableEditItem::isAutomationNeeded() const
{
    for (auto* p : automatableParams)
        if (p->hasAutomationPoints())
            return true;
    return false;
}

void AutomatableEditItem::updateParameterStreams (TimePosition t)
{
    for (auto* p : automatableParams)
        p->updateToFollowCurve (t);
}

void AutomatableEditItem::addAutomatableParameter (const AutomatableParameter::Ptr& p)
{
    automatableParams.add (p);
}

void AutomatableEditItem::deleteAutomatableParameters()
{
    automatableParams.clear();
}

} // namespace tracktion::engine
