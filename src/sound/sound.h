#pragma once

// Sounds of the program's own, played through the synth of the songs.
struct Sound
{
    // A short beep (about an eighth of a second) for the slot machine's reels.
    // Returns at once; silent and harmless where there is no sound device.
    static void beep();
};
