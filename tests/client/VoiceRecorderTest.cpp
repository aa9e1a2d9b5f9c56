// The voice recorder of the game tables, loaded from the program's own module table: the refusals
// before a recording, the 1 s count down to 14, and what is sent on the game connection.

#include "base/ModuleRegistry.h"
#include "client/Modules.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/header/Protocol.h"
#include "client/plaza/models/BaseFrame.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/layer/game/VoiceRecorderKit.h"
#include "engine/AudioEngine.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/UserDefault.h"
#include "host/Bridge.h"
#include "host/ScriptedHost.h"
#include "native/AudioRecorder.h"
#include "native/Callbacks.h"
#include "tests/native/FrameServer.h"
#include "tests/support/ClientEnvironment.h"
#include "tests/support/StagedPackages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using client::VoiceRecorderKit;
using client::VoiceRecorderLayer;
namespace voice = client::VoiceRecorder;

// Runs the recorder on a scripted Android host that grants the microphone, with a local server
// standing at the other end of the game connection.
class VoiceRecorderTest : public ::testing::Test {
protected:
    // The user data, audio engine, recorder and platform state are shared by the whole process, so
    // they are reset here and again on the way out; a recording or volume left by one test would
    // change the next.
    VoiceRecorderTest()
        : env(engine::TargetPlatform::Android) {
        testsupport::useStagedPackages();
        client::GlobalUserItem().reset();
        client::yl().reset();
        client::MultiPlatform::reset();
        engine::AudioEngine::getInstance().reset();
        native::AudioRecorder::getInstance().reset();
        host = std::make_shared<host::ScriptedHost>();
        host->script("isHaveRecordPermission", host::ScriptedHost::Script::returns(true));
        host::installHost(host);
        client::registerClientModules();
        base::ModuleRegistry::instance().require(voice::kModuleName);
        scene = engine::Scene::create();
        director().runWithScene(scene);
        director().step(0);
        frame = std::make_shared<client::BaseFrame>(std::weak_ptr<client::ViewFrame>(),
                                                    [](int, const nlohmann::json&) {});
    }
    ~VoiceRecorderTest() override {
        // The frame goes first, while the server it may be connected to still exists: members are
        // destroyed only after this body has run.
        frame.reset();
        base::ModuleRegistry::instance().unload(voice::kModuleName);
        host::uninstallHost();
        client::MultiPlatform::reset();
        native::AudioRecorder::getInstance().reset();
        engine::AudioEngine::getInstance().reset();
        client::GlobalUserItem().reset();
    }

    static engine::Director& director() { return engine::Director::getInstance(); }

    // Past the first attempt, which only asks for the microphone, and past the 2 s gap.
    void permissionAsked() {
        engine::UserDefault::getInstance().setBool(voice::kPermissionKey, true);
        // The clock is moved by more than the gap, so this also clears the way for a new attempt
        // after an earlier recording.
        director().advance(3);
    }

    // Connects the frame and hands back the server's end, which the caller must keep to read what
    // is sent. The first frame the client sends is read here, so the next one a test reads comes
    // from the test's own action.
    std::unique_ptr<native::test::ServerConnection> connectFrame() {
        EXPECT_TRUE(frame->onCreateSocket("127.0.0.1", server.port()));
        auto conn = server.accept();
        EXPECT_TRUE(conn);
        EXPECT_TRUE(conn && conn->readFrame());
        // The client's side finishes connecting only as its events are pumped, so the helper waits
        // until the frame reports its thread as 1.
        EXPECT_TRUE(env.pumpUntil([&] { return frame->threadId() == 1; }));
        return conn;
    }

    // Makes an attempt as the table does. A refusal gives null and leaves the scene alone;
    // otherwise the layer is added and stepped once, so it is live when returned.
    std::shared_ptr<VoiceRecorderLayer> start() {
        auto layer = voice::createRecorderLayer(scene, frame);
        if (layer) {
            scene->addChild(layer);
            director().step(0);
        }
        return layer;
    }

    // The text of the toast in the scene, or an empty string if there is none or its label is of
    // another type, so a failed comparison shows what was there.
    std::string fixedToast() const {
        auto toast = scene->getChildByName("toast_bg");
        if (!toast) {
            return "";
        }
        auto label = std::dynamic_pointer_cast<engine::Label>(toast->getChildByName("toast_lab"));
        return label ? label->getString() : "";
    }

    testsupport::ClientEnvironment env;
    std::shared_ptr<host::ScriptedHost> host;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<client::BaseFrame> frame;
    native::test::FrameServer server;
};

// The gap runs from the first attempt and refused ones do not extend it: attempts at 0 s and 1 s
// are refused, yet the one at 2 s succeeds although only a second has passed since the last
// refusal.
TEST_F(VoiceRecorderTest, TheFirstAttemptOnlyAsksForTheMicrophoneAndAttemptsNeedTwoSeconds) {
    EXPECT_FALSE(start());
    // The stored flag is what lets later attempts get past the question for the microphone.
    EXPECT_TRUE(engine::UserDefault::getInstance().getBool(voice::kPermissionKey, false));
    EXPECT_FALSE(native::AudioRecorder::getInstance().isRecording());
    // The same second and the next: refused.
    EXPECT_FALSE(start());
    EXPECT_EQ(fixedToast(), "Please wait a moment before recording again.");
    director().advance(1);
    EXPECT_FALSE(start());
    director().advance(1);
    auto layer = start();
    ASSERT_TRUE(layer);
    EXPECT_TRUE(VoiceRecorderKit().bRecordVoice);
    EXPECT_TRUE(native::AudioRecorder::getInstance().isRecording());
    // Recording turns the music down almost to silence so that it does not drown the voice.
    EXPECT_DOUBLE_EQ(engine::AudioEngine::getInstance().getMusicVolume(), 0.01);
    ASSERT_TRUE(layer->m_txtLeftTips);
    EXPECT_EQ(layer->m_txtLeftTips->getString(), "Release to send, 14 seconds left");
}

TEST_F(VoiceRecorderTest, WithoutThePermissionNothingRecords) {
    // With the question and the gap out of the way, the host's answer is the one reason left for a
    // refusal.
    permissionAsked();
    host->script("isHaveRecordPermission", host::ScriptedHost::Script::returns(false));
    EXPECT_FALSE(start());
    EXPECT_EQ(fixedToast(), "Please allow the microphone to record voice messages.");
    EXPECT_FALSE(native::AudioRecorder::getInstance().isRecording());
}

// How a recording ends: what is sent, and the music and the layer afterwards.
TEST_F(VoiceRecorderTest, ARecordingIsSentDroppedOrCancelledAsItEnds) {
    // One row for each way a recording can end. The cases share one connection, so a frame sent
    // wrongly in one of them would be read there or upset the next.
    struct Case {
        const char* what;
        double hold; // seconds before the player lets go (0: never)
        bool recorderFails;
        bool cancel;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"let go after three seconds", 3.2, false, false, true},
        {"let go within the first second", 0.5, false, false, false},
        {"held to the end", 0, false, false, true},
        {"a recorder error", 3.2, true, false, false},
        {"cancelled", 3.2, false, true, false},
    };
    auto conn = connectFrame();
    ASSERT_TRUE(conn);
    // The music setting is a percentage: 40 must bring the volume back to 0.4 after each ending,
    // whether or not anything was sent.
    client::GlobalUserItem().nMusic = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated for each case, because the recording before it started too recently otherwise.
        permissionAsked();
        auto layer = start();
        ASSERT_TRUE(layer);
        if (c.recorderFails) {
            // Reports an error through the native callback, as the recorder would. Letting go
            // afterwards still closes the layer but sends nothing.
            native::invokeNamed(native::kNativeRecord, {std::string("record error")});
            EXPECT_FALSE(voice::canRecord());
        }
        if (c.hold > 0) {
            director().advance(c.hold);
            // Whole seconds are counted: 3.2 gives 3, and 0.5 gives 0, which is too short to be
            // sent.
            EXPECT_EQ(layer->m_nRecordTime, static_cast<int>(c.hold));
            c.cancel ? layer->cancelVoiceRecord() : layer->removeRecorde();
        } else {
            // 13 ticks have passed and one second is left. The next 0.2 s crosses the 14th tick,
            // and the layer ends and sends by itself without the player letting go.
            director().advance(13.9);
            EXPECT_EQ(layer->m_txtLeftTips->getString(), "Release to send, 1 seconds left");
            EXPECT_TRUE(layer->getParent());
            director().advance(0.2);
        }
        EXPECT_FALSE(layer->getParent());
        EXPECT_FALSE(VoiceRecorderKit().bRecordVoice);
        EXPECT_FALSE(native::AudioRecorder::getInstance().isRecording());
        EXPECT_DOUBLE_EQ(engine::AudioEngine::getInstance().getMusicVolume(), 0.4);
        // An expected frame gets up to 2 s to arrive. Where none may come the wait is cut to 200
        // ms, since it always runs to its end.
        const auto sent = conn->readFrame(std::chrono::milliseconds(c.sent ? 2000 : 200));
        ASSERT_EQ(sent.has_value(), c.sent);
        if (sent) {
            EXPECT_EQ(sent->main, client::MDM_GF_FRAME);
            EXPECT_EQ(sent->sub, client::SUB_GF_USER_VOICE);
            // 4 bytes of count and 44 of WAV header would be a message without sound, so the body
            // has to be longer than that.
            EXPECT_GT(sent->body.size(), 44u + 4u); // the byte count and a WAV of the recorded seconds
        }
        // No more ticks from a finished layer.
        director().advance(2);
    }
}

// A voice message turns the music down to 0.01 and the voice channel up to 1. Finishing it
// restores the music from the setting, 80 giving 0.8, and silences the voice channel.
TEST_F(VoiceRecorderTest, AVoicePlaysWithTheMusicDownUntilItFinishes) {
    testsupport::writeFile(env.writable() + "downrec/v1.wav", "RIFF");
    client::GlobalUserItem().nMusic = 80;
    auto& audio = engine::AudioEngine::getInstance();
    EXPECT_GT(voice::startPlayVoice(env.writable() + "downrec/v1.wav"), 0);
    EXPECT_DOUBLE_EQ(audio.getMusicVolume(), 0.01);
    EXPECT_DOUBLE_EQ(audio.getVoiceVolume(), 1);
    voice::finishPlayVoice();
    EXPECT_DOUBLE_EQ(audio.getMusicVolume(), 0.8);
    EXPECT_DOUBLE_EQ(audio.getVoiceVolume(), 0);

    // A voice ending while a recording runs leaves the music down.
    permissionAsked();
    // The recording holds the music at 0.01 by itself, so the end of the voice must not raise it
    // to 0.8 while the microphone is open.
    ASSERT_TRUE(start());
    voice::startPlayVoice(env.writable() + "downrec/v1.wav");
    voice::finishPlayVoice();
    EXPECT_DOUBLE_EQ(audio.getMusicVolume(), 0.01);
}

} // namespace
