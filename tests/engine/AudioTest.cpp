/*
 * Checks the audio engine's volumes, music, effects and voices through the state it reports,
 * without listening to any sound. The fixture writes small files under sound/, and the tests play
 * them by path and read back ids, states and the call log. Playing a path that was not written has
 * to fail, log the path and leave what is playing alone. Effects and voices end by engine time, so
 * tests move the director's clock to let them finish.
 */
#include "MediaFixture.h"
#include "engine/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

class AudioTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        // The files hold only three letters and no sound data, so the tests can rely on a file
        // being present but not on its length.
        file("sound/click.mp3", "ID3");
        file("sound/bg.mp3", "ID3");
        file("sound/table.mp3", "ID3");
    }
    AudioEngine& audio() { return AudioEngine::getInstance(); }
};

TEST_F(AudioTest, VolumesAreClampedAndTheRequestIsKept) {
    struct Case {
        double requested;
        double applied;
    };
    // The applied volume stays within 0 to 1, so 10 becomes 1 and -0.2 becomes 0, while the
    // requested value can still be read back as given. NaN is applied as 0.
    const std::vector<Case> cases = {{0.5, 0.5}, {10, 1}, {-0.2, 0}, {0, 0}, {1, 1}, {NAN, 0}};
    for (const auto& c : cases) {
        audio().setMusicVolume(c.requested);
        audio().setEffectsVolume(c.requested);
        EXPECT_EQ(audio().getMusicVolume(), c.applied) << c.requested;
        EXPECT_EQ(audio().getEffectsVolume(), c.applied) << c.requested;
        // NaN compares unequal even to itself, so an equality check on the requested value could
        // not pass.
        if (!std::isnan(c.requested)) {
            EXPECT_EQ(audio().getRequestedMusicVolume(), c.requested);
            EXPECT_EQ(audio().getRequestedEffectsVolume(), c.requested);
        }
    }
}

TEST_F(AudioTest, MusicSwitches) {
    EXPECT_FALSE(audio().isMusicPlaying());
    ASSERT_TRUE(audio().playMusic("sound/bg.mp3", true));
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_EQ(audio().getMusicPath(), "sound/bg.mp3");
    EXPECT_TRUE(audio().isMusicLooping());

    audio().pauseMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(audio().getMusicState(), AudioEngine::MusicState::Paused);
    audio().resumeMusic();
    EXPECT_TRUE(audio().isMusicPlaying());

    // Another piece replaces the first; a missing one changes nothing.
    ASSERT_TRUE(audio().playMusic("sound/table.mp3", false));
    EXPECT_EQ(audio().getMusicPath(), "sound/table.mp3");
    EXPECT_FALSE(audio().isMusicLooping());
    servicetest::LogCapture logs;
    EXPECT_FALSE(audio().playMusic("sound/none.mp3", true));
    EXPECT_TRUE(logs.contains("sound/none.mp3"));
    EXPECT_EQ(audio().getMusicPath(), "sound/table.mp3");
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().stopMusic();
    EXPECT_EQ(audio().getMusicState(), AudioEngine::MusicState::Stopped);
    // Resuming continues paused music only; after a stop the piece has to be played again.
    audio().resumeMusic(); // nothing to resume
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_TRUE(audio().preloadMusic("sound/bg.mp3"));
    EXPECT_FALSE(audio().preloadMusic("sound/gone.mp3"));
}

TEST_F(AudioTest, EffectsGetIdsAndLiveUntilStoppedOrDone) {
    const int loop = audio().playEffect("sound/click.mp3", true);
    // Ids are positive and grow with each effect, which leaves 0 free to mean failure. The failed
    // call below adds no live effect, so the count stays at 2.
    const int once = audio().playEffect("sound/click.mp3");
    EXPECT_GT(loop, 0);
    EXPECT_GT(once, loop);
    servicetest::LogCapture logs;
    EXPECT_EQ(audio().playEffect("sound/missing.mp3"), 0);
    EXPECT_TRUE(logs.contains("sound/missing.mp3"));
    EXPECT_EQ(audio().getLiveEffects().size(), 2u);

    // One-shots end after the back end's nominal length of engine time; loops go on.
    director().advance(1.0);
    EXPECT_FALSE(audio().isEffectPlaying(once));
    EXPECT_TRUE(audio().isEffectPlaying(loop));

    audio().stopEffect(loop);
    EXPECT_TRUE(audio().getLiveEffects().empty());
    audio().playEffect("sound/click.mp3", true);
    audio().playEffect("sound/click.mp3", true);
    audio().stopAllEffects();
    EXPECT_TRUE(audio().getLiveEffects().empty());
}

// The voice channel has its own volume and its own voices, which stopping the effects leaves alone.
TEST_F(AudioTest, VoicesPlayOnTheirOwnChannel) {
    audio().setVoiceVolume(3);
    EXPECT_EQ(audio().getVoiceVolume(), 1);
    audio().setVoiceVolume(0);
    EXPECT_EQ(audio().getVoiceVolume(), 0);
    const int voice = audio().playVoice("sound/click.mp3");
    EXPECT_GT(voice, 0);
    EXPECT_TRUE(audio().getLiveEffects().empty());
    // The voice is not among the live effects, so stopping those must not end it. It ends by
    // itself once its nominal length of engine time has passed.
    audio().stopAllEffects();
    EXPECT_TRUE(audio().isVoicePlaying(voice));
    director().advance(1.0);
    EXPECT_FALSE(audio().isVoicePlaying(voice));
    servicetest::LogCapture logs;
    EXPECT_EQ(audio().playVoice("sound/missing.mp3"), 0);
    EXPECT_TRUE(logs.contains("sound/missing.mp3"));
}

TEST_F(AudioTest, CallsAreRecordedInOrder) {
    audio().setEffectsVolume(0.3);
    const int id = audio().playEffect("sound/click.mp3");
    audio().playMusic("sound/bg.mp3", true);
    audio().stopAllEffects();
    std::vector<std::string> ops;
    for (const auto& call : audio().getCallLog()) {
        // Calls without a path leave two spaces in a row. std::to_string writes six decimals, so
        // the id is converted to double below to get the same text.
        ops.push_back(call.op + " " + call.path + " " + std::to_string(call.value));
    }
    EXPECT_EQ(ops,
              (std::vector<std::string>{"setEffectsVolume  0.300000",
                                        "playEffect sound/click.mp3 " + std::to_string(double(id)),
                                        "playMusic sound/bg.mp3 1.000000", "stopAllEffects  -1.000000"}));
    // A reset also restarts the ids, so the next effect gets 1 again.
    audio().reset();
    EXPECT_TRUE(audio().getCallLog().empty());
    EXPECT_EQ(audio().playEffect("sound/click.mp3"), 1);
}

} // namespace
