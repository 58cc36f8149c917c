#include "SamplerKit.h"

namespace tracktion::engine
{

bool SamplerKit::Sound::sameAs (const Sound& o) const noexcept
{
    return audio == o.audio && fileRate == o.fileRate
        && startFrame == o.startFrame && endFrame == o.endFrame
        && keyNote == o.keyNote && minNote == o.minNote && maxNote == o.maxNote
        && gainLeft == o.gainLeft && gainRight == o.gainRight
        && fineTuneSemitones == o.fineTuneSemitones
        && openEnded == o.openEnded && chokeGroup == o.chokeGroup;
}

bool SamplerKit::sameSoundsAs (const SamplerKit& o) const noexcept
{
    return std::equal (sounds.begin(), sounds.end(), o.sounds.begin(), o.sounds.end(),
                       [] (const Sound& a, const Sound& b) { return a.sameAs (b); });
}

//==============================================================================
SamplerKitHandover::SamplerKitHandover()
{
    publish (std::make_unique<SamplerKit>());
}

SamplerKitHandover::~SamplerKitHandover() = default;

void SamplerKitHandover::publish (std::unique_ptr<SamplerKit> kit)
{
    jassert (kit != nullptr);
    kit->serial = nextSerial++;
    kits.push_back (std::move (kit));
    newest.store (kits.back().get(), std::memory_order_release);
    collectGarbage (false);
}

void SamplerKitHandover::collectGarbage (bool audioIdle)
{
    // The audio thread only ever takes the newest kit, which is never older than the oldest
    // it last said it reads; so a kit older than that is read by nobody now, nor will be.
    const auto oldest = oldestInUse.load (std::memory_order_acquire);
    const auto* latest = kits.back().get();

    std::erase_if (kits, [&] (const std::unique_ptr<SamplerKit>& k)
    {
        return k.get() != latest && (audioIdle || k->serial < oldest);
    });
}

} // namespace tracktion::engine
