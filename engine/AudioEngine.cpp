/*
 * Answers sound calls by updating plain state and appending an entry to a call log. Effects and
 * voices both begin in start, which resolves the file and draws ids from one shared counter, but
 * they live in separate maps. Nothing ticks here: expired one-shots are swept by
 * dropFinishedEffects when a sound is started or when someone asks what is still playing. Music is
 * a single slot of path, loop flag and play state.
 */
#include "engine/AudioEngine.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MediaFiles.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// NaN needs its own test because std::clamp compares with it, finds both comparisons false and
// would return NaN.
double clampVolume(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// The call log keeps the most recent calls only, so a long session does not grow it without end.
constexpr size_t kMaxCalls = 10000;

} // namespace

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine engine;
    return engine;
}

void AudioEngine::reset() {
    *this = AudioEngine();
}

// At 10000 entries the oldest 1000 go in one block, so the costly shift of the vector happens once
// per 1000 calls instead of on each one. Positions in the log are therefore not stable over a long
// session.
void AudioEngine::record(std::string op, std::string path, double value) {
    if (calls_.size() >= kMaxCalls) {
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(kMaxCalls / 10));
    }
    calls_.push_back(Call{std::move(op), std::move(path), value});
}

// The age is measured against the current nominal length, so changing that length also affects
// sounds already started. With 1000000 us, a one-shot begun at 2000000 is gone from 3000000 on.
void AudioEngine::dropFinishedEffects() {
    const int64_t now = Clock::instance().engineTimeUs();
    const auto finished = [&](const auto& entry) {
        const Effect& e = entry.second;
        return !e.loop && now - e.startedUs >= oneShotUs_;
    };
    std::erase_if(effects_, finished);
    std::erase_if(voices_, finished);
}

// A missing file uses up no id and is recorded with the value 0. Ids only rise, so the map's key
// order is also the start order.
int AudioEngine::start(std::map<int, Effect>& into, const std::string& path, bool loop, const char* op,
                       const char* what) {
    dropFinishedEffects();
    const std::string full = resolveMediaPath(path);
    if (full.empty()) {
        log(LogLevel::Warn, std::string(what) + " not found: \"" + path + "\"");
        record(op, path, 0);
        return 0;
    }
    const int id = nextId_++;
    into[id] = Effect{id, path, full, loop, Clock::instance().engineTimeUs()};
    record(op, path, id);
    return id;
}

int AudioEngine::playEffect(const std::string& path, bool loop) {
    return start(effects_, path, loop, "playEffect", "sound effect");
}

// Looks among effects only, so a voice's id stops nothing. An unknown id is harmless, and the call
// is recorded either way.
void AudioEngine::stopEffect(int id) {
    effects_.erase(id);
    record("stopEffect", {}, id);
}

void AudioEngine::stopAllEffects() {
    effects_.clear();
    record("stopAllEffects");
}

void AudioEngine::pauseAllEffects() {
    effectsPaused_ = true;
    record("pauseAllEffects");
}

void AudioEngine::resumeAllEffects() {
    effectsPaused_ = false;
    record("resumeAllEffects");
}

void AudioEngine::preloadEffect(const std::string& path) {
    if (resolveMediaPath(path).empty()) {
        log(LogLevel::Warn, "sound effect not found: \"" + path + "\"");
    }
    record("preloadEffect", path);
}

void AudioEngine::unloadEffect(const std::string& path) {
    record("unloadEffect", path);
}

// Asking for 1.5 gives a volume of 1, while both the requested value and the log entry keep 1.5.
void AudioEngine::setEffectsVolume(double volume) {
    requestedEffectsVolume_ = volume;
    effectsVolume_ = clampVolume(volume);
    record("setEffectsVolume", {}, volume);
}

bool AudioEngine::playMusic(const std::string& path, bool loop) {
    const std::string full = resolveMediaPath(path);
    // Recorded before the file test, so a request for missing music shows in the log too.
    record("playMusic", path, loop ? 1 : 0);
    if (full.empty()) {
        log(LogLevel::Warn, "music not found: \"" + path + "\"");
        return false;
    }
    musicPath_ = path;
    musicLoop_ = loop;
    musicState_ = MusicState::Playing;
    return true;
}

// Path and loop flag keep their last values; only the state tells that the music has ended.
void AudioEngine::stopMusic(bool releaseData) {
    musicState_ = MusicState::Stopped;
    record("stopMusic", {}, releaseData ? 1 : 0);
}

void AudioEngine::pauseMusic() {
    if (musicState_ == MusicState::Playing) {
        musicState_ = MusicState::Paused;
    }
    record("pauseMusic");
}

// Acts only on paused music, so a resume after stopMusic does not start it again.
void AudioEngine::resumeMusic() {
    if (musicState_ == MusicState::Paused) {
        musicState_ = MusicState::Playing;
    }
    record("resumeMusic");
}

bool AudioEngine::preloadMusic(const std::string& path) {
    record("preloadMusic", path);
    if (resolveMediaPath(path).empty()) {
        log(LogLevel::Warn, "music not found: \"" + path + "\"");
        return false;
    }
    return true;
}

void AudioEngine::setMusicVolume(double volume) {
    requestedMusicVolume_ = volume;
    musicVolume_ = clampVolume(volume);
    record("setMusicVolume", {}, volume);
}

int AudioEngine::playVoice(const std::string& path) {
    return start(voices_, path, false, "playVoice", "voice");
}

// Not const, because asking first sweeps out the voices whose time is up.
bool AudioEngine::isVoicePlaying(int id) {
    dropFinishedEffects();
    return voices_.contains(id);
}

void AudioEngine::setVoiceVolume(double volume) {
    voiceVolume_ = clampVolume(volume);
    record("setVoiceVolume", {}, volume);
}

std::vector<AudioEngine::Effect> AudioEngine::getLiveEffects() {
    dropFinishedEffects();
    std::vector<Effect> live;
    for (const auto& [id, e] : effects_) {
        live.push_back(e);
    }
    return live;
}

bool AudioEngine::isEffectPlaying(int id) {
    dropFinishedEffects();
    return effects_.contains(id);
}

// Zero, negative, infinite and NaN lengths all become 0, which makes a one-shot count as finished
// at the very next sweep.
void AudioEngine::setOneShotLength(double seconds) {
    oneShotUs_ = std::isfinite(seconds) && seconds > 0 ? Clock::toMicros(seconds) : 0;
}

double AudioEngine::getOneShotLength() const {
    return static_cast<double>(oneShotUs_) / 1e6;
}

} // namespace engine
