#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The wire framing of the command protocol, shared by the client socket and localplatform's servers.
// docs/protocol.md is its description; keep the two together.
namespace native::frame {

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kMaxFrameSize = 16 * 1024; // header included
inline constexpr size_t kMaxBodySize = kMaxFrameSize - kHeaderSize;
inline constexpr uint8_t kVersion = 1;

// Main id 0 belongs to the link itself and never carries a server message.
inline constexpr uint16_t kLinkMain = 0;
inline constexpr uint16_t kValidationSub = 1; // first frame after connect: the validation text

// The local socket events that the client socket reports with main id kLinkMain (MAIN_SOCKET_INFO).
inline constexpr uint16_t kSocketInfoMain = kLinkMain;
inline constexpr uint16_t kSocketConnectSub = 1;
inline constexpr uint16_t kSocketErrorSub = 2;

// Reason words of the error event.
inline constexpr uint16_t kReasonRefused = 1;  // connect refused or host not found
inline constexpr uint16_t kReasonClosed = 2;   // peer closed or reset the link
inline constexpr uint16_t kReasonTimeout = 3;  // connect time-out
inline constexpr uint16_t kReasonBadFrame = 4; // malformed frame from the peer
inline constexpr uint16_t kReasonSendFail = 5; // write failed
inline constexpr uint16_t kReasonIdle = 6;     // nothing received for the idle limit

struct Frame {
    uint16_t main = 0;
    uint16_t sub = 0;
    std::vector<uint8_t> body;
};

// Check byte: the complement of the 8-bit sum of header bytes 0..6 and every body byte.
uint8_t checkByte(std::span<const uint8_t> header7, std::span<const uint8_t> body);

// Encodes one frame; gives nothing when the body is longer than kMaxBodySize.
std::optional<std::vector<uint8_t>> encode(uint16_t main, uint16_t sub, std::span<const uint8_t> body);
// Encodes one frame at the end of `out`; false (and `out` unchanged) when the body is too long.
bool append(std::vector<uint8_t>& out, uint16_t main, uint16_t sub, std::span<const uint8_t> body);

// The validation frame: the text's bytes (ASCII) as the body of (kLinkMain, kValidationSub).
std::vector<uint8_t> encodeValidation(const std::string& text);

// Incremental decoder for one direction of a link. feed() takes any slice of the stream; complete
// frames are queued for next(). A bad size, version or check byte puts the decoder into the failed
// state for good: the link must be closed. It never reads outside what it was fed.
class Decoder {
public:
    enum class Error { None, BadSize, BadVersion, BadCheck };

    // Gives false once the stream is malformed.
    bool feed(std::span<const uint8_t> bytes);
    std::optional<Frame> next();
    bool failed() const { return error_ != Error::None; }
    Error error() const { return error_; }
    size_t buffered() const { return buffer_.size(); }

private:
    void parse();

    std::vector<uint8_t> buffer_;
    std::vector<Frame> ready_;
    size_t readyHead_ = 0;
    Error error_ = Error::None;
};

} // namespace native::frame
