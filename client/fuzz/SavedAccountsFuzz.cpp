// Parses the two texts of the saved-account file, split from the input at its first 0xFF byte. What
// the parser accepts must survive a round trip through the file format unchanged.
#include "base/logger.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        base::Logger::instance().setSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\xFF');
    const std::string accounts = input.substr(0, split);
    const std::string passwords = split == std::string::npos ? std::string() : input.substr(split + 1);

    using Table = client::GlobalUserItemTable;
    const auto list = Table::convertSaveDataToAccountList(accounts, passwords);
    if (!list || list->empty()) {
        return 0;
    }
    const auto texts = Table::convertAccountListToSaveData(*list);
    if (!texts) {
        std::abort();
    }
    const auto back = Table::convertSaveDataToAccountList(texts->accounts, texts->passwords);
    if (!back || *back != *list) {
        std::abort();
    }
    return 0;
}
