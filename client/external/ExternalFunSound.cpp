/*
 * Builds sound file names, checks the user's switches and passes the files to the engine's audio.
 * Starting an effect needs bSoundAble, and starting, pausing or resuming music through the free
 * functions needs bVoiceAble; stopping and preloading ignore both. The three public effect
 * functions share one helper that returns the engine's id, which stopEffect takes later. A small
 * adapter, installed by connectUserAudio, lets the settings code drive the same engine.
 */
#include "client/external/ExternalFunSound.h"

#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/AudioEngine.h"
#include "engine/FileUtils.h"

#include <algorithm>
#include <cmath>

namespace client::ExternalFun {
namespace {

engine::AudioEngine& audio() {
    return engine::AudioEngine::getInstance();
}

// The file through the search paths; a missing one is passed on as named, so the engine reports it.
std::string fullPath(const std::string& path) {
    const std::string found = engine::FileUtils::getInstance().fullPathForFilename(path);
    return found.empty() ? path : found;
}

std::string effectPath(const std::string& name, const ClientUserItem* user,
                       const std::optional<std::string>& extension) {
    std::string path = "sound_res/";
    if (user) {
        // Face id 4 still belongs to "0/": "hit" gives sound_res/0/hit.mp3 for 4 and
        // sound_res/1/hit.mp3 for 5. Without a user there is no voice folder.
        path += user->wFaceID > 4 ? "1/" : "0/";
    }
    return path + name + "." + extension.value_or("mp3");
}

// A percentage of the settings as an engine volume: 0..1, whatever the stored number says.
double level(int percent) {
    // The cast comes before the division, as whole-number division would turn 85 into 0 instead of
    // 0.85. A stored 150 gives 1.
    return std::clamp(static_cast<double>(percent) / 100.0, 0.0, 1.0);
}

double userMusicVolume() {
    const auto& user = GlobalUserItem();
    return user.bVoiceAble ? level(user.nMusic) : 0.0;
}

std::optional<int> playEffect(const std::string& name, const ClientUserItem* user,
                              const std::optional<std::string>& extension, bool loop) {
    if (!GlobalUserItem().bSoundAble) {
        // With effects off there is no id, so a caller that keeps one for stopEffect must handle
        // the empty case.
        return std::nullopt;
    }
    return audio().playEffect(effectPath(name, user, extension), loop);
}

// Holds no state and does not test the switches itself; pause and resume here reach the engine
// even while bVoiceAble is off.
class EngineUserAudio : public UserAudio {
public:
    void setMusicVolume(double volume) override { audio().setMusicVolume(clamped(volume)); }
    void setEffectsVolume(double volume) override { audio().setEffectsVolume(clamped(volume)); }
    void pauseMusic() override { audio().pauseMusic(); }
    void resumeMusic() override { audio().resumeMusic(); }

private:
    // NaN is tested first because its comparisons are false, so clamp would hand it through
    // unchanged.
    static double clamped(double volume) { return std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0); }
};

} // namespace

std::optional<int> playSoundEffect(const std::string& name, const ClientUserItem* user,
                                   const std::optional<std::string>& extension) {
    return playEffect(name, user, extension, false);
}

std::optional<int> playSoundEffectLoop(const std::string& name, const ClientUserItem* user,
                                       const std::optional<std::string>& extension) {
    return playEffect(name, user, extension, true);
}

std::optional<int> playBuyuSoundEffect(const std::string& name, const ClientUserItem* user,
                                       const std::optional<std::string>& extension) {
    if (inloadingBuyuSound) {
        return std::nullopt;
    }
    return playEffect(name, user, extension, false);
}

void playClickEffect() {
    if (GlobalUserItem().bSoundAble) {
        audio().playEffect(fullPath("sound/Click.mp3"));
    }
}

void playGameClickEffect(const std::string& name) {
    if (GlobalUserItem().bSoundAble) {
        // The name carries its own extension here, unlike in playSoundEffect, which adds one.
        audio().playEffect(name == "default" ? "sound/game_click.mp3" : "sound/" + name);
    }
}

void stopEffect(int id) {
    // Not tied to bSoundAble, so a loop started earlier can still be stopped after effects are
    // switched off.
    audio().stopEffect(id);
}

void destoryInstance() {
    audio().reset();
}

void playBackgroudAudio(const std::string& name) {
    // The table music plays at the user's music volume (a fixed full volume would override the setting).
    audio().setMusicVolume(userMusicVolume());
    if (GlobalUserItem().bVoiceAble) {
        audio().playMusic(fullPath("sound_res/" + name), true);
    }
}

void playPlazzBackgroudAudio() {
    if (GlobalUserItem().bVoiceAble) {
        audio().playMusic(fullPath("sound/HallBG.mp3"), true);
    }
}

void playBackgroudMusic(const std::string& path) {
    if (GlobalUserItem().bVoiceAble) {
        audio().playMusic(path, true);
    }
}

void preloadMusic(const std::string& name) {
    audio().preloadMusic("sound_res/" + name);
}

void preloadEffect(const std::optional<std::string>& name) {
    // An empty name is different from none: it would still preload the bare folder path.
    if (name) {
        audio().preloadEffect("sound_res/" + *name);
    }
}

void pauseMusic() {
    if (GlobalUserItem().bVoiceAble) {
        audio().pauseMusic();
    }
}

void resumeMusic() {
    if (GlobalUserItem().bVoiceAble) {
        audio().resumeMusic();
    }
}

void stopBackgroudMusic() {
    audio().stopMusic();
}

int checkFaceid(int faceId) {
    return faceId >= 0 && faceId <= 9 ? faceId : 0;
}

void connectUserAudio() {
    setUserAudio(std::make_shared<EngineUserAudio>());
}

} // namespace client::ExternalFun
