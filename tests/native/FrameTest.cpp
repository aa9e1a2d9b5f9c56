/*
 * Checks the frame encoder and the streaming decoder against each other, without sockets. Streams
 * are encoded, cut up or damaged, and fed to a decoder, whose next() then hands out the finished
 * frames in order. The tests pin down the size cap, the error given for each kind of bad header,
 * and that a decoder which has failed stays failed.
 */
#include "native/Frame.h"

#include <gtest/gtest.h>

namespace nf = native::frame;

namespace {

TEST(Frame, RoundTripAcrossArbitrarySplits) {
    std::vector<uint8_t> stream;
    for (uint16_t i = 0; i < 5; ++i) {
        // Body sizes run 0, 37, 74, 111 and 148, so the first frame has a header and no body.
        std::vector<uint8_t> body(i * 37u, static_cast<uint8_t>(i));
        auto bytes = nf::encode(100 + i, 200 + i, body);
        ASSERT_TRUE(bytes);
        stream.insert(stream.end(), bytes->begin(), bytes->end());
    }
    // One-byte chunks cut inside each header. All chunks are fed before any frame is taken, so the
    // decoder must also queue several finished frames.
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{8}, size_t{1000}}) {
        nf::Decoder d;
        for (size_t pos = 0; pos < stream.size(); pos += chunk) {
            const size_t n = std::min(chunk, stream.size() - pos);
            ASSERT_TRUE(d.feed(std::span(stream.data() + pos, n)));
        }
        for (uint16_t i = 0; i < 5; ++i) {
            auto f = d.next();
            ASSERT_TRUE(f) << "chunk " << chunk;
            EXPECT_EQ(f->main, 100 + i);
            EXPECT_EQ(f->sub, 200 + i);
            EXPECT_EQ(f->body.size(), i * 37u);
        }
        EXPECT_FALSE(d.next());
        EXPECT_EQ(d.buffered(), 0u);
    }
}

TEST(Frame, OversizedBodyIsNotEncoded) {
    std::vector<uint8_t> body(nf::kMaxBodySize + 1);
    EXPECT_FALSE(nf::encode(1, 1, body));
    // Dropping one byte leaves exactly kMaxBodySize, which shows the cap is inclusive.
    body.pop_back();
    EXPECT_TRUE(nf::encode(1, 1, body));
}

TEST(Frame, MalformedHeadersFailTheStreamForGood) {
    struct Case {
        const char* name;
        size_t offset;
        uint8_t value;
        nf::Decoder::Error error;
    };
    // The size is stored low byte first: 7 in byte 0 gives a size of 7, while 0x41 in byte 1 gives
    // at least 0x4100 = 16640.
    const Case cases[] = {
        {"size below header", 0, 7, nf::Decoder::Error::BadSize},
        {"size above cap", 1, 0x41, nf::Decoder::Error::BadSize}, // 0x41xx > 16384
        {"wrong version", 6, 2, nf::Decoder::Error::BadVersion},
        {"wrong check", 7, 0, nf::Decoder::Error::BadCheck},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> body{1, 2, 3};
        auto bytes = *nf::encode(5, 6, body);
        // The correct check byte may happen to be 0, and writing 0 would then damage nothing, so 1
        // is used in that case.
        if (c.offset == 7 && bytes[7] == 0) {
            bytes[7] = 1;
        } else {
            bytes[c.offset] = c.value;
        }
        nf::Decoder d;
        EXPECT_FALSE(d.feed(bytes)) << c.name;
        EXPECT_EQ(d.error(), c.error) << c.name;
        EXPECT_FALSE(d.next()) << c.name;
        // An intact frame is refused too, because the decoder does not look for a new starting
        // point after an error.
        auto good = *nf::encode(5, 6, body);
        EXPECT_FALSE(d.feed(good)) << c.name;
    }
}

TEST(Frame, ValidationFrameCarriesTheTextOnTheLinkMain) {
    nf::Decoder d;
    ASSERT_TRUE(d.feed(nf::encodeValidation("ABC")));
    auto f = d.next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->main, nf::kLinkMain);
    EXPECT_EQ(f->sub, nf::kValidationSub);
    EXPECT_EQ(std::string(f->body.begin(), f->body.end()), "ABC");
}

} // namespace
