// Feeds arbitrary bytes, cut into arbitrary slices, to the frame decoder. Every frame it gives must
// encode back to the same bytes, and it must never hold more than one frame's worth of input.
#include "native/Frame.h"

#include <cstdlib>

namespace nf = native::frame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t slice = 1 + data[0] % 64;
    std::span<const uint8_t> stream(data + 1, size - 1);
    nf::Decoder decoder;
    std::vector<uint8_t> rebuilt;
    for (size_t pos = 0; pos < stream.size(); pos += slice) {
        const bool ok = decoder.feed(stream.subspan(pos, std::min(slice, stream.size() - pos)));
        while (auto f = decoder.next()) {
            if (f->body.size() > nf::kMaxBodySize) {
                std::abort();
            }
            auto bytes = nf::encode(f->main, f->sub, f->body);
            if (!bytes) {
                std::abort();
            }
            rebuilt.insert(rebuilt.end(), bytes->begin(), bytes->end());
        }
        if (!ok) {
            break;
        }
        if (decoder.buffered() >= nf::kMaxFrameSize) {
            std::abort();
        }
    }
    if (rebuilt.size() > stream.size() || !std::equal(rebuilt.begin(), rebuilt.end(), stream.begin())) {
        std::abort();
    }
    return 0;
}
