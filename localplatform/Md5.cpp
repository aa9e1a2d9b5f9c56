/*
 * Computes MD5 digests through OpenSSL's EVP interface, either of bytes in memory or of a file
 * read in 64 KiB pieces. Both entry points take a context from begin(), feed it with
 * EVP_DigestUpdate and pass it to finish(), which closes the digest and spells it as hex. The
 * smart pointer frees the context on every return path.
 */
#include "localplatform/Md5.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace localplatform::md5 {
namespace {

struct CtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

Ctx begin() {
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        return nullptr;
    }
    return ctx;
}

std::string finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &size) != 1) {
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    // High nibble first, so the byte 0x0A becomes "0a" and keeps its leading zero.
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

} // namespace

std::string ofBytes(std::string_view bytes) {
    auto ctx = begin();
    if (!ctx || EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1) {
        return {};
    }
    return finish(ctx.get());
}

std::optional<std::string> ofFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    auto ctx = begin();
    if (!in || !ctx) {
        return std::nullopt;
    }
    std::vector<char> buf(64 * 1024);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        // The last read normally comes up short and sets the fail bit, yet gcount() still tells
        // how many bytes to hash.
        const auto n = in.gcount();
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n)) != 1) {
            return std::nullopt;
        }
    }
    // Reaching the end also stops the loop, so badbit is what tells a read error from a normal
    // finish.
    if (in.bad()) {
        return std::nullopt;
    }
    return finish(ctx.get());
}

} // namespace localplatform::md5
