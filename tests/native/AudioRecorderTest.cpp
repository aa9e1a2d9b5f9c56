/*
 * Drives the audio recorder with a clock that the test moves by hand and checks the saved file,
 * the send buffer made from it and the error reports. The recorder, the clock, the completion
 * queue and the callback registry are shared by the whole process, so the fixture resets them
 * around each test. Errors travel through a named callback and reach the reports list only when
 * the completions are run.
 */
#include "native/AudioRecorder.h"

#include "TestSupport.h"
#include "engine/Clock.h"
#include "native/Callbacks.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using native::AudioRecorder;

namespace {

class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Running the queue first flushes work left by an earlier test, before the callback below
        // could record it as a report of this one.
        engine::Completions::instance().run();
        engine::Clock::instance().reset();
        AudioRecorder::getInstance().reset();
        native::clearCallbacks();
        native::registerCallback(native::kNativeRecord, std::function<void(std::string)>(
                                                            [this](std::string t) { reports.push_back(t); }));
    }
    void TearDown() override {
        AudioRecorder::getInstance().reset();
        // The registered lambda captures this fixture, so it must be gone before the fixture is
        // destroyed.
        native::clearCallbacks();
    }
    std::vector<std::string> reports;
    native::test::TempDir dir;
};

TEST_F(AudioRecorderTest, ARecordingOfSilenceBecomesASendBuffer) {
    auto& rec = AudioRecorder::getInstance();
    rec.init((dir / "saverec").string(), (dir / "downrec").string());
    EXPECT_EQ(rec.createSendBuffer(), nullptr);
    ASSERT_TRUE(rec.startRecord("record.mp3"));
    // The clock counts microseconds: 2'500'000 is 2.5 s, which becomes 2500 one-byte samples and a
    // file of 2544 bytes.
    engine::Clock::instance().advance(2'500'000);
    ASSERT_TRUE(rec.endRecord());
    const auto file = dir / "saverec" / "record.mp3";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 44u + 2500u); // header plus 2.5 s at 1000 samples a second

    auto packet = rec.createSendBuffer();
    ASSERT_TRUE(packet);
    // The packet starts with the file size as four bytes, followed by the file itself. Its length
    // still counts those four bytes after they have been read.
    EXPECT_EQ(packet->readdword(), fs::file_size(file));
    EXPECT_EQ(packet->getlen(), 4 + fs::file_size(file));
    EXPECT_EQ(packet->readbyte(), 'R');

    // Long recordings are capped so that the packet still fits one frame.
    ASSERT_TRUE(rec.startRecord("record.mp3"));
    engine::Clock::instance().advance(60'000'000);
    ASSERT_TRUE(rec.endRecord());
    ASSERT_TRUE(rec.createSendBuffer());
    // Reports would only appear during this run, so checking the list without it would prove
    // nothing.
    engine::Completions::instance().run();
    EXPECT_TRUE(reports.empty());
}

TEST_F(AudioRecorderTest, CancelDropsTheRecording) {
    auto& rec = AudioRecorder::getInstance();
    rec.init(dir.str(), dir.str());
    ASSERT_TRUE(rec.startRecord("record.mp3"));
    rec.cancelRecord();
    EXPECT_FALSE(rec.isRecording());
    EXPECT_FALSE(rec.endRecord());
    EXPECT_EQ(rec.createSendBuffer(), nullptr);
}

TEST_F(AudioRecorderTest, ErrorsAreReportedThroughTheNamedCallback) {
    auto& rec = AudioRecorder::getInstance();
    EXPECT_FALSE(rec.startRecord("record.mp3")); // not initialised
    rec.init(dir.str(), dir.str());
    // A name that climbs out of the save folder is refused at the start.
    EXPECT_FALSE(rec.startRecord("../record.mp3"));
    native::test::writeText(dir / "blocked", "x");
    rec.init((dir / "blocked").string(), dir.str());
    // The start succeeds even though the folder cannot exist; the failure shows when the recording
    // ends, and gives the third report.
    ASSERT_TRUE(rec.startRecord("record.mp3"));
    EXPECT_FALSE(rec.endRecord()); // the save folder is a file
    engine::Completions::instance().run();
    EXPECT_EQ(reports, (std::vector<std::string>(3, "record error")));
}

} // namespace
