#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

// Sound effects and background music. The headless back end plays nothing: it records every call and
// keeps the state a player would have (the music file, its loop flag and play state, the live effects,
// the volumes), so tests and the desktop program can read it. Paths resolve through the search paths.
// Main thread only.
//
// Effects: a looping effect lives until it is stopped; a one-shot effect lives for the back end's
// nominal effect length of engine time (setOneShotLength, 1 s unless set), since no sound is decoded.
class AudioEngine {
public:
    enum class MusicState { Stopped, Playing, Paused };

    struct Effect {
        int id = 0;
        std::string path;     // as given
        std::string fullPath; // as found
        bool loop = false;
        int64_t startedUs = 0; // engine time
    };

    // One recorded call: the operation, the path it names (if any) and its number (a volume, a loop
    // flag as 0/1, an effect id; -1 when none).
    struct Call {
        std::string op;
        std::string path;
        double value = -1;
    };

    static AudioEngine& getInstance();
    // Back to silence: no music, no effects, volumes 1, the call log empty, ids from 1 again.
    void reset();

    // Returns the effect's id (above 0), or 0 with a log line when the file is missing.
    int playEffect(const std::string& path, bool loop = false);
    void stopEffect(int id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Resolves the file (a missing one is logged); the headless back end keeps nothing else.
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // Clamped to 0..1 (NaN counts as 0); the value asked for is kept too.
    void setEffectsVolume(double volume);
    double getEffectsVolume() const { return effectsVolume_; }
    double getRequestedEffectsVolume() const { return requestedEffectsVolume_; }

    // False with a log line when the file is missing (what plays stays as it was).
    bool playMusic(const std::string& path, bool loop = false);
    void stopMusic(bool releaseData = false);
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying() const { return musicState_ == MusicState::Playing; }
    bool preloadMusic(const std::string& path);
    void setMusicVolume(double volume);
    double getMusicVolume() const { return musicVolume_; }
    double getRequestedMusicVolume() const { return requestedMusicVolume_; }

    // The voice channel: received voice messages play here, beside music and effects, at their own
    // volume. playVoice gives the voice's id (above 0), or 0 with a log line when the file is missing;
    // a voice lives like a one-shot effect.
    int playVoice(const std::string& path);
    bool isVoicePlaying(int id);
    void setVoiceVolume(double volume);
    double getVoiceVolume() const { return voiceVolume_; }

    // State for tests and a drawing/sound back end.
    MusicState getMusicState() const { return musicState_; }
    const std::string& getMusicPath() const { return musicPath_; }
    bool isMusicLooping() const { return musicLoop_; }
    // Effects still playing (one-shots past their nominal length are gone), in start order.
    std::vector<Effect> getLiveEffects();
    bool isEffectPlaying(int id);
    bool areEffectsPaused() const { return effectsPaused_; }
    const std::vector<Call>& getCallLog() const { return calls_; }
    void clearCallLog() { calls_.clear(); }

    void setOneShotLength(double seconds);
    double getOneShotLength() const;

private:
    AudioEngine() = default;
    void record(std::string op, std::string path = {}, double value = -1);
    void dropFinishedEffects();
    // Starts a sound of the channel: its id, or 0 with a log line naming `what` for a missing file.
    int start(std::map<int, Effect>& into, const std::string& path, bool loop, const char* op,
              const char* what);

    std::map<int, Effect> effects_;
    int nextId_ = 1;
    bool effectsPaused_ = false;
    double effectsVolume_ = 1;
    double requestedEffectsVolume_ = 1;
    std::string musicPath_;
    bool musicLoop_ = false;
    MusicState musicState_ = MusicState::Stopped;
    double musicVolume_ = 1;
    double requestedMusicVolume_ = 1;
    double voiceVolume_ = 1;
    std::map<int, Effect> voices_;
    int64_t oneShotUs_ = 1'000'000;
    std::vector<Call> calls_;
};

} // namespace engine
