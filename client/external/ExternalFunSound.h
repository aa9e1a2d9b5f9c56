#pragma once

#include <optional>
#include <string>

namespace client {
struct ClientUserItem;
}

// Sounds and music of the client's screens: file names built from the effect name, the user's two
// switches (bSoundAble for effects, bVoiceAble for music, GlobalUserItem) applied, the engine's audio
// playing the file.
namespace client::ExternalFun {

// Set while the fishing game loads its sounds (nothing in this client sets it): its effects stay silent.
inline bool inloadingBuyuSound = false;

// Plays "sound_res/" + name + "." + extension ("mp3" when none) once; with a user record the file lies
// in the voice folder "1/" (face id above 4) or "0/". The engine's effect id, or nothing while effects
// are off.
std::optional<int> playSoundEffect(const std::string& name, const ClientUserItem* user = nullptr,
                                   const std::optional<std::string>& extension = std::nullopt);
// The same, looping until stopped.
std::optional<int> playSoundEffectLoop(const std::string& name, const ClientUserItem* user = nullptr,
                                       const std::optional<std::string>& extension = std::nullopt);
// As playSoundEffect, silent while inloadingBuyuSound is set.
std::optional<int> playBuyuSoundEffect(const std::string& name, const ClientUserItem* user = nullptr,
                                       const std::optional<std::string>& extension = std::nullopt);
// The button click "sound/Click.mp3", when effects are on.
void playClickEffect();
// "sound/game_click.mp3" for "default", else "sound/" + name; when effects are on.
void playGameClickEffect(const std::string& name = "default");
void stopEffect(int id);
// Drops the audio engine's state (music, effects, volumes).
void destoryInstance();

// Sets the music volume from the user's settings, then loops "sound_res/" + name when music is on.
void playBackgroudAudio(const std::string& name = "backgroud01.wav");
// Loops the hall music "sound/HallBG.mp3" when music is on.
void playPlazzBackgroudAudio();
// Loops the path as given when music is on.
void playBackgroudMusic(const std::string& path = "sound_res/backgroud.wav");
void preloadMusic(const std::string& name = "backgroud01.wav");
// Nothing without a name.
void preloadEffect(const std::optional<std::string>& name);
// Pause and resume follow the music switch: nothing while music is off.
void pauseMusic();
void resumeMusic();
// Stops the music whatever the switch says.
void stopBackgroudMusic();

// The face id when it lies in 0..9, else 0.
int checkFaceid(int faceId);

// Connects the user's settings (GlobalUserItem's volumes and music switch) to the engine's audio. The
// program calls it once at start.
void connectUserAudio();

} // namespace client::ExternalFun
