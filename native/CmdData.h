#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace native {

// Holder of a 64-bit score read from a packet. The double view is for display only: it loses
// precision beyond 2^53.
class Integer64 {
public:
    Integer64() = default;
    explicit Integer64(int64_t value)
        : value_(value) {}

    // The script runtime's `new()`: a holder of 0.
    static Integer64 create() { return Integer64(); }

    int64_t getvalue() const { return value_; }
    double getdouble() const { return static_cast<double>(value_); }
    void setvalue(int64_t value) { value_ = value; }

private:
    int64_t value_ = 0;
};

class CCmd_Data;
using CmdDataPtr = std::shared_ptr<CCmd_Data>;

// A packet of the command protocol: a (main, sub) command pair and a body of little-endian fields.
// Pushes append to the body (it grows past the size given to create); reads take fields in order from
// a cursor. A read that does not fit in what is left gives 0 or "", moves the cursor to the end and
// sets overrun(); nothing ever reads outside the body. Texts are UTF-16LE fields of a fixed number of
// two-byte units (see docs/protocol.md).
class CCmd_Data {
public:
    // `len` is a capacity hint; the body starts empty and sending sends exactly what was pushed.
    static CmdDataPtr create(size_t len = 0);
    // A received packet: the body is the whole frame body.
    static CmdDataPtr fromBody(uint16_t main, uint16_t sub, std::vector<uint8_t> body);

    explicit CCmd_Data(size_t capacity = 0);

    // An independent copy (command pair, body, cursor and overrun mark).
    CmdDataPtr clone() const;

    void setcmdinfo(uint16_t main, uint16_t sub) {
        main_ = main;
        sub_ = sub;
    }
    uint16_t getmain() const { return main_; }
    uint16_t getsub() const { return sub_; }
    size_t getlen() const { return body_.size(); }
    void resetread() {
        pos_ = 0;
        overrun_ = false;
    }

    // Pushes. An absent value (std::nullopt) pushes 0 or the empty text. Integers are cut to the field's
    // width (two's complement), so pushdword(-1) writes 0xFFFFFFFF.
    void pushbyte(std::optional<int64_t> value);
    void pushword(std::optional<int64_t> value);
    void pushdword(std::optional<int64_t> value);
    void pushdouble(std::optional<double> value);
    // A text field of n units (2n bytes): at most n - 1 units of the text, never splitting a surrogate
    // pair, then zero units up to n. n <= 0 pushes nothing. Invalid UTF-8 is replaced by U+FFFD.
    void pushstring(std::optional<std::string_view> text, int n);

    // Reads.
    uint8_t readbyte();
    bool readbool();
    uint16_t readword();
    int16_t readshort();
    uint32_t readdword();
    int32_t readint();
    float readfloat();
    double readdouble();
    // An 8-byte signed score into the holder; gives the holder back.
    Integer64& readscore(Integer64& holder);
    Integer64 readscore();
    // A text field of n units, decoded up to its first zero unit.
    std::string readstring(int n);
    // The rest of the body as a text, up to its first zero unit (an odd last byte is ignored). Reading
    // it with nothing left gives "" without marking an overrun.
    std::string readstring();

    bool overrun() const { return overrun_; }
    size_t readPosition() const { return pos_; }
    size_t remaining() const { return body_.size() - pos_; }
    std::span<const uint8_t> body() const { return body_; }

private:
    const uint8_t* take(size_t n);
    void markOverrun();
    template <class T>
    T readLe();
    void pushLe(uint64_t value, size_t bytes);

    uint16_t main_ = 0;
    uint16_t sub_ = 0;
    std::vector<uint8_t> body_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace native
