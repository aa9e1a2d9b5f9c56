/*
 * Encodes and decodes the length-prefixed frames of the command protocol. Both directions share
 * checkByte() and the little-endian word helpers, so a change to the header layout must be made in
 * append() and Decoder::parse() together. A Decoder collects stream bytes in feed(), cuts complete
 * frames out of them and hands these over in order through next().
 */
#include "native/Frame.h"

namespace native::frame {
namespace {

// Low byte first: 0x0102 is stored as 02 01.
void putWord(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t getWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

// For main 1, sub 2 and the one-byte body 05, the header bytes are 09 00 01 00 02 00 01. They add
// up to 13, with the body 18 (0x12), and the complement is 0xED.
uint8_t checkByte(std::span<const uint8_t> header7, std::span<const uint8_t> body) {
    unsigned sum = 0;
    for (uint8_t b : header7) {
        sum += b;
    }
    for (uint8_t b : body) {
        sum += b;
    }
    return static_cast<uint8_t>(~sum & 0xFF);
}

std::optional<std::vector<uint8_t>> encode(uint16_t main, uint16_t sub, std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + body.size());
    if (!append(out, main, sub, body)) {
        return std::nullopt;
    }
    return out;
}

// The size test comes before any write, which keeps out unchanged on failure. body must not point
// into out, since growing the vector may move its storage.
bool append(std::vector<uint8_t>& out, uint16_t main, uint16_t sub, std::span<const uint8_t> body) {
    if (body.size() > kMaxBodySize) {
        return false;
    }
    const size_t at = out.size();
    putWord(out, static_cast<uint16_t>(kHeaderSize + body.size()));
    putWord(out, main);
    putWord(out, sub);
    out.push_back(kVersion);
    // Needs the seven header bytes just pushed, found by index because earlier pushes may have
    // moved the buffer.
    out.push_back(checkByte(std::span(out.data() + at, 7), body));
    out.insert(out.end(), body.begin(), body.end());
    return true;
}

std::vector<uint8_t> encodeValidation(const std::string& text) {
    std::vector<uint8_t> body(text.begin(), text.end());
    if (body.size() > kMaxBodySize) {
        // Cutting the text to the limit guarantees that encode() gives a value, so the dereference
        // below is valid.
        body.resize(kMaxBodySize);
    }
    return *encode(kLinkMain, kValidationSub, body);
}

// True means no error so far, not that a frame is complete. Frames decoded before a malformed one
// stay available through next().
bool Decoder::feed(std::span<const uint8_t> bytes) {
    if (failed()) {
        return false;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    parse();
    return !failed();
}

void Decoder::parse() {
    size_t pos = 0;
    while (buffer_.size() - pos >= kHeaderSize) {
        const uint8_t* h = buffer_.data() + pos;
        const size_t size = getWord(h);
        // A size below 8 would make the body length wrap around. Size and version are tested
        // before the body arrives, so a bad header fails early.
        if (size < kHeaderSize || size > kMaxFrameSize) {
            error_ = Error::BadSize;
            break;
        }
        if (h[6] != kVersion) {
            error_ = Error::BadVersion;
            break;
        }
        if (buffer_.size() - pos < size) {
            break; // wait for the rest of the body
        }
        std::span<const uint8_t> body(h + kHeaderSize, size - kHeaderSize);
        if (checkByte(std::span(h, 7), body) != h[7]) {
            error_ = Error::BadCheck;
            break;
        }
        ready_.push_back(
            Frame{getWord(h + 2), getWord(h + 4), std::vector<uint8_t>(body.begin(), body.end())});
        pos += size;
    }
    if (failed()) {
        buffer_.clear();
        return;
    }
    // Consumed bytes are dropped once per call rather than per frame; less than one frame remains.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Advances an index instead of erasing from the front, and clears the vector once the last frame
// is taken.
std::optional<Frame> Decoder::next() {
    if (readyHead_ >= ready_.size()) {
        ready_.clear();
        readyHead_ = 0;
        return std::nullopt;
    }
    Frame f = std::move(ready_[readyHead_++]);
    if (readyHead_ == ready_.size()) {
        ready_.clear();
        readyHead_ = 0;
    }
    return f;
}

} // namespace native::frame
