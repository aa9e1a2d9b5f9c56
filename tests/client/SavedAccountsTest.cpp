/*
 * Checks how saved logons are written, loaded, updated and deleted, along with the social network
 * data and the request signature. The tests work on the one global user item: they save through
 * it, then call restart(), which clears the memory and loads again, so that the checks see what
 * was stored. The account list goes to an encrypted file as two parallel texts, accounts and
 * passwords, while the selected index and the social network data are kept in UserDefault. That
 * index counts from 1, and one outside the list selects no account. The format tests skip the
 * store and call the two conversion functions directly.
 */
#include "base/ClientSettings.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "engine/UserDefault.h"
#include "native/Digest.h"
#include "native/Platform.h"
#include "native/SecureStore.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using client::GlobalUserItem;
using client::GlobalUserItemTable;
using client::SavedAccount;
using List = std::vector<SavedAccount>;

class SavedAccountsTest : public ::testing::Test {
protected:
    // The table outlives a single test, so it is reset on both sides of each one. Members are
    // built before this body and destroyed after the destructor's body, so both resets run while
    // env exists.
    SavedAccountsTest() { GlobalUserItem().reset(); }
    ~SavedAccountsTest() override { GlobalUserItem().reset(); }

    // Saves one logon as the logon scene does after a success.
    static void saveLogon(const std::string& account, const std::string& password, bool guest = false) {
        // The guest flag is written on every call, so a guest logon does not carry over into an
        // ordinary one saved after it.
        auto& u = GlobalUserItem();
        u.szAccount = account;
        u.szPassword = password;
        u.bVistor = guest;
        ASSERT_TRUE(u.saveAccountToList());
    }

    // A fresh start of the client: a new table that loads what is stored.
    static GlobalUserItemTable& restart() {
        // Only the values in memory are dropped; the file and UserDefault stay, and LoadData() has
        // nothing else to build the list from.
        GlobalUserItem().reset();
        GlobalUserItem().LoadData();
        return GlobalUserItem();
    }

    // Looks through the lines logged up to this moment, so it belongs after the steps it is meant
    // to cover.
    void expectNoSecretLogged(const std::vector<std::string>& secrets) const {
        for (const auto& line : env.lines()) {
            for (const auto& s : secrets) {
                EXPECT_EQ(line.find(s), std::string::npos) << line;
            }
        }
    }

    // Builds one expected record: the length in three digits, the MD5 of the text as 32 hex
    // characters, then the text. "ab" gives "002", the digest and "ab", 37 characters in all. The
    // buffer has room for three digits and the final null, so texts may be up to 999 bytes long.
    static std::string entry(const std::string& text) {
        char length[4];
        std::snprintf(length, sizeof length, "%03zu", text.size());
        return length + native::md5(text) + text;
    }

    testsupport::ClientEnvironment env;
};

TEST_F(SavedAccountsTest, RoundTripThroughTheEncryptedStore) {
    // A guest is saved with this marker in place of a password. After the restart both the marker
    // and the guest flag must be back.
    const std::string marker = base::clientSettings().guestMarker;
    saveLogon("9876543210", "pa55word");
    saveLogon("guest-4471", marker, true);
    auto& u = restart();
    EXPECT_EQ(u.accountList, (List{{"9876543210", "pa55word"}, {"guest-4471", marker}}));
    // Counted from 1, so 2 is the guest, the account saved last.
    EXPECT_EQ(u.loginAccountIdx, 2);
    EXPECT_EQ(u.szAccount, "guest-4471");
    EXPECT_EQ(u.szPassword, marker);
    EXPECT_TRUE(u.bVistor);
    EXPECT_FALSE(u.bThirdPartyLogin);
    expectNoSecretLogged({"pa55word", marker});

    // The file holds nothing in clear.
    const auto file = native::writableFolder() / GlobalUserItemTable::kAccountFile;
    // Reads the raw bytes rather than going through the store, as only these show whether the
    // texts were written in clear.
    const std::string raw = testsupport::readFile(file.string());
    EXPECT_FALSE(raw.empty());
    EXPECT_EQ(raw.find("pa55word"), std::string::npos);
    EXPECT_EQ(raw.find("9876543210"), std::string::npos);
}

TEST_F(SavedAccountsTest, SavingAnAccountAgainUpdatesItsEntry) {
    saveLogon("111", "one");
    saveLogon("222", "two");
    saveLogon("111", "uno");
    auto& u = restart();
    // Saving 111 again keeps its place in the list and replaces the password. The index goes back
    // from 2 to 1, as it follows the account saved last and not the end of the list.
    EXPECT_EQ(u.accountList, (List{{"111", "uno"}, {"222", "two"}}));
    EXPECT_EQ(u.loginAccountIdx, 1);
    EXPECT_EQ(u.szPassword, "uno");

    // lastAccount names the entry a binding replaced.
    u.lastAccount = "222";
    saveLogon("333", "three");
    // The new account takes over the slot of 222 instead of being added as a third entry.
    // lastAccount is used up by that one save, so a later save does not replace anything because
    // of it.
    EXPECT_EQ(GlobalUserItem().accountList, (List{{"111", "uno"}, {"333", "three"}}));
    EXPECT_EQ(GlobalUserItem().lastAccount, "");
    EXPECT_EQ(GlobalUserItem().loginAccountIdx, 2);
}

TEST_F(SavedAccountsTest, AnIndexOutsideTheListLeavesTheCredentialsEmpty) {
    saveLogon("111", "one");
    // With one saved account only index 1 is valid. The three values lie just below, just above
    // and well outside the range; the list itself must still load with each of them.
    for (const int index : {0, 2, -1}) {
        engine::UserDefault::getInstance().setInt("loginAccountIdx", index);
        auto& u = restart();
        EXPECT_EQ(u.accountList.size(), 1u);
        EXPECT_EQ(u.szAccount, "") << index;
        EXPECT_EQ(u.szPassword, "") << index;
    }
}

TEST_F(SavedAccountsTest, FileFormat) {
    const auto texts = GlobalUserItemTable::convertAccountListToSaveData({{"ab", "xyz"}, {"", "p"}});
    ASSERT_TRUE(texts);
    // Accounts and passwords are separate texts, matched by position: entry n of one belongs to
    // entry n of the other.
    EXPECT_EQ(texts->accounts, "002" + entry("ab") + entry(""));
    // Spells the same text out without entry(), so the helper is checked as well. An empty account
    // still takes a full record of length 000 and the MD5 of an empty text.
    EXPECT_EQ(texts->accounts, "002002" + native::md5("ab") + "ab000" + native::md5(""));
    EXPECT_EQ(texts->passwords, "002" + entry("xyz") + entry("p"));
    EXPECT_FALSE(GlobalUserItemTable::convertAccountListToSaveData({}));

    // One entry with an empty account: exactly 38 characters, and it parses back.
    const auto single = GlobalUserItemTable::convertAccountListToSaveData({{"", "pw"}});
    ASSERT_TRUE(single);
    // 3 for the count, 3 for the length, 32 for the digest and 0 for the text.
    EXPECT_EQ(single->accounts.size(), 38u);
    EXPECT_EQ(GlobalUserItemTable::convertSaveDataToAccountList(single->accounts, single->passwords),
              (List{{"", "pw"}}));
}

TEST_F(SavedAccountsTest, DamagedTextsLoseOnlyTheDamagedEntries) {
    const auto good = *GlobalUserItemTable::convertAccountListToSaveData(
        {{"111", "one"}, {"222", "two"}, {"333", "three"}});
    // Always changes the character, even if it was 'x' already, and keeps the length, so the
    // entries after it stay where they were.
    auto bad = [](std::string text, size_t at) {
        text[at] = text[at] == 'x' ? 'y' : 'x';
        return text;
    };
    // Offsets: the count (3), then entries of 3 + 32 + text.
    const size_t secondAccountText = 3 + (35 + 3) + 35;
    // 3 for the count and 3 for the first length put the first digest character at offset 6. The
    // 'x' written there is not a hex digit, so the digest cannot match by chance.
    const size_t firstPasswordDigest = 3 + 3;
    struct Case {
        const char* name;
        std::optional<std::string> accounts;
        std::optional<std::string> passwords;
        // An empty list and no value are different results: the first means the texts were
        // accepted but no entry survived, the second that they were refused as a whole.
        std::optional<List> expected;
    };
    // A wrong digest costs only its own pair, since the length still leads to the next entry. A
    // bad length ends the reading, and the pairs before it are kept. The cut passwords are 3 + 38
    // + 20 = 61 characters: "one" ends at 41, and "two" has only 20 of its 38. A full list needs
    // at most 3 + 999 * (35 + 999) = 1032969 characters, so the last case is beyond any valid
    // text.
    const std::vector<Case> cases = {
        {"intact", good.accounts, good.passwords, List{{"111", "one"}, {"222", "two"}, {"333", "three"}}},
        {"passwords cut inside the second entry", good.accounts, good.passwords.substr(0, 3 + 38 + 20),
         List{{"111", "one"}}},
        {"second account changed", bad(good.accounts, secondAccountText), good.passwords,
         List{{"111", "one"}, {"333", "three"}}},
        {"first password digest changed: the others keep their own passwords", good.accounts,
         bad(good.passwords, firstPasswordDigest), List{{"222", "two"}, {"333", "three"}}},
        {"a length that is not a number", good.accounts.substr(0, 3) + "x1" + good.accounts.substr(5),
         good.passwords, List{}},
        {"a length past the end", good.accounts.substr(0, 3 + 38) + "999" + good.accounts.substr(3 + 38 + 3),
         good.passwords, List{{"111", "one"}}},
        {"a count that is not a number", "0x3" + good.accounts.substr(3), good.passwords, std::nullopt},
        {"accounts missing", std::nullopt, good.passwords, std::nullopt},
        {"passwords missing", good.accounts, std::nullopt, std::nullopt},
        {"shorter than one entry", good.accounts, "001abc", std::nullopt},
        {"empty texts", "", "", std::nullopt},
        {"larger than the format can hold", good.accounts + std::string(1100000, '0'), good.passwords,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlobalUserItemTable::convertSaveDataToAccountList(c.accounts, c.passwords), c.expected);
    }
    // Checked after the loop, so it shows that the mismatch was logged by at least one of the
    // cases, not by each.
    EXPECT_TRUE(env.logged("数据不符"));
    expectNoSecretLogged({"one", "two", "three"});
}

TEST_F(SavedAccountsTest, ATamperedFileReadsAsNoListAndTheNextSaveWritesAFreshOne) {
    saveLogon("111", "one");
    const auto file = (native::writableFolder() / GlobalUserItemTable::kAccountFile).string();
    std::string raw = testsupport::readFile(file);
    ASSERT_GT(raw.size(), 40u);
    // XOR with a value other than zero always changes the byte. The size check above keeps the
    // index inside the file.
    raw[raw.size() - 5] = static_cast<char>(raw[raw.size() - 5] ^ 0x5a);
    testsupport::writeFile(file, raw);
    auto& u = restart();
    EXPECT_TRUE(u.accountList.empty());
    EXPECT_EQ(u.szAccount, "");
    saveLogon("222", "two");
    EXPECT_EQ(restart().accountList, (List{{"222", "two"}}));

    // A digest that no longer matches its text, stored through the store itself.
    native::saveByEncrypt(GlobalUserItemTable::kAccountFile, GlobalUserItemTable::kPasswordsKey,
                          "001003" + native::md5("owt") + "two");
    // The store can read this text, unlike the tampered file: one entry, length 3, with the digest
    // of "owt" before "two". Its only pair is dropped, although the account text saved for 222 is
    // intact.
    EXPECT_TRUE(restart().accountList.empty());
}

TEST_F(SavedAccountsTest, Deleting) {
    saveLogon("111", "one");
    saveLogon("222", "two");
    auto& u = GlobalUserItem();
    // An unknown account is no error and changes neither the list nor the index.
    u.deleteAccountData("999");
    EXPECT_EQ(u.accountList.size(), 2u);
    EXPECT_EQ(u.loginAccountIdx, 2);
    u.deleteAccountData("111");
    EXPECT_EQ(u.accountList, (List{{"222", "two"}}));
    // The entry in front of the selected one is gone, so the index drops from 2 to 1 and still
    // means 222.
    EXPECT_EQ(u.loginAccountIdx, 1);
    EXPECT_EQ(u.szAccount, "222");
    EXPECT_EQ(u.szPassword, "two");
    EXPECT_EQ(restart().accountList, (List{{"222", "two"}}));
    GlobalUserItem().deleteAccountData("222");
    EXPECT_EQ(GlobalUserItem().szAccount, "");
    auto& after = restart();
    EXPECT_TRUE(after.accountList.empty());
    // The stored index remains 1 even with an empty list. It then lies outside the list, and
    // loading leaves the credentials empty.
    EXPECT_EQ(engine::UserDefault::getInstance().getInt("loginAccountIdx"), 1);
}

TEST_F(SavedAccountsTest, TheFormatsLimits) {
    auto& u = GlobalUserItem();
    // 1000 bytes need a fourth length digit, which the format does not have. The save returns
    // false and the list stays as it was.
    u.szAccount = std::string(1000, 'a');
    u.szPassword = "p";
    EXPECT_FALSE(u.saveAccountToList());
    EXPECT_TRUE(u.accountList.empty());

    u.accountList.clear();
    // Fills the list in memory with "0" to "998", the most a three-digit count can express.
    for (int i = 0; i < 999; ++i) {
        u.accountList.push_back({std::to_string(i), "p"});
    }
    saveLogon("new", "p");
    EXPECT_EQ(GlobalUserItem().accountList.size(), 999u);
    // The save drops the oldest entry, "0", and adds the new one at the end, so the size stays 999
    // and the index is 999.
    EXPECT_EQ(GlobalUserItem().accountList.front().account, "1");
    EXPECT_EQ(GlobalUserItem().loginAccountIdx, 999);
    auto& back = restart();
    EXPECT_EQ(back.accountList.size(), 999u);
    EXPECT_EQ(back.szAccount, "new");
}

TEST_F(SavedAccountsTest, SocialNetworkLogonData) {
    auto& u = GlobalUserItem();
    EXPECT_FALSE(u.getThirdPartyData());
    u.thirdPartyData = client::ThirdPartyData{"fb-77", "Asha", 0, 1};
    u.onSaveThirdPartyData();
    EXPECT_EQ(restart().thirdPartyData, (client::ThirdPartyData{"fb-77", "Asha", 0, 1}));

    auto& store = engine::UserDefault::getInstance();
    // Broken JSON, JSON that is not an object, and an empty string each load as no data instead of
    // failing the start.
    for (const char* bad : {"not json", "[1,2]", "\"text\"", ""}) {
        store.setString("thirdPartyData", bad);
        EXPECT_FALSE(restart().thirdPartyData) << bad;
    }
    // Numbers and strings may stand in for each other: the numeric account is read as the text
    // "12345" and the gender "1" as the number 1.
    store.setString("thirdPartyData",
                    R"({"szAccount": 12345, "szNick": "N", "cbGender": "1", "platform": 1})");
    EXPECT_EQ(restart().thirdPartyData, (client::ThirdPartyData{"12345", "N", 1, 1}));
}

TEST_F(SavedAccountsTest, RequestSignature) {
    auto& u = GlobalUserItem();
    // Before user id and dynamic password are set there is no signature at all, rather than one
    // made from empty parts.
    EXPECT_FALSE(u.getSignature(1700000000)); // no logon yet
    u.dwUserID = 12345;
    u.szDynamicPass = "DYNPASS";
    // MD5 of "12345DYNPASS1700000000test-signature-key" (the test settings' key).
    EXPECT_EQ(u.getSignature(1700000000), "92918d794092d2c084c592e59854c8a2");
    // The fraction is part of the signed time: half a second later gives a different digest, so
    // the time must not be rounded on the way.
    EXPECT_EQ(u.getSignature(1700000000.5), "30ec1dfc37b38f35bf1c3fde01698bd0");
    EXPECT_EQ(u.getSignature(1700000001), "8f546b0b9f39ebaa1de138b40207b7af");
    EXPECT_EQ(u.getSignature(1700000000), u.getSignature(1700000000));
    // "92918d79" is the beginning of the first signature, so the result is kept out of the log as
    // well as its ingredients.
    expectNoSecretLogged({"DYNPASS", "test-signature-key", "92918d79"});
}

} // namespace
