#pragma once

#include "engine/Scene.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class ActionTimeline;
class Text;
} // namespace engine

namespace client {

class BaseFrame;

// Voice messages at a game table: a short message recorded through the native recorder and sent on the
// game connection, and received messages played with the music turned down. No module of the client
// loads this one in this edition; it is built and loadable all the same.

// The kit's run-time state.
struct VoiceRecorderKitState {
    int64_t nInterval = 0;     // wall-clock second of the last recording attempt
    bool bRecordVoice = false; // a recording runs
};
VoiceRecorderKitState& VoiceRecorderKit();

// The recording popup ("plaza/VoiceRecordLayer.csb"): records "record.mp3" for at most 14 s, counting
// the seconds left in its text "txt_tips", then sends the recording (or drops it when it is under one
// second, cancelled, or the recorder failed) and removes itself.
class VoiceRecorderLayer : public engine::Layer {
public:
    static constexpr int kMaxSeconds = 14;
    static constexpr const char* kLayout = "plaza/VoiceRecordLayer.csb";
    static constexpr const char* kRecordFile = "record.mp3";

    VoiceRecorderLayer(std::weak_ptr<engine::Node> parent, std::weak_ptr<BaseFrame> gameFrame);
    static std::shared_ptr<VoiceRecorderLayer> create(const std::shared_ptr<engine::Node>& parent,
                                                      const std::shared_ptr<BaseFrame>& gameFrame);

    // Finishes: sends the recording, or drops it, and removes the layer (the player let go, or the time
    // is up).
    void removeRecorde();
    // Drops the recording ("取消录音") and removes the layer.
    void cancelVoiceRecord();
    // The 1 s tick.
    void onCountDown();

    std::weak_ptr<engine::Node> parent;
    std::shared_ptr<engine::ActionTimeline> m_actAni;
    std::shared_ptr<engine::Text> m_txtLeftTips;
    int m_nRecordTime = 0;
    std::weak_ptr<BaseFrame> _gameFrame;
    bool m_bCancelRecord = false;
    bool m_scheduler = false; // the 1 s timer runs

private:
    void build();
    void stopTimer();
    void showSecondsLeft();
};

namespace VoiceRecorder {

// The stored key: the microphone permission has been asked once.
inline constexpr const char* kPermissionKey = "recordpermissionreq";
// The module's name, without the width word.
inline constexpr const char* kModuleName = "client.plaza.views.layer.game.VoiceRecorderKit";

// A new recording layer, or nothing when recording is refused now (another attempt within 2 s, the
// first attempt on the device, which only asks for the microphone permission, or no permission).
std::shared_ptr<VoiceRecorderLayer> createRecorderLayer(const std::shared_ptr<engine::Node>& parent,
                                                        const std::shared_ptr<BaseFrame>& gameFrame);
// Plays a voice file with the music at 0.01 and the voice at 1; gives the audio's play result.
int startPlayVoice(const std::string& file);
// After a voice: while no recording runs, the music back to the player's level and the voice to 0.
void finishPlayVoice();
// Prepares the recorder with the save folder "saverec" and the download folder "downrec" of the
// writable folder; runs when the module loads.
void init();
// The native recorder's report: "record error" toasts record_tips_1 and marks the recording failed.
void g_NativeRecord(const std::string& text);
// Whether the recording in progress can still be sent (cleared by a recorder error).
bool canRecord();

void registerVoiceRecorderModule();

} // namespace VoiceRecorder

} // namespace client
