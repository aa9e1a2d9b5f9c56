/*
 * Computes MD5 and SHA-256 digests of text or files through OpenSSL's EVP interface. The public
 * functions only choose the algorithm; digestText() and digestFile() feed the data to a context,
 * and finish() turns the result into hex. A failure at any step gives an empty string, which no
 * real digest can equal.
 */
#include "native/Digest.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace native {
namespace {

struct CtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxDeleter>;

// Writes two digits per byte, high half first: 0xAF becomes "af", so a 16-byte MD5 gives 32
// characters.
std::string hex(const unsigned char* data, unsigned len) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * len);
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0xF]);
    }
    return out;
}

std::string finish(EVP_MD_CTX* ctx) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1) {
        return {};
    }
    return hex(digest, len);
}

std::string digestText(const EVP_MD* md, std::string_view text) {
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1) {
        return {};
    }
    return finish(ctx.get());
}

// Reads in 64 KiB pieces, so memory use does not grow with the file. An empty file is valid and
// gives the digest of no data.
std::string digestFile(const EVP_MD* md, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        return {};
    }
    Ctx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) {
        return {};
    }
    unsigned char buffer[64 * 1024];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer, n) != 1) {
            return {};
        }
        // A short read means the end or an error, and only ferror() tells them apart. A file of
        // exactly 64 KiB takes a second read of 0 bytes to end.
        if (n < sizeof buffer) {
            if (std::ferror(file.get())) {
                return {}; // e.g. the path is a folder
            }
            break;
        }
    }
    return finish(ctx.get());
}

} // namespace

std::string md5(std::string_view text) {
    return digestText(EVP_md5(), text);
}
std::string MD5File(const std::string& path) {
    return digestFile(EVP_md5(), path);
}
std::string sha256(std::string_view text) {
    return digestText(EVP_sha256(), text);
}
std::string sha256File(const std::string& path) {
    return digestFile(EVP_sha256(), path);
}

} // namespace native
