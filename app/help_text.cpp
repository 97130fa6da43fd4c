/*
 * Holds the text of the help page as one wide string constant, which the help dialog's OnPaint
 * hands to DrawTextW with a length of -1, so it is read up to the terminating zero.
 */
#include "app/help_text.h"

namespace pulsewell {

// PULSEWELL_VERSION must be a narrow string literal: adjacent literals are joined, and the L
// prefix of the others makes the whole wide. Text added here must still fit, once wrapped, the 210
// × 630 pixel rectangle that OnPaint draws into, or its end is clipped.
const wchar_t kHelpText[] =
    L"Pulsewell v" PULSEWELL_VERSION
    " \n"
    L"\n"
    L"Pulsewell uses binaural beats, two sounds heard together, to produce gentle pulses "
    L"that draw your thought patterns towards particular frequencies. In this way you can "
    L"reach different states of mind: focused, relaxed or highly creative. These frequencies "
    L"match the rhythms of the brain, its brainwaves, called beta (12+ Hz), alpha (8\u201312 Hz), "
    L"theta (4\u20138 Hz) and delta (0\u20134 Hz).\n\n"
    L"Pulsewell plays two tones at slightly different frequencies, one in each ear. Your "
    L"brain turns the difference between them into a third, imagined tone, which you hear "
    L"only while both tones are present. To tell the tones apart, take out one earphone and "
    L"then the other: each ear on its own hears a single steady tone, and the third tone "
    L"returns as soon as both earphones are back in. Soft noise is mixed in to make the "
    L"tones gentler, and some presets play recorded sounds, such as running water, to help "
    L"you set the mood.\n\n"
    L"For best results, set the volume so that the tones are clear but not intrusive, make "
    L"sure your surroundings do not work against the state of mind you seek, then start the "
    L"tones and let them do their work. Results will follow!\n\n"
    L" Never use Pulsewell when driving, operating machines or under the influence of drugs "
    L"or alcohol.\n\n"
    L"Keys: Space plays and pauses, + \u2212 volume, Left/Right seek 30 s, Home the start, F4 "
    L"the list, T the sleep timer. Tap the time: time left.\n\n";

}  // namespace pulsewell
