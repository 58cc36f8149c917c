#include "daw/content/SamplePackAdd.h"

namespace samplepacks
{
// Finishing of added sounds lands with its own change; until then a job finishes nothing.
juce::var finishAdd (const std::shared_ptr<AddJob>&, const std::vector<soundfactory::Plan>&,
                     const std::vector<soundfactory::Rendered>&, int, const std::atomic<bool>&)
{
    return {};
}

juce::String mergeAdd (const AddJob&)
{
    return {};
}
}
