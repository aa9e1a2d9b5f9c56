/*
 * Checks the MD5 and SHA-256 helpers against known digests in lowercase hex. Each text is hashed
 * once from memory and once from a file with the same content, so both paths must agree.
 */
#include "native/Digest.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Digest, KnownVectors) {
    struct Case {
        std::string text;
        std::string md5;
        std::string sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
         "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a",
         "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e"},
    };
    native::test::TempDir dir;
    for (const auto& c : cases) {
        EXPECT_EQ(native::md5(c.text), c.md5) << c.text;
        EXPECT_EQ(native::sha256(c.text), c.sha256) << c.text;
        // The same file is rewritten for each case. The first case leaves it empty, and an empty
        // file still has a digest.
        native::test::writeText(dir / "f", c.text);
        EXPECT_EQ(native::MD5File((dir / "f").string()), c.md5) << c.text;
        EXPECT_EQ(native::sha256File((dir / "f").string()), c.sha256) << c.text;
    }
}

TEST(Digest, LargeFilesAndUnreadablePaths) {
    native::test::TempDir dir;
    // 204807 bytes, not a multiple of the 64-byte MD5 block, so the last block is a partial one.
    const std::string big(200 * 1024 + 7, 'q');
    native::test::writeText(dir / "big", big);
    EXPECT_EQ(native::MD5File((dir / "big").string()), native::md5(big));
    // A path that cannot be read gives an empty string, which differs from the digest of an empty
    // file.
    EXPECT_EQ(native::MD5File((dir / "missing").string()), "");
    EXPECT_EQ(native::MD5File(dir.str()), ""); // a folder
}

} // namespace
