/*
 * Checks the notice and mailbox routes by sending requests as a player and comparing the replies
 * with the store. Mails come from the two welcome mails each new account here has and from
 * sendMail. Bob's mailbox stands beside alice's throughout, so a query that forgot the user would
 * change a count or a status. The second test depends on its order: a mail is marked read first,
 * because deletion takes read mails.
 */
#include "RouteFixture.h"

namespace {

using lptest::json;
using lptest::valid;

class NoticeMailTest : public lptest::RouteTest {};

TEST_F(NoticeMailTest, NoticesAndTheMailboxComeInOneReplyWithTheFieldsTheHallReads) {
    const auto alice = player("alice");
    const auto bob = player("bob");
    platform.accounts().sendMail(bob.userId, "For bob", "System", "not for alice");
    // Moves the clock from 12:00:00 to 12:01:00, which is the date the prize mail must show below.
    advance(60);
    const int64_t newest = platform.accounts().sendMail(alice.userId, "Prize", "Events", "You won 5");

    const json reply = interfaceGet("GetMobileRollNotice", alice);
    ASSERT_TRUE(valid(reply)) << reply.dump();
    const json& notices = reply["data"]["notice"];
    // Fatal, because the checks below index the first two notices.
    ASSERT_EQ(notices.size(), platform.seed().dataset()["notices"].size());
    for (const auto& n : notices) {
        for (const char* key : {"title", "pop", "scroll", "content", "date", "status"}) {
            EXPECT_TRUE(n.contains(key)) << key;
        }
        EXPECT_TRUE(n["pop"].is_number()) << "the hall compares pop and scroll with 1";
    }
    EXPECT_EQ(notices[0]["pop"], 1);
    EXPECT_EQ(notices[1]["scroll"], 1);

    const json& mails = reply["data"]["email"];
    ASSERT_EQ(mails.size(), 3u) << "two welcome mails and one more; none of bob's";
    EXPECT_EQ(mails[0]["id"], newest) << "newest first";
    EXPECT_EQ(mails[0]["title"], "Prize");
    EXPECT_EQ(mails[0]["sender"], "Events");
    EXPECT_EQ(mails[0]["content"], "You won 5");
    EXPECT_EQ(mails[0]["date"], "2026-01-10 12:01:00");
    for (const auto& m : mails) {
        EXPECT_EQ(m["status"], 0) << "unread";
        EXPECT_TRUE(m["id"].is_number());
    }
}

TEST_F(NoticeMailTest, AReadReceiptMarksOneOwnMailAndDeletionRemovesOnlyReadMails) {
    const auto alice = player("alice");
    const auto bob = player("bob");
    // Held by value: the reply is a temporary, and a reference into it would dangle after this
    // statement.
    const json mails = interfaceGet("GetMobileRollNotice", alice)["data"]["email"];
    ASSERT_EQ(mails.size(), 2u);
    const int64_t first = mails[0]["id"];
    const int64_t bobs = interfaceGet("GetMobileRollNotice", bob)["data"]["email"][0]["id"];

    EXPECT_TRUE(valid(interfaceGet("CheckMobileEmail", alice, {{"emailID", std::to_string(first)}})));
    EXPECT_TRUE(valid(interfaceGet("CheckMobileEmail", alice, {{"emailID", std::to_string(first)}})))
        << "a second receipt for a read mail is fine";
    // Another player's mail, an unknown id, a number followed by text and an empty id. The third
    // must be refused as a whole, not read as 1.
    for (const std::string& id : std::vector<std::string>{std::to_string(bobs), "999999", "1 OR 1=1", ""}) {
        EXPECT_FALSE(valid(interfaceGet("CheckMobileEmail", alice, {{"emailID", id}}))) << id;
    }
    EXPECT_EQ(storeValue("SELECT status FROM mails WHERE mail_id = ?1", first), 1);
    EXPECT_EQ(storeValue("SELECT status FROM mails WHERE mail_id = ?1", bobs), 0) << "not alice's mail";
    EXPECT_EQ(interfaceGet("GetMobileRollNotice", alice)["data"]["email"][0]["status"], 1);

    // Bob has read one of his too; alice's deletion leaves it.
    EXPECT_TRUE(valid(interfaceGet("CheckMobileEmail", bob, {{"emailID", std::to_string(bobs)}})));
    // Both players have one read mail by now, so a deletion across all users would count 2 here.
    const json deleted = interfaceGet("DeleteMobileEmail", alice);
    EXPECT_TRUE(valid(deleted));
    EXPECT_EQ(deleted["data"]["count"], 1);
    const json left = interfaceGet("GetMobileRollNotice", alice)["data"]["email"];
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0]["id"], first);
    EXPECT_EQ(storeValue("SELECT COUNT(*) FROM mails WHERE user_id = ?1", bob.userId), 2);

    EXPECT_EQ(interfaceGet("DeleteMobileEmail", alice)["data"]["count"], 0) << "nothing read is left";
}

} // namespace
