/*
 * Keeps track of one recording at a time and writes silence of matching length when it ends. init
 * must name a save folder before startRecord will work; startRecord notes the file name and the
 * engine time, and endRecord turns the elapsed time into a WAV file that createSendBuffer reads
 * back and packs. Two flags tell a running recording from a finished one, and starting or
 * cancelling clears the finished one.
 */
#include "native/AudioRecorder.h"

#include "engine/Clock.h"
#include "engine/Log.h"
#include "native/Callbacks.h"
#include "native/Files.h"
#include "native/Frame.h"
#include "native/SafePath.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace native {
namespace {

// Low byte first: 1000 in four bytes comes out as E8 03 00 00. `bytes` may be at most 4, as a
// wider shift of a uint32_t is undefined.
void putLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

std::vector<uint8_t> silentWav(uint32_t samples) {
    std::vector<uint8_t> wav;
    wav.reserve(44 + samples);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The header is 44 bytes, but this size leaves out the first 8, the tag and the size field
    // itself, hence 36.
    putLe(wav, 36 + samples, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, 1, 2); // mono
    putLe(wav, AudioRecorder::kSampleRate, 4);
    putLe(wav, AudioRecorder::kSampleRate, 4); // bytes per second
    putLe(wav, 1, 2);                          // block align
    putLe(wav, 8, 2);                          // bits per sample
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    putLe(wav, samples, 4);
    wav.insert(wav.end(), samples, uint8_t{0x80}); // 8-bit silence
    return wav;
}

} // namespace

AudioRecorder& AudioRecorder::getInstance() {
    static AudioRecorder recorder;
    return recorder;
}

void AudioRecorder::init(const std::string& saveFolder, const std::string& downloadFolder) {
    saveFolder_ = saveFolder;
    downloadFolder_ = downloadFolder;
    std::error_code ec;
    if (!saveFolder_.empty()) {
        // A failure here is not reported; it shows later, when endRecord cannot write.
        std::filesystem::create_directories(saveFolder_, ec);
    }
    if (!downloadFolder_.empty()) {
        std::filesystem::create_directories(downloadFolder_, ec);
    }
}

std::string AudioRecorder::currentPath() const {
    return (std::filesystem::path(saveFolder_) / fileName_).string();
}

void AudioRecorder::reportError(const std::string& why) {
    engine::log(engine::LogLevel::Warn, "recorder: " + why);
    callNamed(kNativeRecord, {std::string("record error")});
}

bool AudioRecorder::startRecord(const std::string& fileName) {
    if (saveFolder_.empty()) {
        reportError("not initialised");
        return false;
    }
    if (!isSafeRelativePath(fileName)) {
        reportError("refused file name");
        return false;
    }
    // Changed only after both checks, so a refused start leaves an earlier recording sendable.
    fileName_ = fileName;
    recording_ = true;
    haveRecording_ = false;
    startUs_ = engine::Clock::instance().engineTimeUs();
    return true;
}

bool AudioRecorder::endRecord() {
    if (!recording_) {
        return false;
    }
    recording_ = false;
    int64_t us = engine::Clock::instance().engineTimeUs() - startUs_;
    // 2.5 s gives 2,500,000 * 1000 / 1,000,000 = 2500 samples; the cap limits a file to 15000.
    us = us < 0 ? 0 : (us > kMaxRecordUs ? kMaxRecordUs : us);
    const auto samples = static_cast<uint32_t>(us * kSampleRate / 1'000'000);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(currentPath()).parent_path(), ec);
    if (!files::writeAtomic(currentPath(), silentWav(samples))) {
        reportError("cannot write the recording");
        return false;
    }
    haveRecording_ = true;
    return true;
}

void AudioRecorder::cancelRecord() {
    // After endRecord the flag is down, so a finished file stays on disk, though it can no longer
    // be sent.
    if (recording_ && !fileName_.empty()) {
        std::error_code ec;
        std::filesystem::remove(currentPath(), ec);
    }
    recording_ = false;
    haveRecording_ = false;
}

CmdDataPtr AudioRecorder::createSendBuffer() {
    if (!haveRecording_) {
        return nullptr;
    }
    // Four bytes are kept back for the length dword: a 2544-byte file makes a 2548-byte body.
    auto bytes = files::readAll(currentPath(), frame::kMaxBodySize - 4);
    if (!bytes) {
        engine::log(engine::LogLevel::Warn, "recorder: the recording cannot be read or is too long to send");
        return nullptr;
    }
    auto packet = CCmd_Data::create(bytes->size() + 4);
    packet->pushdword(static_cast<int64_t>(bytes->size()));
    for (uint8_t b : *bytes) {
        packet->pushbyte(b);
    }
    return packet;
}

void AudioRecorder::reset() {
    saveFolder_.clear();
    downloadFolder_.clear();
    fileName_.clear();
    recording_ = false;
    haveRecording_ = false;
    startUs_ = 0;
}

} // namespace native
