// Runs a script of reads, chosen by the input, over a body that is the rest of the input. The cursor
// must stay inside the body, an overrun must stick until resetread, and every text read must survive a
// push at its own width.
#include "native/CmdData.h"
#include "native/Utf16.h"

#include <cstdlib>

using native::CCmd_Data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t scriptLen = std::min<size_t>(data[0], size - 1);
    const uint8_t* script = data + 1;
    std::vector<uint8_t> body(data + 1 + scriptLen, data + size);
    auto packet = CCmd_Data::fromBody(1, 2, body);
    bool overrun = false;
    for (size_t i = 0; i < scriptLen; ++i) {
        const uint8_t op = script[i];
        const int n = op >> 4;
        switch (op & 0x0F) {
        case 0:
            packet->readbyte();
            break;
        case 1:
            packet->readbool();
            break;
        case 2:
            packet->readword();
            break;
        case 3:
            packet->readshort();
            break;
        case 4:
            packet->readdword();
            break;
        case 5:
            packet->readint();
            break;
        case 6:
            packet->readfloat();
            break;
        case 7:
            packet->readdouble();
            break;
        case 8:
            packet->readscore();
            break;
        case 9: {
            const std::string text = packet->readstring(n);
            auto copy = CCmd_Data::create();
            copy->pushstring(text, n + 1);
            if (copy->getlen() != 2 * static_cast<size_t>(n + 1) || copy->readstring(n + 1) != text) {
                std::abort();
            }
            break;
        }
        case 10:
            packet->readstring();
            break;
        case 11:
            packet->resetread();
            overrun = false;
            break;
        default: {
            // Push a slice of the body as a text: whatever the bytes, exactly 2n bytes are added.
            auto out = CCmd_Data::create();
            out->pushstring(std::string_view(reinterpret_cast<const char*>(body.data()),
                                             std::min<size_t>(body.size(), op)),
                            n);
            if (out->getlen() != 2 * static_cast<size_t>(n)) {
                std::abort();
            }
            break;
        }
        }
        if (packet->readPosition() > packet->getlen() || (overrun && !packet->overrun())) {
            std::abort();
        }
        overrun = packet->overrun();
    }
    return 0;
}
