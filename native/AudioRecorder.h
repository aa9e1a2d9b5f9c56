#pragma once

#include "native/CmdData.h"

#include <cstdint>
#include <string>

namespace native {

// The desktop stand-in of the voice recorder: it records silence. endRecord writes a WAV file (8-bit
// mono, 1000 samples per second, as long as the recording lasted in engine time, at most 15 s) into the
// save folder; createSendBuffer packs the last recording into a packet whose body is a dword byte count
// followed by the file's bytes. Failures are reported with "record error" through g_NativeRecord.
class AudioRecorder {
public:
    static constexpr int kSampleRate = 1000;
    static constexpr int64_t kMaxRecordUs = 15'000'000;

    static AudioRecorder& getInstance();

    void init(const std::string& saveFolder, const std::string& downloadFolder);
    bool startRecord(const std::string& fileName);
    bool endRecord();
    void cancelRecord();
    // Nothing when there is no finished recording or it cannot be read.
    CmdDataPtr createSendBuffer();

    bool isRecording() const { return recording_; }
    const std::string& downloadFolder() const { return downloadFolder_; }
    // Forgets everything (tests).
    void reset();

private:
    AudioRecorder() = default;
    std::string currentPath() const;
    void reportError(const std::string& why);

    std::string saveFolder_;
    std::string downloadFolder_;
    std::string fileName_;
    bool recording_ = false;
    bool haveRecording_ = false;
    int64_t startUs_ = 0;
};

} // namespace native
