/*
 * Drives the sound helpers and reads the result from the audio engine: which effects are live,
 * what music is set and how loud it is. Effects depend on bSoundAble, music on bVoiceAble and
 * nMusic, all kept in the global user item. Fields written directly count at the next play call;
 * after connectUserAudio the setters reach the engine at once. The fixture writes small dummy
 * files for the lookups and resets the engine and the user item around each of its tests.
 */
#include "client/external/ExternalFunSound.h"

#include "client/external/Utils.h"
#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

namespace fun = client::ExternalFun;
using Music = engine::AudioEngine::MusicState;

// The sizes are compared first, as the subtraction would wrap on a text shorter than the tail.
// Resolved paths begin with the environment's own folder, so the tests compare just the end.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file :
             {"sound/Click.mp3", "sound/game_click.mp3", "sound/HallBG.mp3", "sound/chip.mp3",
              "sound/happyget.mp3", "sound_res/win.mp3", "sound_res/0/win.wav", "sound_res/1/win.wav",
              "sound_res/backgroud01.wav", "sound_res/background.mp3", "sound_res/backgroud.wav"}) {
            testsupport::writeFile(env.resources() + "client/res/" + file, "ID3");
        }
        engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/");
        audio().reset();
        client::GlobalUserItem().reset();
    }
    void TearDown() override {
        // Undoes connectUserAudio before the resets, so that neither they nor a later test work
        // through the old connection.
        client::setUserAudio(nullptr);
        client::GlobalUserItem().reset();
        audio().reset();
    }
    static engine::AudioEngine& audio() { return engine::AudioEngine::getInstance(); }
    static client::GlobalUserItemTable& user() { return client::GlobalUserItem(); }
    // Lists the effects live now and not the history, so a test that expects a single path has to
    // stop the earlier ones.
    std::vector<std::string> liveEffects() {
        std::vector<std::string> paths;
        for (const auto& e : audio().getLiveEffects()) {
            paths.push_back(e.path);
        }
        return paths;
    }

    testsupport::ClientEnvironment env;
};

TEST_F(SoundTest, EffectNamesTakeTheVoiceFolderAndTheExtension) {
    client::ClientUserItem male;
    male.wFaceID = 7;
    client::ClientUserItem female;
    female.wFaceID = 3;
    client::ClientUserItem edge;
    edge.wFaceID = 4;
    struct Case {
        const client::ClientUserItem* user;
        std::optional<std::string> extension;
        const char* path;
    };
    // Without a user no voice folder is added, and without an extension mp3 is taken. Face 7 goes
    // to folder 1, faces 3 and 4 to folder 0, so 4 is still on the lower side.
    const Case cases[] = {
        {nullptr, std::nullopt, "sound_res/win.mp3"},
        {&male, "wav", "sound_res/1/win.wav"},
        {&female, "wav", "sound_res/0/win.wav"},
        {&edge, "wav", "sound_res/0/win.wav"},
    };
    for (const auto& c : cases) {
        audio().stopAllEffects();
        const auto id = fun::playSoundEffect("win", c.user, c.extension);
        ASSERT_TRUE(id.has_value()) << c.path;
        EXPECT_GT(*id, 0) << c.path;
        EXPECT_EQ(liveEffects(), std::vector<std::string>{c.path});
    }
    const auto loop = fun::playSoundEffectLoop("win");
    ASSERT_TRUE(loop);
    EXPECT_TRUE(audio().getLiveEffects().back().loop);
    fun::stopEffect(*loop);
    EXPECT_FALSE(audio().isEffectPlaying(*loop));
}

TEST_F(SoundTest, EffectsPlayOnlyWhileTheEffectsSwitchIsOn) {
    user().bSoundAble = false;
    EXPECT_EQ(fun::playSoundEffect("win"), std::nullopt);
    EXPECT_EQ(fun::playSoundEffectLoop("win"), std::nullopt);
    EXPECT_EQ(fun::playBuyuSoundEffect("win"), std::nullopt);
    fun::playClickEffect();
    fun::playGameClickEffect();
    client::Utils::playTipSound("sound/happyget.mp3");
    EXPECT_TRUE(audio().getLiveEffects().empty());

    user().bSoundAble = true;
    fun::playClickEffect();
    fun::playGameClickEffect();
    fun::playGameClickEffect("chip.mp3");
    client::Utils::playTipSound("sound/happyget.mp3");
    const auto effects = liveEffects();
    ASSERT_EQ(effects.size(), 4u);
    EXPECT_TRUE(endsWith(effects[0], "client/res/sound/Click.mp3")); // looked up in the search paths
    EXPECT_EQ(effects[1], "sound/game_click.mp3");
    EXPECT_EQ(effects[2], "sound/chip.mp3");
    EXPECT_EQ(effects[3], "sound/happyget.mp3");
    // playTipSound keeps the id of its effect in yl, and it was the last one played.
    EXPECT_EQ(client::yl().soundEffect, audio().getLiveEffects().back().id);

    // This global flag blocks playBuyuSoundEffect even with effects on. The fixture does not reset
    // it, so the test has to set it back.
    fun::inloadingBuyuSound = true;
    EXPECT_EQ(fun::playBuyuSoundEffect("win"), std::nullopt);
    fun::inloadingBuyuSound = false;
    EXPECT_TRUE(fun::playBuyuSoundEffect("win").has_value());
}

TEST_F(SoundTest, MusicFollowsTheMusicSwitchAndTheUsersVolume) {
    user().nMusic = 40;
    fun::playBackgroudAudio("background.mp3");
    EXPECT_DOUBLE_EQ(audio().getMusicVolume(), 0.4);
    EXPECT_EQ(audio().getMusicState(), Music::Playing);
    EXPECT_TRUE(endsWith(audio().getMusicPath(), "client/res/sound_res/background.mp3"));
    EXPECT_TRUE(audio().isMusicLooping());

    fun::pauseMusic();
    EXPECT_EQ(audio().getMusicState(), Music::Paused);
    fun::resumeMusic();
    EXPECT_EQ(audio().getMusicState(), Music::Playing);

    fun::playPlazzBackgroudAudio();
    EXPECT_TRUE(endsWith(audio().getMusicPath(), "client/res/sound/HallBG.mp3"));
    fun::playBackgroudMusic();
    EXPECT_EQ(audio().getMusicPath(), "sound_res/backgroud.wav");

    // With music off nothing starts, pauses or resumes, the volume goes to 0, and stopping still works.
    user().bVoiceAble = false;
    // bVoiceAble was written directly, so the engine was not told and the music still runs;
    // pauseMusic then leaves it running.
    fun::pauseMusic();
    EXPECT_EQ(audio().getMusicState(), Music::Playing);
    // Asking for music now silences the running track without replacing it.
    fun::playBackgroudAudio();
    EXPECT_EQ(audio().getMusicVolume(), 0);
    EXPECT_EQ(audio().getMusicPath(), "sound_res/backgroud.wav");
    fun::stopBackgroudMusic();
    EXPECT_EQ(audio().getMusicState(), Music::Stopped);
    fun::playPlazzBackgroudAudio();
    fun::playBackgroudMusic();
    EXPECT_EQ(audio().getMusicState(), Music::Stopped);
}

TEST_F(SoundTest, VolumesOutsideTheirRangeAreClamped) {
    struct Case {
        int music;
        double volume;
    };
    for (const Case c : {Case{150, 1.0}, Case{-5, 0.0}, Case{100, 1.0}, Case{0, 0.0}, Case{55, 0.55}}) {
        // The plain field takes any value, and it is read when playBackgroudAudio is called: 55
        // gives 0.55, while 150 is held at 1.0.
        user().nMusic = c.music; // as a damaged store could leave it
        fun::playBackgroudAudio();
        EXPECT_DOUBLE_EQ(audio().getMusicVolume(), c.volume) << c.music;
        EXPECT_DOUBLE_EQ(audio().getRequestedMusicVolume(), c.volume) << c.music;
    }
}

TEST_F(SoundTest, TheUsersSettingsReachTheEngineOnceConnected) {
    fun::connectUserAudio();
    fun::playPlazzBackgroudAudio();
    // No play call follows: the setter itself changes the volume of the running music.
    user().setMusicVolume(30);
    EXPECT_DOUBLE_EQ(audio().getMusicVolume(), 0.3);
    // Switching music off pauses it as well as silencing it; switching it on resumes it at the
    // volume set before, 30 / 100 = 0.3.
    user().setVoiceAble(false);
    EXPECT_EQ(audio().getMusicVolume(), 0);
    EXPECT_EQ(audio().getMusicState(), Music::Paused);
    user().setVoiceAble(true);
    EXPECT_DOUBLE_EQ(audio().getMusicVolume(), 0.3);
    EXPECT_EQ(audio().getMusicState(), Music::Playing);

    user().setEffectsVolume(250);
    EXPECT_EQ(audio().getEffectsVolume(), 1);
    user().setSoundAble(false);
    EXPECT_EQ(audio().getEffectsVolume(), 0);
    user().setSoundAble(true);
    // Effects are switched on again first, so the 0 comes from the clamp of -5 and not from the
    // switch.
    user().setEffectsVolume(-5);
    EXPECT_EQ(audio().getEffectsVolume(), 0);
}

// Ids 0 to 9 are kept and the others become 0. As 0 is itself a valid head, the result does not
// tell a refused id from a real 0.
TEST(CheckFaceid, KeepsOnlyTheTenHeads) {
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {4, 4}, {9, 9}, {10, 0}, {255, 0}};
    for (const auto& [id, kept] : cases) {
        EXPECT_EQ(fun::checkFaceid(id), kept) << id;
    }
}

} // namespace
