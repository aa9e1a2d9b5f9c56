#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Credentials of localplatform's accounts. The client sends a password only as its MD5 digest (32
// hexadecimal digits, upper case in the logon requests, as the digest operation gives it in the user
// services); the store keeps a salted PBKDF2 hash of that digest, never the digest itself.
namespace localplatform::credentials {

// 32 hexadecimal digits of either case.
bool isMd5Hex(std::string_view text);

// The MD5 of a text as 32 upper-case hexadecimal digits, as the logon requests carry it.
std::string md5Upper(std::string_view text);

// The stored form of a password digest ("pbkdf2-sha256$<rounds>$<salt>$<hash>"); the digest's letter
// case does not matter. Throws std::invalid_argument when it is not an MD5 digest.
std::string hashDigest(std::string_view md5Hex);
// Whether the digest (either case) is the one the stored form was made from. False for a malformed
// stored form or digest.
bool verifyDigest(std::string_view stored, std::string_view md5Hex);

// Two digests equal regardless of letter case, compared in constant time.
bool sameDigest(std::string_view a, std::string_view b);

// Random bytes as upper-case hexadecimal digits (2 per byte), from the system's secure generator.
std::string randomHex(size_t bytes);

// A number from 0 to bound - 1, every one equally likely, from the system's generator (bound > 0).
uint32_t randomBelow(uint32_t bound);

} // namespace localplatform::credentials
