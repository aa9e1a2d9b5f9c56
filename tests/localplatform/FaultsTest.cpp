/*
 * Breaks the platform's HTTP replies on purpose and checks what a client then sees. A test arms a
 * switch through platform.httpFaults() and sends real requests through the fixture's helpers or a
 * bare client. A switch armed with a count wears off after that many matching requests, while one
 * armed without a count holds until clear(). The number of requests sent after arming therefore
 * has to match the count, or the fault leaks into the check that follows.
 */
#include "Fixture.h"

#include <zip.h>

namespace {

using localplatform::FileFault;
using localplatform::RouteFault;
using lptest::json;
using lptest::PlatformTest;
using namespace std::chrono_literals;

const char* kInit = "/interface?route=Init&TypeID=2&timeStamp=1&package=brelonix";

TEST_F(PlatformTest, RouteFaultSwitchesChangeTheReplyForAsManyRequestsAsAsked) {
    struct Case {
        const char* name;
        RouteFault fault;
        // An ASSERT inside one of these lambdas leaves only the lambda, so the loop below still
        // sends its remaining requests and uses up the count.
        std::function<void(const httplib::Result&)> check;
    };
    const Case cases[] = {
        {"no reply", RouteFault::NoReply,
         [](const httplib::Result& r) {
             EXPECT_FALSE(r) << "the link breaks";
         }},
        {"not JSON", RouteFault::NotJson,
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             // With exceptions off, parse returns a discarded value for bad text instead of
             // throwing.
             EXPECT_TRUE(json::parse(r->body, nullptr, false).is_discarded());
         }},
        {"failure reply", RouteFault::FailureReply,
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             const json reply = json::parse(r->body);
             EXPECT_EQ(reply["data"]["valid"], false);
         }},
        {"server error", RouteFault::ServerError,
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 500);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform.httpFaults().setRoute("Init", c.fault, 2);
        for (int i = 0; i < 2; ++i) {
            auto cl = client();
            c.check(cl.Get(kInit));
        }
        EXPECT_EQ(init()["data"]["valid"], true) << "the switch was for two requests";
    }

    platform.httpFaults().setRoute("Init", RouteFault::FailureReply);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(getJson(kInit)["data"]["valid"], false) << "until cleared";
    }
    // getJson also expects status 200, so an unknown route is reported in the body and not by the
    // status.
    EXPECT_EQ(getJson("/interface?route=Other")["msg"], "unknown route") << "other routes are not touched";
    platform.httpFaults().clear();
    EXPECT_EQ(init()["data"]["valid"], true);
}

TEST_F(PlatformTest, DelayedReplyStillArrives) {
    platform.httpFaults().setRouteDelay("Init", 50ms, 1);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(init()["data"]["valid"], true);
    // Only the lower bound is checked, as a loaded machine can make the reply later but not
    // earlier.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);
}

TEST_F(PlatformTest, FileFaultSwitches) {
    const std::string good = *getFile("client/res/plaza/fox.txt");

    platform.httpFaults().setFile("client/res/plaza/fox.txt", FileFault::Truncate, 1);
    EXPECT_FALSE(getFile("client/res/plaza/fox.txt")) << "a truncated transfer is a failed one";
    EXPECT_EQ(getFile("client/res/plaza/fox.txt"), good);

    platform.httpFaults().setFile("client/res/plaza/fox.txt", FileFault::Corrupt, 1);
    const auto corrupt = getFile("client/res/plaza/fox.txt");
    ASSERT_TRUE(corrupt);
    // Same size but different bytes: the length alone does not reveal this fault.
    EXPECT_EQ(corrupt->size(), good.size());
    EXPECT_NE(*corrupt, good);

    platform.httpFaults().setFile("client/res/plaza/fox.txt", FileFault::Missing, 1);
    int status = 0;
    // A 404 is still a response, so getFile returns a body here and only the status shows the
    // fault.
    getFile("client/res/plaza/fox.txt", &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(getFile("client/res/plaza/fox.txt"), good);
}

TEST_F(PlatformTest, CorruptAndHostileArchives) {
    // Lists the entry names and sets the flag anew on each call: false when the archive does not
    // open, or when an entry cannot be opened or read to its end. Nothing is unpacked to disk.
    auto names = [](const std::string& bytes, bool* consistent) {
        std::vector<std::string> out;
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with the caller, so the bytes must outlive the archive.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        zip_t* archive = zip_open_from_source(src, 0, &error);
        *consistent = archive != nullptr;
        if (archive) {
            for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
                out.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
                // Reading every entry finds damaged data through its checksum.
                zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
                char buf[4096];
                zip_int64_t n = 0;
                while (f && (n = zip_fread(f, buf, sizeof buf)) > 0) {
                }
                if (!f || n < 0) {
                    *consistent = false;
                }
                if (f) {
                    zip_fclose(f);
                }
            }
            // An opened archive owns its source and frees it on close; after a failed open the
            // source is still the caller's to free.
            zip_close(archive);
        } else {
            zip_source_free(src);
        }
        zip_error_fini(&error);
        return out;
    };

    // A big entry that does not compress, so the damaged middle of the archive falls into its data.
    std::string noise(64 * 1024, '\0');
    uint32_t state = 12345;
    for (auto& c : noise) {
        // Unsigned arithmetic wraps at 2^32 and the seed is fixed, so each run gets the same
        // bytes. The first step gives 3554416254, whose top byte is 211.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    platform.publisher().publish("client", {{"big.bin", noise}});

    platform.httpFaults().setFile("client.zip", FileFault::Hostile, 1);
    bool consistent = false;
    const auto hostile = names(*getFile("client.zip"), &consistent);
    EXPECT_NE(std::find(hostile.begin(), hostile.end(), "../escaped-from-archive.txt"), hostile.end());
    EXPECT_NE(std::find(hostile.begin(), hostile.end(), "client/res/plaza/fox.txt"), hostile.end());

    platform.httpFaults().setFile("client.zip", FileFault::Corrupt, 1);
    names(*getFile("client.zip"), &consistent);
    EXPECT_FALSE(consistent) << "a corrupt archive does not unpack";

    const auto normal = names(*getFile("client.zip"), &consistent);
    EXPECT_TRUE(consistent);
    EXPECT_EQ(std::find(normal.begin(), normal.end(), "../escaped-from-archive.txt"), normal.end());
}

} // namespace
