/*
 * Tests the custom head picture from upload to download through the platform's HTTP server. A test
 * makes a player with the fixture, posts a multipart form signed with that player's key, takes the
 * customid from the JSON reply and fetches the picture by it. The account, the interface and the
 * store are then asked for the same id, so the checks cover what is kept as well as what is
 * answered. A refused upload has to leave both the account and the store as they were.
 */
#include "RouteFixture.h"

namespace {

using localplatform::RouteFault;
using lptest::json;
using lptest::valid;

class HeadsTest : public lptest::RouteTest {
protected:
    // The upload as the head code sends it: the file, then userID, time (milliseconds since the logon),
    // clientIP, machineID and the signature over that time.
    httplib::Result upload(const localplatform::Account& a, const std::string& bytes, const std::string& time,
                           const std::string& signature) {
        httplib::MultipartFormDataItems form{
            {"file", bytes, "head.png", "image/png"},
            {"userID", std::to_string(a.userId), "", ""},
            {"time", time, "", ""},
            {"clientIP", "192.168.1.1", "", ""},
            {"machineID", a.machineId, "", ""},
            {"signature", signature, "", ""},
        };
        auto c = client();
        return c.Post("/WS/Account.ashx?action=uploadface", form);
    }
    httplib::Result download(const std::string& customId) {
        auto c = client();
        return c.Get("/WS/UserFace.ashx?customid=" + customId);
    }
    static std::string png(size_t size) {
        // The text begins with the PNG signature, the eight bytes that mark the picture's type,
        // and the rest is filler. A size above 8 keeps that signature whole, because the last byte
        // is overwritten below.
        std::string bytes = "\x89PNG\r\n\x1a\n";
        bytes.resize(size, '\x42');
        // The closing zero byte shows up code that treats the picture as a C string: such code
        // would lose the end of it.
        bytes[size - 1] = '\0';
        return bytes;
    }
};

TEST_F(HeadsTest, AnUploadedPictureBecomesTheCustomHeadAndIsServedByItsId) {
    const auto alice = player("alice");
    const std::string picture = png(3000);
    const std::string time = "53211.5";

    auto res = upload(alice, picture, time, signatureOf(alice, time));
    ASSERT_TRUE(res);
    const json reply = json::parse(res->body);
    ASSERT_TRUE(valid(reply)) << reply.dump();
    const int64_t customId = reply["data"]["customid"];
    EXPECT_GT(customId, 0);
    EXPECT_EQ(platform.accounts().find(alice.userId)->customId, customId);
    EXPECT_EQ(interfaceGet("getcustomid", alice, {}, "signa")["data"]["customid"], customId);

    res = download(std::to_string(customId));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(res->body, picture) << "the bytes as uploaded, zero bytes included";

    // A new picture gets a new id; the old one stays downloadable for heads that still show it.
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(100, 'j');
    res = upload(alice, jpeg, "60000", signatureOf(alice, "60000"));
    const int64_t second = json::parse(res->body)["data"]["customid"];
    EXPECT_NE(second, customId);
    EXPECT_EQ(download(std::to_string(second))->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(download(std::to_string(customId))->status, 200);

    // An id that was not given out, one that is not a number and an empty one get the same 404.
    for (const std::string id : {"999", "abc", ""}) {
        res = download(id);
        ASSERT_TRUE(res) << id;
        EXPECT_EQ(res->status, 404) << id;
    }
}

TEST_F(HeadsTest, UploadsThatAreNotSignedOrNotPicturesAreRefused) {
    const auto alice = player("alice");
    const auto bob = player("bob");
    struct Case {
        const char* what;
        std::string bytes;
        std::string signature;
    };
    // Each case breaks one thing, as the form is always sent with time "1000" for alice. The last
    // picture has 2 * 1048576 + 1 = 2097153 bytes, one more than 2 MiB.
    const Case cases[] = {
        {"signed for another time", png(100), signatureOf(alice, "1001")},
        {"signed by another player", png(100), signatureOf(bob, "1000")},
        {"a text file", "hello, not a picture", signatureOf(alice, "1000")},
        {"too big", png((size_t{2} << 20) + 1), signatureOf(alice, "1000")},
    };
    for (const auto& c : cases) {
        auto res = upload(alice, c.bytes, "1000", c.signature);
        ASSERT_TRUE(res) << c.what;
        EXPECT_FALSE(valid(json::parse(res->body))) << c.what;
    }
    EXPECT_EQ(platform.accounts().find(alice.userId)->customId, 0);
    EXPECT_EQ(storeValue("SELECT COUNT(*) FROM head_images WHERE user_id = ?1", alice.userId), 0);
}

TEST_F(HeadsTest, TheDownloadHasFaultSwitchesOfItsOwn) {
    const auto alice = player("alice");
    auto res = upload(alice, png(64), "1", signatureOf(alice, "1"));
    const std::string id = std::to_string(json::parse(res->body)["data"]["customid"].get<int64_t>());

    // The last argument is how many requests the fault hits. With 1, the next download meets it
    // and the one after is served again.
    platform.httpFaults().setRoute("/ws/userface.ashx", RouteFault::FailureReply, 1);
    EXPECT_EQ(download(id)->status, 404);
    platform.httpFaults().setRoute("/ws/userface.ashx", RouteFault::NoReply, 1);
    // A Result without a response tests false, which is how a dropped connection shows here.
    EXPECT_FALSE(download(id));
    EXPECT_EQ(download(id)->body, png(64));

    platform.httpFaults().setRoute("uploadface", RouteFault::NotJson, 1);
    res = upload(alice, png(64), "2", signatureOf(alice, "2"));
    ASSERT_TRUE(res);
    // With exceptions turned off, parse returns a discarded value for text that is not JSON.
    EXPECT_TRUE(json::parse(res->body, nullptr, false).is_discarded());
}

} // namespace
