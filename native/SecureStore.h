#pragma once

#include <optional>
#include <string>
#include <string_view>

// The encrypted store: named entries in one file, each sealed with AES-256-GCM (fresh nonce per save,
// the file and entry names as associated data) under the layer's own key, a random 256-bit key made
// on first use and kept in the writable folder. A tampered, foreign or truncated file or entry reads as
// absent. Files are written atomically. Neither texts nor keys are ever logged.
namespace native {

// `file` is a name in the layer's writable folder (or an absolute path); `key` names the entry.
// Saving an entry keeps the file's other entries.
bool saveByEncrypt(const std::string& file, const std::string& key, std::string_view text);
std::optional<std::string> readByDecrypt(const std::string& file, const std::string& key);

// The key file's name in the writable folder.
inline constexpr const char* kStoreKeyFile = "store.key";

} // namespace native
