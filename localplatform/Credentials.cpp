/*
 * Makes and checks the stored form of password digests and draws random values through OpenSSL.
 * hashDigest joins scheme, round count, fresh salt and derived hash with '$'; verifyDigest splits
 * that text again and repeats the derivation with the salt and count it finds there. Both put the
 * digest in upper case first, so its letter case cannot change the hash.
 */
#include "localplatform/Credentials.h"

#include "localplatform/Md5.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>
#include <vector>

namespace localplatform::credentials {
namespace {

// Used for new hashes only: stored ones carry their own count, so raising this leaves them
// verifiable.
constexpr int kRounds = 10000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
constexpr std::string_view kScheme = "pbkdf2-sha256";

std::string toHex(const unsigned char* p, size_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[p[i] >> 4]);
        out.push_back(kDigits[p[i] & 0xF]);
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// The salt goes in as its hexadecimal characters (32 for a new hash), not as the 16 bytes they
// stand for. Decoding it or changing its letter case would make every stored hash fail to verify.
std::string derive(std::string_view digestUpper, std::string_view saltHex, int rounds) {
    unsigned char hash[kHashBytes];
    if (PKCS5_PBKDF2_HMAC(digestUpper.data(), static_cast<int>(digestUpper.size()),
                          reinterpret_cast<const unsigned char*>(saltHex.data()),
                          static_cast<int>(saltHex.size()), rounds, EVP_sha256(), sizeof hash, hash) != 1) {
        throw std::runtime_error("credentials: key derivation failed");
    }
    return toHex(hash, sizeof hash);
}

bool sameBytes(std::string_view a, std::string_view b) {
    // The sizes must match first, because CRYPTO_memcmp reads a.size() bytes from both sides.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

bool isMd5Hex(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string md5Upper(std::string_view text) {
    return upper(md5::ofBytes(text));
}

std::string hashDigest(std::string_view md5Hex) {
    if (!isMd5Hex(md5Hex)) {
        throw std::invalid_argument("credentials: not an MD5 digest");
    }
    const std::string salt = randomHex(kSaltBytes);
    return std::string(kScheme) + "$" + std::to_string(kRounds) + "$" + salt + "$" +
           derive(upper(md5Hex), salt, kRounds);
}

bool verifyDigest(std::string_view stored, std::string_view md5Hex) {
    if (!isMd5Hex(md5Hex)) {
        return false;
    }
    // scheme$rounds$salt$hash
    std::vector<std::string_view> parts;
    size_t start = 0;
    // A text with too few separators ends the loop early with fewer than four parts, which the
    // check below rejects.
    while (parts.size() < 4) {
        const size_t end = stored.find('$', start);
        parts.push_back(
            stored.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme || parts[2].empty() || parts[3].size() != kHashBytes * 2) {
        return false;
    }
    int rounds = 0;
    for (char c : parts[1]) {
        // The limit is tested before the multiplication, so rounds can reach at most 10,000,000 *
        // 10 + 9, which still fits an int.
        if (!std::isdigit(static_cast<unsigned char>(c)) || rounds > 10'000'000) {
            return false;
        }
        rounds = rounds * 10 + (c - '0');
    }
    // An empty count field leaves 0 here and is refused like a written 0.
    if (rounds <= 0) {
        return false;
    }
    return sameBytes(derive(upper(md5Hex), parts[2], rounds), parts[3]);
}

bool sameDigest(std::string_view a, std::string_view b) {
    return sameBytes(upper(a), upper(b));
}

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    if (bytes > 0 && RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) {
        throw std::runtime_error("credentials: no random bytes");
    }
    return toHex(buf.data(), buf.size());
}

uint32_t randomBelow(uint32_t bound) {
    if (bound == 0) {
        throw std::invalid_argument("credentials: no numbers below 0");
    }
    // Draws above the largest multiple of bound are thrown away, so that no remainder comes up more often.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        uint32_t draw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) != 1) {
            throw std::runtime_error("credentials: no random bytes");
        }
        // With bound 10 the limit is 4294967290: the six draws from there up are repeated, and
        // each remainder keeps 429496729 draws.
        if (draw < limit) {
            return draw % bound;
        }
    }
}

} // namespace localplatform::credentials
