/*
 * Keeps named, separately encrypted entries in one file. A save seals the new text, parses the
 * existing file, replaces or adds that one entry and writes the whole file again; the other
 * entries are carried over still sealed. A read parses the file and unseals just the entry asked
 * for. Both run under one mutex, which keeps the parse and the write of a save together and stops
 * two first saves from making different keys. The mutex covers this process only.
 */
#include "native/SecureStore.h"

#include "engine/Log.h"
#include "native/Files.h"
#include "native/Platform.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace native {
namespace {

// Eight bytes with no terminating NUL, so it is compared with memcmp and not as a string.
constexpr char kMagic[8] = {'M', 'V', 'S', 'T', 'O', 'R', 'E', '1'};
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kMaxFileSize = 1024 * 1024;
constexpr size_t kMaxEntries = 256;

using Key = std::array<uint8_t, kKeySize>;

// One sealed entry as stored: nonce, cipher text and tag.
struct Sealed {
    std::array<uint8_t, kNonceSize> nonce{};
    std::vector<uint8_t> cipher;
    std::array<uint8_t, kTagSize> tag{};
};

using Entries = std::map<std::string, Sealed>;

std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

// Relative names land in the writable folder; an absolute path is used unchanged.
std::filesystem::path resolve(const std::string& file) {
    std::filesystem::path p(file);
    return p.is_absolute() ? p : writableFolder() / p;
}

std::filesystem::path keyPath() {
    return writableFolder() / kStoreKeyFile;
}

std::optional<Key> loadKey() {
    // The limit is one byte above the key size, so that a longer file cannot pass for a key of
    // exactly 32 bytes.
    auto bytes = files::readAll(keyPath(), kKeySize + 1);
    if (!bytes || bytes->size() != kKeySize) {
        return std::nullopt;
    }
    Key key;
    std::memcpy(key.data(), bytes->data(), kKeySize);
    return key;
}

std::optional<Key> loadOrMakeKey() {
    if (auto key = loadKey()) {
        return key;
    }
    Key key;
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::create_directories(writableFolder(), ec);
    // The key is handed out only once it is on disk. Otherwise an entry could be sealed under a
    // key that is lost when the program ends.
    if (!files::writeAtomic(keyPath(), std::span<const uint8_t>(key), true)) {
        engine::log(engine::LogLevel::Error, "encrypted store: cannot write its key file");
        return std::nullopt;
    }
    return key;
}

// Binds a sealed entry to its place: moved under another entry name or into a file of another
// name, it no longer unseals. Only the file name counts, so the file may move to another folder.
// The NUL separators keep file "ab" with entry "c" apart from file "a" with entry "bc".
std::string associatedData(const std::filesystem::path& file, const std::string& entry) {
    std::string aad = "morvandel store";
    aad.push_back('\0');
    aad += file.filename().string();
    aad.push_back('\0');
    aad += entry;
    return aad;
}

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

std::optional<Sealed> seal(const Key& key, const std::string& aad, std::string_view text) {
    Sealed out;
    // GCM must not use a nonce twice under the same key, so each save draws a new one, even for
    // the same entry and text.
    if (RAND_bytes(out.nonce.data(), static_cast<int>(out.nonce.size())) != 1) {
        return std::nullopt;
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // GCM yields as many cipher bytes as there are text bytes, with no padding, so the buffer can
    // be sized up front.
    out.cipher.resize(text.size());
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), out.nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1) {
        return std::nullopt;
    }
    if (!text.empty() && EVP_EncryptUpdate(ctx.get(), out.cipher.data(), &len,
                                           reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<int>(text.size())) != 1) {
        return std::nullopt;
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out.cipher.data() + len, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), out.tag.data()) !=
            1) {
        return std::nullopt;
    }
    return out;
}

// The text is decrypted into the buffer before its tag is checked, so it must not leave this
// function until the final step has accepted the tag. A wrong key, other associated data or a
// changed byte makes that step fail.
std::optional<std::string> unseal(const Key& key, const std::string& aad, const Sealed& sealed) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    std::string text(sealed.cipher.size(), '\0');
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1) {
        return std::nullopt;
    }
    if (!sealed.cipher.empty() &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(text.data()), &len,
                          sealed.cipher.data(), static_cast<int>(sealed.cipher.size())) != 1) {
        return std::nullopt;
    }
    std::array<uint8_t, kTagSize> tag = sealed.tag;
    int tail = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(text.data()) + len, &tail) != 1) {
        return std::nullopt;
    }
    return text;
}

// Layout: magic, dword entry count, then per entry: word name length, name, nonce, dword cipher
// length, cipher text, tag. All numbers little-endian.
void putLe(std::vector<uint8_t>& out, uint32_t v, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// An entry takes 34 bytes beyond its name and text: 2 + 12 + 4 + 16. One entry named "a" with a
// text of 3 bytes makes a file of 8 + 4 + 38 = 50 bytes.
std::vector<uint8_t> serialise(const Entries& entries) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    putLe(out, static_cast<uint32_t>(entries.size()), 4);
    for (const auto& [name, sealed] : entries) {
        putLe(out, static_cast<uint32_t>(name.size()), 2);
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), sealed.nonce.begin(), sealed.nonce.end());
        putLe(out, static_cast<uint32_t>(sealed.cipher.size()), 4);
        out.insert(out.end(), sealed.cipher.begin(), sealed.cipher.end());
        out.insert(out.end(), sealed.tag.begin(), sealed.tag.end());
    }
    return out;
}

// A bounds-checked cursor over the file's bytes. It keeps a reference, so the vector must outlive
// it.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes)
        : bytes_(bytes) {}
    bool take(void* out, size_t n) {
        // Comparing with what is left, and not pos_ + n with the size, cannot overflow, because
        // pos_ never passes the end.
        if (n > bytes_.size() - pos_) {
            return false;
        }
        if (n > 0) {
            std::memcpy(out, bytes_.data() + pos_, n);
        }
        pos_ += n;
        return true;
    }
    // Reads a little-endian number of n bytes, at most 4: the bytes 02 01 give 0x0102.
    std::optional<uint32_t> number(size_t n) {
        uint8_t b[4] = {};
        if (!take(b, n)) {
            return std::nullopt;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            v |= static_cast<uint32_t>(b[i]) << (8 * i);
        }
        return v;
    }
    size_t left() const { return bytes_.size() - pos_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// A file that is missing or malformed in any way gives no entries.
Entries parse(const std::filesystem::path& path) {
    auto bytes = files::readAll(path, kMaxFileSize);
    if (!bytes) {
        return {};
    }
    Reader r(*bytes);
    char magic[sizeof kMagic];
    auto count = r.take(magic, sizeof magic) && std::memcmp(magic, kMagic, sizeof kMagic) == 0 ? r.number(4)
                                                                                               : std::nullopt;
    if (!count || *count > kMaxEntries) {
        return {};
    }
    Entries entries;
    for (uint32_t i = 0; i < *count; ++i) {
        auto nameLen = r.number(2);
        // The length is checked against the remaining bytes before the string is made, so a false
        // length cannot cause a large allocation. The cipher length below is treated the same way.
        if (!nameLen || *nameLen > r.left()) {
            return {};
        }
        std::string name(*nameLen, '\0');
        Sealed sealed;
        if (!r.take(name.data(), name.size()) || !r.take(sealed.nonce.data(), kNonceSize)) {
            return {};
        }
        auto cipherLen = r.number(4);
        if (!cipherLen || *cipherLen > r.left()) {
            return {};
        }
        sealed.cipher.resize(*cipherLen);
        if (!r.take(sealed.cipher.data(), sealed.cipher.size()) || !r.take(sealed.tag.data(), kTagSize)) {
            return {};
        }
        entries[std::move(name)] = std::move(sealed);
    }
    // Bytes after the last entry make the whole file count as malformed.
    if (r.left() != 0) {
        return {};
    }
    return entries;
}

} // namespace

bool saveByEncrypt(const std::string& file, const std::string& key, std::string_view text) {
    // The name length is stored in two bytes, hence the limit of 0xFFFF. A text may have up to
    // 524288 bytes.
    if (text.size() > kMaxFileSize / 2 || key.size() > 0xFFFF) {
        return false;
    }
    std::lock_guard lock(storeMutex());
    const auto path = resolve(file);
    auto cipherKey = loadOrMakeKey();
    if (!cipherKey) {
        return false;
    }
    auto sealed = seal(*cipherKey, associatedData(path, key), text);
    if (!sealed) {
        return false;
    }
    Entries entries = parse(path);
    entries[key] = std::move(*sealed);
    // Counted after the insert, so a store with 256 entries still accepts a new text for an
    // existing one. A 257th entry is refused before the file is touched.
    if (entries.size() > kMaxEntries) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!files::writeAtomic(path, serialise(entries), true)) {
        engine::log(engine::LogLevel::Error, "encrypted store: cannot write " + path.filename().string());
        return false;
    }
    return true;
}

std::optional<std::string> readByDecrypt(const std::string& file, const std::string& key) {
    std::lock_guard lock(storeMutex());
    const auto path = resolve(file);
    // Reading never makes a key: without one, nothing stored could be unsealed.
    auto cipherKey = loadKey();
    if (!cipherKey) {
        return std::nullopt;
    }
    Entries entries = parse(path);
    auto it = entries.find(key);
    if (it == entries.end()) {
        return std::nullopt;
    }
    return unseal(*cipherKey, associatedData(path, key), it->second);
}

} // namespace native
