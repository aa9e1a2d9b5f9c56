/*
 * Records a short voice message at a game table, sends it on the game connection, and plays
 * received messages with the music turned down. An attempt enters through createRecorderLayer,
 * which applies the waiting gap and the permission checks before the layer's build starts the
 * native recorder. A one-second timer then counts until removeRecorde sends or drops the
 * recording, unless cancelVoiceRecord drops it first. Recorder errors arrive apart from the layer,
 * through g_NativeRecord, and reach it by a shared flag. Loading the module gives the recorder its
 * folders and registers that error callback.
 */
#include "client/plaza/views/layer/game/VoiceRecorderKit.h"

#include "base/ModuleRegistry.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/BaseFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "engine/AudioEngine.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Text.h"
#include "engine/Timeline.h"
#include "engine/UserDefault.h"
#include "native/AudioRecorder.h"
#include "native/Callbacks.h"

#include <fmt/printf.h>

#include <filesystem>
#include <system_error>

namespace client {
namespace {

constexpr const char* kSaveFolder = "saverec";
constexpr const char* kDownloadFolder = "downrec";
// The music stays just audible under a recording or a voice.
constexpr double kQuietMusic = 0.01;
// Seconds between two recording attempts.
constexpr int64_t kAttemptGap = 2;

// One flag for the whole process, not for each layer: build sets it, g_NativeRecord clears it, and
// removeRecorde reads it to choose between sending and cancelling.
bool& recordPossible() {
    static bool possible = true;
    return possible;
}

int64_t wallSeconds() {
    return engine::Clock::instance().epochSeconds();
}

// The player's level is a percentage, so 50 becomes a volume of 0.5. It is read at the time of the
// call, so a level changed during the recording is the one that comes back.
void musicBack() {
    engine::AudioEngine::getInstance().setMusicVolume(GlobalUserItem().nMusic / 100.0);
}

// The translated text is itself the printf format, so a wrong placeholder shows up only at run
// time, as an exception.
std::string secondsText(int seconds) {
    std::string text = yl().getLanguage("record_tips_2");
    try {
        return fmt::sprintf(text, seconds);
    } catch (const std::exception&) {
        return text; // a text that is not a format is shown as it stands
    }
}

engine::Node* runningScene() {
    return engine::Director::getInstance().getRunningScene().get();
}

} // namespace

VoiceRecorderKitState& VoiceRecorderKit() {
    static VoiceRecorderKitState state;
    return state;
}

VoiceRecorderLayer::VoiceRecorderLayer(std::weak_ptr<engine::Node> parentNode,
                                       std::weak_ptr<BaseFrame> gameFrame)
    : parent(std::move(parentNode))
    , _gameFrame(std::move(gameFrame)) {}

std::shared_ptr<VoiceRecorderLayer>
VoiceRecorderLayer::create(const std::shared_ptr<engine::Node>& parentNode,
                           const std::shared_ptr<BaseFrame>& gameFrame) {
    // build runs after the constructor because it calls shared_from_this, which needs a shared_ptr
    // that already owns the layer.
    auto layer = std::make_shared<VoiceRecorderLayer>(parentNode, gameFrame);
    layer->build();
    return layer;
}

void VoiceRecorderLayer::build() {
    const auto root = ExternalFun::loadRootCSB(kLayout, this);
    if (root.node) {
        m_txtLeftTips = std::dynamic_pointer_cast<engine::Text>(root.node->getChildByName("txt_tips"));
        m_actAni = ExternalFun::loadTimeLine(kLayout);
        if (m_actAni) {
            root.node->runAction(m_actAni);
            m_actAni->gotoFrameAndPlay(0, true);
        }
    }
    if (m_txtLeftTips) {
        m_txtLeftTips->setString(secondsText(kMaxSeconds));
    }

    auto& recorder = native::AudioRecorder::getInstance();
    // With the error_code overload a delete that fails does not throw, and the recording starts
    // all the same.
    std::error_code ec;
    std::filesystem::remove(
        engine::FileUtils::getInstance().getWritablePath() + kSaveFolder + "/" + kRecordFile, ec);
    // Set before startRecord, so that an error reported from the start onwards is not overwritten.
    recordPossible() = true;
    engine::AudioEngine::getInstance().setMusicVolume(kQuietMusic);
    recorder.startRecord(kRecordFile);

    m_nRecordTime = 0;
    m_bCancelRecord = false;
    VoiceRecorderKit().bRecordVoice = true;
    // The layer holds the timer and the timer holds this callback; a shared pointer here would
    // close the circle and keep the layer alive.
    std::weak_ptr<VoiceRecorderLayer> weak = std::static_pointer_cast<VoiceRecorderLayer>(shared_from_this());
    // A node timer: it goes with the layer.
    schedule(
        [weak](double) {
            if (auto self = weak.lock()) {
                self->onCountDown();
            }
        },
        1.0, "voice_countdown");
    m_scheduler = true;
}

void VoiceRecorderLayer::stopTimer() {
    if (m_scheduler) {
        unschedule("voice_countdown");
        m_scheduler = false;
    }
}

void VoiceRecorderLayer::showSecondsLeft() {
    if (m_txtLeftTips) {
        m_txtLeftTips->setString(secondsText(kMaxSeconds - m_nRecordTime));
    }
}

// The count goes up before the text is drawn: the first tick shows 13, and the fourteenth shows 0
// and finishes the recording by the same path as letting go.
void VoiceRecorderLayer::onCountDown() {
    ++m_nRecordTime;
    showSecondsLeft();
    if (kMaxSeconds - m_nRecordTime <= 0) {
        removeRecorde();
    }
}

void VoiceRecorderLayer::removeRecorde() {
    // Removing the layer from its parent may release the last other owner, so this reference keeps
    // the object valid until the method returns.
    const auto keep = shared_from_this();
    VoiceRecorderKit().bRecordVoice = false;
    stopTimer();
    auto& recorder = native::AudioRecorder::getInstance();
    // Only whole ticks count: letting go after 0.9 s leaves 0 and drops the recording, while 1.2 s
    // leaves 1 and goes on to sending. The toast goes on the parent or the running scene because
    // this layer is about to be removed.
    if (m_nRecordTime < 1) {
        auto owner = parent.lock();
        showToast(owner ? owner.get() : runningScene(), yl().getLanguage("record_tips_3"));
        recorder.cancelRecord();
        musicBack();
        removeFromParent();
        return;
    }
    // The recorder is stopped before its data is packed. When the cancel flag is set and no error
    // came, neither branch runs, since cancelVoiceRecord has already dropped the recording and
    // restored the music.
    if (recordPossible() && !m_bCancelRecord) {
        recorder.endRecord();
        musicBack();
        auto buffer = recorder.createSendBuffer();
        auto frame = _gameFrame.lock();
        // Without a buffer, or once the game connection has gone, nothing is sent and the layer
        // still closes.
        if (buffer && frame) {
            buffer->setcmdinfo(MDM_GF_FRAME, SUB_GF_USER_VOICE);
            frame->sendSocketData(buffer);
        }
    } else if (!recordPossible()) {
        recorder.cancelRecord();
        musicBack();
    }
    removeFromParent();
}

void VoiceRecorderLayer::cancelVoiceRecord() {
    const auto keep = shared_from_this();
    VoiceRecorderKit().bRecordVoice = false;
    stopTimer();
    if (m_txtLeftTips) {
        m_txtLeftTips->setString("取消录音");
    }
    native::AudioRecorder::getInstance().cancelRecord();
    musicBack();
    m_bCancelRecord = true;
    removeFromParent();
}

namespace VoiceRecorder {

std::shared_ptr<VoiceRecorderLayer> createRecorderLayer(const std::shared_ptr<engine::Node>& parent,
                                                        const std::shared_ptr<BaseFrame>& gameFrame) {
    auto& kit = VoiceRecorderKit();
    const int64_t now = wallSeconds();
    // A refused attempt does not move nInterval, so tapping again does not lengthen the wait:
    // after an attempt at second 100, one at 101 is refused and one at 102 passes.
    if (now - kit.nInterval < kAttemptGap) {
        showToastNoFade(runningScene(), yl().getLanguage("record_tips_4"), 1);
        return nullptr;
    }
    auto& store = engine::UserDefault::getInstance();
    if (!store.getBool(kPermissionKey, false)) {
        // The first attempt on the device only makes the system ask for the microphone.
        auto& recorder = native::AudioRecorder::getInstance();
        recorder.startRecord(VoiceRecorderLayer::kRecordFile);
        recorder.cancelRecord();
        // Stored whatever the player answers; from the next attempt on, checkRecordPermission
        // decides.
        store.setBool(kPermissionKey, true);
        kit.nInterval = now;
        return nullptr;
    }
    if (MultiPlatform::getInstance().checkRecordPermission().isFalse()) {
        showToastNoFade(runningScene(), yl().getLanguage("record_tips_5"), 2);
        kit.nInterval = now;
        return nullptr;
    }
    kit.nInterval = now;
    // The recording already runs when the layer comes back. The parent is only remembered for the
    // toast, so adding the layer to the scene is left to the caller.
    return VoiceRecorderLayer::create(parent, gameFrame);
}

int startPlayVoice(const std::string& file) {
    auto& audio = engine::AudioEngine::getInstance();
    audio.setMusicVolume(kQuietMusic);
    audio.setVoiceVolume(1);
    return audio.playVoice(file);
}

void finishPlayVoice() {
    // The music then comes back when the recording ends, through removeRecorde or
    // cancelVoiceRecord.
    if (VoiceRecorderKit().bRecordVoice) {
        return; // the recording keeps the music down
    }
    musicBack();
    engine::AudioEngine::getInstance().setVoiceVolume(0);
}

void init() {
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    native::AudioRecorder::getInstance().init(writable + kSaveFolder, writable + kDownloadFolder);
}

// Only the flag changes here. The open layer goes on counting, and removeRecorde cancels instead
// of sending when it sees the flag.
void g_NativeRecord(const std::string& text) {
    if (text != "record error") {
        return;
    }
    showToastNoFade(runningScene(), yl().getLanguage("record_tips_1"), 2);
    recordPossible() = false;
}

bool canRecord() {
    return recordPossible();
}

void registerVoiceRecorderModule() {
    base::ModuleInfo info;
    info.name = kModuleName;
    info.load = [] {
        init();
        native::registerCallback(native::kNativeRecord, std::function<void(std::string)>(&g_NativeRecord));
    };
    info.unload = [] {
        native::unregisterCallback(native::kNativeRecord);
        // Clears the time of the last attempt too, so the first attempt after a reload does not
        // meet the waiting gap.
        VoiceRecorderKit() = {};
    };
    base::ModuleRegistry::instance().add(std::move(info));
}

} // namespace VoiceRecorder

} // namespace client
