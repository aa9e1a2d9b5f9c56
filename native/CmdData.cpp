/*
 * Encodes and decodes packet bodies byte by byte, so the layout stays little-endian whatever the
 * host's order. Integer and double pushes go through pushLe, and pushstring uses it for each
 * two-byte unit. Numeric reads go through readLe, which gets its bytes from take. The cursor pos_
 * never passes body_.size(), and the length checks subtract one from the other relying on that.
 */
#include "native/CmdData.h"

#include "native/Utf16.h"

#include <bit>
#include <cstring>

namespace native {

CmdDataPtr CCmd_Data::create(size_t len) {
    return std::make_shared<CCmd_Data>(len);
}

CmdDataPtr CCmd_Data::fromBody(uint16_t main, uint16_t sub, std::vector<uint8_t> body) {
    auto packet = std::make_shared<CCmd_Data>();
    packet->main_ = main;
    packet->sub_ = sub;
    packet->body_ = std::move(body);
    return packet;
}

CCmd_Data::CCmd_Data(size_t capacity) {
    // The hint only avoids reallocations; a wild value from a caller must not allocate gigabytes.
    constexpr size_t kMaxReserve = 64 * 1024;
    body_.reserve(capacity < kMaxReserve ? capacity : kMaxReserve);
}

CmdDataPtr CCmd_Data::clone() const {
    return std::make_shared<CCmd_Data>(*this);
}

// Writes the low bytes of value, lowest first, and drops the rest: pushword(65537) is 0x10001, so
// it appends 01 00.
void CCmd_Data::pushLe(uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        body_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void CCmd_Data::pushbyte(std::optional<int64_t> value) {
    pushLe(static_cast<uint64_t>(value.value_or(0)), 1);
}
void CCmd_Data::pushword(std::optional<int64_t> value) {
    pushLe(static_cast<uint64_t>(value.value_or(0)), 2);
}
void CCmd_Data::pushdword(std::optional<int64_t> value) {
    pushLe(static_cast<uint64_t>(value.value_or(0)), 4);
}

void CCmd_Data::pushdouble(std::optional<double> value) {
    pushLe(std::bit_cast<uint64_t>(value.value_or(0.0)), 8);
}

void CCmd_Data::pushstring(std::optional<std::string_view> text, int n) {
    if (n <= 0) {
        return;
    }
    const auto width = static_cast<size_t>(n);
    std::u16string units = utf16::fromUtf8(text.value_or(std::string_view{}));
    // One unit is held back for the terminating zero. With n = 3, a text of one letter and one
    // surrogate pair has 3 units, so keep starts at 2, falls on the pair's first half and drops to
    // 1; the field becomes the letter and two zeros.
    size_t keep = units.size() < width - 1 ? units.size() : width - 1;
    if (keep > 0 && utf16::isHighSurrogate(units[keep - 1])) {
        --keep; // the pair's second half did not fit: drop the first half too
    }
    for (size_t i = 0; i < width; ++i) {
        pushLe(i < keep ? units[i] : 0, 2);
    }
}

void CCmd_Data::markOverrun() {
    overrun_ = true;
    // Jumping to the end makes later numeric reads fail too, instead of picking up misaligned
    // bytes: with 3 bytes left, readdword gives 0 and so does a readbyte after it.
    pos_ = body_.size();
}

// The pointer aims into body_, so it must be used before any push, which may reallocate the
// vector.
const uint8_t* CCmd_Data::take(size_t n) {
    if (n > body_.size() - pos_) {
        markOverrun();
        return nullptr;
    }
    const uint8_t* p = body_.data() + pos_;
    pos_ += n;
    return p;
}

template <class T>
T CCmd_Data::readLe() {
    const uint8_t* p = take(sizeof(T));
    if (!p) {
        return T{};
    }
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    using U = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // Narrowing to an unsigned type of T's width first lets bit_cast keep the exact pattern: bytes
    // FF FF read as int16_t give -1, and floats keep their bits.
    return std::bit_cast<T>(static_cast<U>(v));
}

uint8_t CCmd_Data::readbyte() {
    return readLe<uint8_t>();
}
bool CCmd_Data::readbool() {
    return readLe<uint8_t>() != 0;
}
uint16_t CCmd_Data::readword() {
    return readLe<uint16_t>();
}
int16_t CCmd_Data::readshort() {
    return readLe<int16_t>();
}
uint32_t CCmd_Data::readdword() {
    return readLe<uint32_t>();
}
int32_t CCmd_Data::readint() {
    return readLe<int32_t>();
}
float CCmd_Data::readfloat() {
    return readLe<float>();
}
double CCmd_Data::readdouble() {
    return readLe<double>();
}

Integer64& CCmd_Data::readscore(Integer64& holder) {
    // On an overrun the holder is overwritten with 0; its earlier value does not survive.
    holder.setvalue(readLe<int64_t>());
    return holder;
}

Integer64 CCmd_Data::readscore() {
    Integer64 holder;
    readscore(holder);
    return holder;
}

namespace {

std::string decodeUnits(const uint8_t* p, size_t units) {
    std::u16string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const auto u = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        if (u == 0) {
            break;
        }
        text.push_back(u);
    }
    return utf16::toUtf8(text);
}

} // namespace

std::string CCmd_Data::readstring(int n) {
    if (n <= 0) {
        return {};
    }
    const auto units = static_cast<size_t>(n);
    // Halving what is left avoids overflow from doubling n. With 5 bytes left only 2 units fit, so
    // n = 3 is an overrun.
    if (units > (body_.size() - pos_) / 2) {
        markOverrun();
        return {};
    }
    // The cursor moves past the whole field even when the text ends early, which keeps the next
    // field aligned.
    return decodeUnits(take(2 * units), units);
}

std::string CCmd_Data::readstring() {
    const size_t units = (body_.size() - pos_) / 2;
    const uint8_t* p = body_.data() + pos_;
    pos_ = body_.size();
    return decodeUnits(p, units);
}

} // namespace native
