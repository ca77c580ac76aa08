// Writes a sine tone with FFmpeg's encoders, for the game scenarios' assets
// (their make_assets.py finds it through KITE_SOUND_WRITER):
//   kite_write_test_sound PATH RATE CHANNELS SECONDS [FREQUENCY [LEVEL]]
// The container follows PATH's extension (.m4a, .mp4, .caf, .aac, ...); the
// sound is AAC (libavcodec's own encoder), the level a fraction of full scale.

#include "tests/support/TestSoundWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 7) {
        fprintf(stderr, "usage: %s PATH RATE CHANNELS SECONDS [FREQUENCY [LEVEL]]\n", argv[0]);
        return 2;
    }
    kite::test::TestSound sound;
    sound.path = argv[1];
    sound.rate = atoi(argv[2]);
    sound.channels = atoi(argv[3]);
    sound.seconds = atof(argv[4]);
    if (argc > 5)
        sound.frequency = atof(argv[5]);
    if (argc > 6)
        sound.level = atof(argv[6]);
    const std::string error = kite::test::writeTestSound(sound);
    if (!error.empty()) {
        fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
