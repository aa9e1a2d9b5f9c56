// The saved accounts, the data of the last social-network logon and the request signature of the
// logged-on user table.

#include "base/ClientSettings.h"
#include "base/NumberText.h"
#include "base/logger.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "engine/UserDefault.h"
#include "native/Digest.h"
#include "native/SecureStore.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace client {
namespace {

// A saved text is a three-digit count, then for each entry a three-digit byte length, a
// 32-character MD5 digest and the text itself. One entry "ab" is 001, 002, the digest and ab: 3 +
// 35 + 2 = 40 bytes. Changing a width makes texts already saved unreadable.
constexpr size_t kCountWidth = 3;
constexpr size_t kLengthWidth = 3;
constexpr size_t kDigestWidth = 32;
constexpr size_t kEntryHead = kLengthWidth + kDigestWidth;
// The largest text the format can hold: the count and 999 entries of 999 bytes.
constexpr size_t kMaxSaveText =
    kCountWidth + GlobalUserItemTable::kMaxSavedEntries * (kEntryHead + GlobalUserItemTable::kMaxSavedText);

// Reads a fixed-width decimal field; the caller moves the position itself. A field that runs past
// the end or holds a non-digit gives nothing, so "007" is 7 and "+07" is refused.
std::optional<size_t> digits(const std::string& text, size_t pos, size_t width) {
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    size_t value = 0;
    for (size_t i = pos; i < pos + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    return value;
}

// Accounts and passwords go into separate texts in the same order, which lets the reader pair them
// by index. The format pads to three digits but does not shorten, so a length of 1000 would take
// four and shift all that follows; convertAccountListToSaveData checks the limits first.
std::string encode(const std::vector<SavedAccount>& list, bool accounts) {
    std::string out = fmt::format("{:03d}", list.size());
    for (const auto& entry : list) {
        const std::string& text = accounts ? entry.account : entry.password;
        out += fmt::format("{:03d}", text.size());
        out += native::md5(text);
        out += text;
    }
    return out;
}

// The entries of one text, in place: nothing for an entry that fails its digest or is cut off.
std::vector<std::optional<std::string>> walk(const std::string& text, size_t count) {
    std::vector<std::optional<std::string>> entries(count);
    size_t pos = kCountWidth;
    for (size_t i = 0; i < count; ++i) {
        const auto length = digits(text, pos, kLengthWidth);
        // The whole entry must fit before any of it is taken, which keeps the substr calls below
        // in range.
        if (!length || pos + kEntryHead + *length > text.size()) {
            // Cut off or unreadable: the entries from here on cannot be located.
            base::print{"数据不符"};
            break;
        }
        const std::string digest = text.substr(pos + kLengthWidth, kDigestWidth);
        std::string value = text.substr(pos + kEntryHead, *length);
        // The position moves on before the digest check, so the entry after a damaged one is still
        // found. The damaged entry keeps an empty slot, which holds later indexes in step with the
        // other text.
        pos += kEntryHead + *length;
        if (native::md5(value) != digest) {
            base::print{"数据不符"};
            continue;
        }
        entries[i] = std::move(value);
    }
    return entries;
}

} // namespace

// One entry over the byte limit refuses the whole list, and so does an empty list.
std::optional<GlobalUserItemTable::SaveTexts>
GlobalUserItemTable::convertAccountListToSaveData(const std::vector<SavedAccount>& list) {
    if (list.empty() || list.size() > kMaxSavedEntries) {
        return std::nullopt;
    }
    for (const auto& entry : list) {
        if (entry.account.size() > kMaxSavedText || entry.password.size() > kMaxSavedText) {
            return std::nullopt;
        }
    }
    return SaveTexts{encode(list, true), encode(list, false)};
}

std::optional<std::vector<SavedAccount>>
GlobalUserItemTable::convertSaveDataToAccountList(const std::optional<std::string>& accounts,
                                                  const std::optional<std::string>& passwords) {
    // 3 + 35 = 38 bytes: a count and one entry whose text is empty.
    constexpr size_t kEmptyEntry = kCountWidth + kEntryHead;
    if (!accounts || !passwords || accounts->size() < kEmptyEntry || passwords->size() < kEmptyEntry ||
        accounts->size() > kMaxSaveText || passwords->size() > kMaxSaveText) {
        return std::nullopt;
    }
    const auto count = digits(*accounts, 0, kCountWidth);
    if (!count) {
        return std::nullopt;
    }
    // The count in the accounts text drives both walks; the one in the passwords text is not read.
    // An index missing on either side is dropped below, so an account is never paired with another
    // one's password.
    const auto names = walk(*accounts, *count);
    const auto passes = walk(*passwords, *count);
    std::vector<SavedAccount> list;
    for (size_t i = 0; i < *count; ++i) {
        if (names[i] && passes[i]) {
            list.push_back({*names[i], *passes[i]});
        }
    }
    return list;
}

std::vector<SavedAccount> GlobalUserItemTable::getAccountListData() const {
    const auto accounts = native::readByDecrypt(kAccountFile, kAccountsKey);
    const auto passwords = native::readByDecrypt(kAccountFile, kPasswordsKey);
    return convertSaveDataToAccountList(accounts, passwords).value_or(std::vector<SavedAccount>{});
}

bool GlobalUserItemTable::storeAccountList() const {
    const auto texts = convertAccountListToSaveData(accountList);
    // A list that cannot be converted, the empty one included, is written as two empty texts.
    // These are below the 38-byte minimum of the reader, so deleting the last account leaves no
    // entry to load.
    const std::string accounts = texts ? texts->accounts : std::string();
    const std::string passwords = texts ? texts->passwords : std::string();
    const bool saved = native::saveByEncrypt(kAccountFile, kAccountsKey, accounts) &&
                       native::saveByEncrypt(kAccountFile, kPasswordsKey, passwords);
    if (!saved) {
        base::logger::warn("saved accounts could not be written");
    }
    return saved;
}

bool GlobalUserItemTable::saveAccountToList() {
    // Checked before the list is touched: a single oversized entry would make the conversion
    // refuse all the accounts.
    if (szAccount.size() > kMaxSavedText || szPassword.size() > kMaxSavedText) {
        base::logger::warn("account not saved: longer than the saved-account file holds");
        lastAccount.clear();
        return false;
    }
    auto found = std::find_if(accountList.begin(), accountList.end(), [this](const SavedAccount& e) {
        // An entry under lastAccount also matches, so an account whose name has changed is updated
        // in its place instead of being added again.
        return e.account == szAccount || (!lastAccount.empty() && e.account == lastAccount);
    });
    lastAccount.clear();
    size_t position = 0;
    if (found != accountList.end()) {
        found->account = szAccount;
        found->password = szPassword;
        // The stored index is 1-based: a match at offset 2 gives 3, and an added entry gets the
        // new list size.
        position = static_cast<size_t>(found - accountList.begin()) + 1;
    } else {
        if (accountList.size() >= kMaxSavedEntries) {
            // The file holds 999 entries: the oldest one makes room.
            accountList.erase(accountList.begin());
        }
        accountList.push_back({szAccount, szPassword});
        position = accountList.size();
    }
    loginAccountIdx = static_cast<int>(position);
    auto& s = engine::UserDefault::getInstance();
    s.setInt("loginAccountIdx", loginAccountIdx);
    const bool saved = storeAccountList();
    // Both flags are stored whether or not the account file could be written; the result tells
    // only about the file.
    s.setBool("bThirdPartyLogin", bThirdPartyLogin);
    s.setBool("bVistor", bVistor);
    return saved;
}

void GlobalUserItemTable::deleteAccountData(const std::string& account) {
    const auto found = std::find_if(accountList.begin(), accountList.end(),
                                    [&](const SavedAccount& e) { return e.account == account; });
    if (found == accountList.end()) {
        return;
    }
    accountList.erase(found);
    // The selection falls back to the first entry, whichever one was deleted. The index is 1 even
    // when the list is now empty, so check the list before using it.
    loginAccountIdx = 1;
    lastAccount.clear();
    if (accountList.empty()) {
        szAccount.clear();
        szPassword.clear();
    } else {
        szAccount = accountList.front().account;
        szPassword = accountList.front().password;
    }
    storeAccountList();
    engine::UserDefault::getInstance().setInt("loginAccountIdx", loginAccountIdx);
}

void GlobalUserItemTable::onSaveThirdPartyData() {
    std::string text;
    // Without data an empty text is stored, which replaces an earlier logon's data and which
    // getThirdPartyData reads as none.
    if (thirdPartyData) {
        text = nlohmann::json{{"szAccount", thirdPartyData->szAccount},
                              {"szNick", thirdPartyData->szNick},
                              {"cbGender", thirdPartyData->cbGender},
                              {"platform", thirdPartyData->platform}}
                   .dump();
    }
    engine::UserDefault::getInstance().setString("thirdPartyData", text);
}

std::optional<ThirdPartyData> GlobalUserItemTable::getThirdPartyData() const {
    const std::string text = engine::UserDefault::getInstance().getString("thirdPartyData", "");
    if (text.empty()) {
        return std::nullopt;
    }
    // With exceptions off, a malformed text parses to a discarded value, which is not an object
    // and so ends here too.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    ThirdPartyData data;
    data.szAccount = json::text(parsed, "szAccount").value_or("");
    data.szNick = json::text(parsed, "szNick").value_or("");
    // A missing or out-of-range number becomes 0: a cbGender of 300 gives 0, while the text "1"
    // gives 1. The ranges also keep the casts to int from overflowing.
    data.cbGender = static_cast<int>(json::integer(parsed, "cbGender", 0, 255).value_or(0));
    data.platform =
        static_cast<int>(json::integer(parsed, "platform", -0x80000000LL, 0x7FFFFFFF).value_or(0));
    return data;
}

// The digest covers user id, dynamic password, time and key, joined in this order without
// separators. The time goes in as numberToText writes it, so another number format or order gives
// another signature.
std::optional<std::string> GlobalUserItemTable::getSignature(double time) const {
    if (!dwUserID) {
        return std::nullopt;
    }
    return native::md5(std::to_string(*dwUserID) + szDynamicPass + base::numberToText(time) +
                       base::clientSettings().signatureKey);
}

} // namespace client
