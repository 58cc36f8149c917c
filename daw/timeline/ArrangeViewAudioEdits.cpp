// The arrangement's edits of the selected audio clips' own properties: fades over the
// selection and reversing the selected clip. The edits of one addressed clip are
// dawcore::ClipOps (daw/core/ClipOpsAudio.cpp).
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

namespace arrange_audio_edits_detail
{
    constexpr double leastFade = 0.01;

    te::TimeDuration fadeLength (double seconds)   { return te::TimeDuration::fromSeconds (std::max (seconds, 0.0)); }
}

//==============================================================================
void ArrangeView::createFadesOnSelection()
{
    using namespace arrange_audio_edits_detail;
    openStep ("create fades");

    if (timeSelection.active)
    {
        const auto a = timeSelection.start, b = timeSelection.end;
        const int first = std::max (std::min (timeSelection.firstLane, timeSelection.lastLane), 0);
        const int last = std::max (timeSelection.firstLane, timeSelection.lastLane);

        for (int lane = first; lane <= last && lane < laneTracks.size(); ++lane)
        {
            auto* track = laneTracks[lane];

            if (track == nullptr)
                continue;

            for (auto* c : track->getClips())
            {
                auto* clip = dynamic_cast<te::AudioClipBase*> (c);

                if (clip == nullptr)
                    continue;

                const auto s = clip->getPosition().getStart().inSeconds(), e = clip->getPosition().getEnd().inSeconds();

                if (! (e > a && s < b))
                    continue;

                auto in = a - s, out = e - b;

                if (in <= 0.001)
                    in = std::max (clip->getFadeIn().inSeconds(), leastFade);

                if (out <= 0.001)
                    out = std::max (clip->getFadeOut().inSeconds(), leastFade);

                clip->setFadeIn (fadeLength (in));
                clip->setFadeOut (fadeLength (out));
            }
        }
    }
    else if (selectedBox != nullptr && selectedBox->clip != nullptr)
    {
        auto* clip = selectedBox->clip.get();
        clip->setFadeIn (fadeLength (std::max (clip->getFadeIn().inSeconds(), leastFade)));
        clip->setFadeOut (fadeLength (std::max (clip->getFadeOut().inSeconds(), leastFade)));
    }

    repaint();
}

void ArrangeView::reverseSelectedClip()
{
    if (selectedBox == nullptr || selectedBox->clip == nullptr)
        return;

    clipOps().flipClip (*selectedBox->clip);
}
