/*
 * Drives the platform operations of MultiPlatform against a scripted host for iPhone, iPad and
 * Mac, and checks both what reaches the host and what the caller gets back. One table of cases
 * feeds two tests: the first compares the class, method and argument of each call, the second
 * makes the same calls fail and compares the reply and the log. State set by one case reaches
 * later ones, so the order of the table counts. The other tests cover successful replies, the
 * machine id made when the host gives none, and operations that are answered without a host call.
 */
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/Random.h"
#include "engine/UserDefault.h"
#include "native/Digest.h"
#include "tests/client/PlatformTestSupport.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using client::MultiPlatform;
using client::PlatformReply;
using nlohmann::json;
using platformtest::shape;

// Serves both as the message inside failed replies and as the log line looked for, so its code has
// to agree with the -4 passed to Script::fails.
const std::string kFail = "Bridge_ios call failed, error code -4";

class IosBridgeTest : public platformtest::PlatformTest,
                      public ::testing::WithParamInterface<engine::TargetPlatform> {
protected:
    // GetParam is static, so it can be read here although WithParamInterface, the second base, is
    // not constructed yet.
    IosBridgeTest()
        : PlatformTest(GetParam()) {
        // The name is appended without a separator, so writable() has to end with one for the file
        // to land inside that directory.
        galleryFile = env.writable() + "qr.png";
        testsupport::writeFile(galleryFile, "png");
    }
    std::string galleryFile;
};

// One row of the table: how to start an operation, the host call it must make and the reply it
// must give when that call fails.
struct IosCase {
    const char* name;
    // Operations that return nothing or a plain string are wrapped to give a PlatformReply, so one
    // comparison fits every row. Rows for void operations return none() themselves, which leaves
    // the log line as their real check in the failure test.
    std::function<PlatformReply(MultiPlatform&, const client::HostCallback&, const std::string& file)> invoke;
    // A view, not a copy: it has to refer to a constant that outlives the table.
    std::string_view className;
    const char* method;
    std::string dict;
    PlatformReply onFailure;
};

std::vector<IosCase> iosCases() {
    // The reply to a failed call differs by operation: an error with the message, a zero with the
    // message, nothing at all, or an empty text. A new row has to pick the form its operation
    // really gives.
    const auto failed = PlatformReply::failed(kFail);
    const auto zero = PlatformReply::zero(kFail);
    const auto none = PlatformReply::none();
    const auto empty = PlatformReply::text("");
    const auto app = host::kIosAppClass;
    const auto media = host::kIosMediaClass;
    // The type of an argument is part of the check. For example, needClip is the text 1 when the
    // caller passes it but the boolean false when left out, and a null callback becomes the
    // integer -1. openRTMP takes a callback too, yet only the url may reach the host.
    return {
        {"getMachineId", [](auto& m, auto&, auto&) { return PlatformReply::text(m.getMachineId()); }, app,
         "getUUID", "none", none /* checked apart */},
        {"getClientIpAdress",
         [](auto& m, auto&, auto&) { return PlatformReply::text(m.getClientIpAdress()); }, app,
         "getHostAdress", "none", PlatformReply::text("192.168.1.1")},
        {"thirdPartyConfig",
         [](auto& m, auto&, auto&) {
             // The record's entries and the numeric id end up side by side in one dictionary, the
             // id under _nidx, and the boolean must stay a boolean.
             const json record{{"AppID", "fb-app"}, {"debug", true}};
             m.thirdPartyConfig(1, &record);
             return PlatformReply::none();
         },
         app, "thirdPartyConfig", "{AppID=T:fb-app,_nidx=I:1,debug=B:true}", none},
        {"adidInfo",
         [](auto& m, auto& cb, auto&) {
             m.adidInfo(cb);
             return PlatformReply::none();
         },
         app, "adidInfo", "CB", none},
        {"thirdPartyLogin", [](auto& m, auto& cb, auto&) { return m.thirdPartyLogin(1, cb); }, app,
         "thirdLogin", "{_nidx=I:1,scriptHandler=CB}", failed},
        {"thirdShare", [](auto& m, auto& cb, auto&) { return m.thirdShare("share text", cb); }, app,
         "thirdShare", "{scriptHandler=CB,str=T:share text}", failed},
        {"copyToClipboard", [](auto& m, auto&, auto&) { return m.copyToClipboard(json("88001")); }, app,
         "copyToClipboard", "{msg=T:88001}", zero},
        {"shopCallBack", [](auto& m, auto& cb, auto&) { return m.shopCallBack("pay-data", cb); }, app,
         "shopCallBack", "{info=T:pay-data,scriptHandler=CB}", failed},
        {"isPlatformInstalled", [](auto& m, auto&, auto&) { return m.isPlatformInstalled(5); }, app,
         "isPlatformInstalled", "{_nidx=I:5}", failed},
        {"checkRecordPermission", [](auto& m, auto&, auto&) { return m.checkRecordPermission(); }, app,
         "isHaveRecordPermission", "{}", failed},
        {"saveImgToSystemGallery",
         [](auto& m, auto&, auto& f) { return m.saveImgToSystemGallery(f, "qr.png"); }, app,
         "saveImgToSystemGallery", "{_filename=T:qr.png,_filepath=T:<file>}", failed},
        {"getBindData", [](auto& m, auto&, auto&) { return m.getBindData(); }, app, "getBindData", "none",
         empty},
        {"getClipboardData", [](auto& m, auto& cb, auto&) { return m.getClipboardData(cb); }, app,
         "getClipboard", "none", empty},
        {"configSocial",
         [](auto& m, auto&, auto&) {
             // Content is left out on purpose and must arrive as an empty text. The title and url
             // are remembered: customShare, the next row, passes neither and still expects T1 and
             // U1, so these two rows must keep their order.
             m.configSocial(json{{"title", "T1"}, {"url", "U1"}});
             return PlatformReply::none();
         },
         app, "socialShareConfig", "{content=T:,title=T:T1,url=T:U1}", none},
        {"customShare",
         [](auto& m, auto& cb, auto&) { return m.customShare(cb, std::nullopt, "c", std::nullopt, "i"); },
         app, "customShare", "{content=T:c,imageOnly=T:false,img=T:i,scriptHandler=CB,title=T:T1,url=T:U1}",
         failed},
        {"shareToTarget",
         [](auto& m, auto& cb, auto&) { return m.shareToTarget(2, cb, "t", "c", "u", "i", "true"); }, app,
         "shareToTarget",
         "{content=T:c,imageOnly=T:true,img=T:i,scriptHandler=CB,target=I:2,title=T:t,url=T:u}", failed},
        {"thirdPartyPay",
         [](auto& m, auto& cb, auto&) {
             // The nested info object must cross as JSON text, {"amount":5}, while channel stays a
             // plain text beside it.
             const json pay{{"info", {{"amount", 5}}}, {"channel", "upi"}};
             return m.thirdPartyPay(3, &pay, cb);
         },
         app, "thirdPartyPay", R"({_nidx=I:3,channel=T:upi,info=T:{"amount":5},scriptHandler=CB})", failed},
        {"getPayList", [](auto& m, auto& cb, auto&) { return m.getPayList("tok", cb); }, app, "getPayList",
         "{scriptHandler=CB,token=T:tok}", failed},
        {"requestLocation", [](auto& m, auto& cb, auto&) { return m.requestLocation(cb); }, app,
         "requestLocation", "{scriptHandler=CB}", failed},
        {"requestContact without callback", [](auto& m, auto&, auto&) { return m.requestContact(nullptr); },
         app, "requestContact", "{scriptHandler=I:-1}", failed},
        {"metersBetweenLocation",
         [](auto& m, auto&, auto&) {
             return m.metersBetweenLocation(json{{"lat", 1}});
         },
         app, "metersBetweenLocation", "{lat=I:1}", failed},
        {"openBrowser", [](auto& m, auto&, auto&) { return m.openBrowser("https://x/"); }, app, "openBrowser",
         "{url=T:https://x/}", failed},
        {"pickImg", [](auto& m, auto& cb, auto&) { return m.pickImg(cb, "1"); }, app, "pickImg",
         "{needClip=T:1,scriptHandler=CB}", none},
        {"pickImg without clip", [](auto& m, auto& cb, auto&) { return m.pickImg(cb); }, app, "pickImg",
         "{needClip=B:false,scriptHandler=CB}", none},
        {"setPlaybackRate", [](auto& m, auto&, auto&) { return m.setPlaybackRate(2); }, media,
         "setPlaybackRate", "{rate=I:2}", zero},
        {"openRTMP", [](auto& m, auto& cb, auto&) { return m.openRTMP("rtmp://s/live", cb); }, media, "play",
         "{url=T:rtmp://s/live}", zero},
        {"closeRTMP", [](auto& m, auto&, auto&) { return m.closeRTMP(); }, media, "stop", "none", zero},
        {"reportRegister", [](auto& m, auto&, auto&) { return m.reportRegister(); }, app, "reportRegister",
         "none", empty},
    };
}

TEST_P(IosBridgeTest, EveryOperationIsOneClassCallOfItsShape) {
    for (const auto& c : iosCases()) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the previous row, so that the count of one below belongs to this row
        // alone.
        scripted->clearCalls();
        c.invoke(mp(), recorder(), galleryFile);
        // An ASSERT, because it leaves the test before calls()[0] could read an empty list. The
        // rows after a failing one are then not run.
        ASSERT_EQ(scripted->calls().size(), 1u);
        const auto& call = scripted->calls()[0];
        EXPECT_EQ(call.shape, host::ScriptedHost::Shape::Ios);
        EXPECT_EQ(call.className, c.className);
        EXPECT_EQ(call.method, c.method);
        std::string expected = c.dict;
        if (const auto at = expected.find("<file>"); at != std::string::npos) {
            expected.replace(at, 6, galleryFile);
        }
        EXPECT_EQ(shape(call.iosArg), expected);
    }
}

TEST_P(IosBridgeTest, FailedHostCallsGiveTheFailureForms) {
    for (const auto& c : iosCases()) {
        // getMachineId does not pass a failure on but makes an id of its own, which has a separate
        // test. Wrapping the method in std::string compares the characters, not the pointers.
        if (std::string(c.method) == "getUUID") {
            continue;
        }
        SCOPED_TRACE(c.name);
        scripted->clearScripts();
        scripted->script(c.method, host::ScriptedHost::Script::fails(-4));
        // Without this, the line logged by an earlier row would satisfy the check below for a row
        // that logs nothing.
        env.clearLines();
        EXPECT_EQ(c.invoke(mp(), recorder(), galleryFile), c.onFailure);
        EXPECT_TRUE(env.logged(kFail));
    }
}

TEST_P(IosBridgeTest, SuccessForms) {
    using S = host::ScriptedHost::Script;
    // The host's UUID is not handed out as it is: the caller gets its MD5 digest.
    scripted->script("getUUID", S::returns(std::string("ios-uuid")));
    EXPECT_EQ(mp().getMachineId(), native::md5("ios-uuid"));
    // The copy counts as done when the call went through; the host's own answer is only logged.
    scripted->script("copyToClipboard", S::returns(false));
    EXPECT_EQ(mp().copyToClipboard(json("x")), PlatformReply::yes());
    // Unlike the clipboard copy, this operation passes the host's own answer on, so a false stays
    // a false.
    scripted->script("isPlatformInstalled", S::returns(false));
    EXPECT_EQ(mp().isPlatformInstalled(5), PlatformReply::of(false));
    scripted->script("getClipboard", S::returns(std::string("INVITE-7")));
    EXPECT_EQ(mp().getClipboardData(recorder()), PlatformReply::text("INVITE-7"));
    scripted->script("getBindData", S::returns(std::string("a.b")));
    EXPECT_EQ(mp().getBindData(), PlatformReply::text("a.b"));
    drain();
    EXPECT_TRUE(answers.empty()); // the clipboard's callback is not used on iOS

    // Without a platform id the answer is true at once.
    scripted->clearCalls();
    EXPECT_EQ(mp().isPlatformInstalled(std::nullopt), PlatformReply::yes());
    EXPECT_TRUE(scripted->calls().empty());
}

TEST_P(IosBridgeTest, AFailedMachineIdIsMadeOnceAndKept) {
    // Fixing the clock and the random number makes the id predictable: 1767000000 + 4321 =
    // 1767004321.
    engine::Clock::instance().setStartEpoch(1767000000);
    engine::Random::getInstance().scriptIntegers({4321});
    scripted->script("getUUID", host::ScriptedHost::Script::fails(-4));
    const std::string first = mp().getMachineId();
    EXPECT_EQ(first, "1767004321");
    EXPECT_EQ(engine::UserDefault::getInstance().getString("machineid"), first);
    // Time has moved on and the host still fails, so an id made afresh would risk being different.
    // The equal result shows that the stored one is used.
    engine::Director::getInstance().advance(5);
    EXPECT_EQ(mp().getMachineId(), first);
}

TEST_P(IosBridgeTest, OperationsTheBridgeLacksFallBackWithoutCallingTheHost) {
    // The same text is expected on all three platforms, so the 4 does not follow the test's
    // parameter.
    const std::string error = "unknow platform ==> 4";
    // Each operation has its own fallback, such as the writable path, false, an empty text,
    // nothing or the error, so callers cannot rely on one common form.
    EXPECT_EQ(mp().getExtralDocPath(), engine::FileUtils::getInstance().getWritablePath());
    EXPECT_EQ(mp().addAdjustEvent(json(100)), PlatformReply::failed(error));
    EXPECT_EQ(mp().addLogonModeEvent(json(1)), PlatformReply::failed(error));
    EXPECT_FALSE(mp().toMeiqia());
    EXPECT_EQ(mp().getExternalStorageDirectory("pelvorin"), PlatformReply::text(""));
    EXPECT_EQ(mp().downloadAPK("u", "f", "d", "w"), PlatformReply::none());
    EXPECT_EQ(mp().installClient("p"), PlatformReply::none());
    EXPECT_EQ(mp().pickSignImg(recorder()), PlatformReply::none());
    EXPECT_EQ(mp().upLoadImg(recorder()), PlatformReply::none());
    EXPECT_EQ(mp().setOrientation(1, 0), PlatformReply::failed(error));
    EXPECT_EQ(mp().onInitSDK(recorder()), PlatformReply::failed(error));
    EXPECT_EQ(mp().onSendSDKLogin(), PlatformReply::failed(error));
    EXPECT_EQ(mp().onSendSDKPay("p"), PlatformReply::failed(error));
    EXPECT_EQ(mp().onGetAgentInfo(), PlatformReply::failed(error));
    EXPECT_EQ(mp().pauseRTMP(), PlatformReply::none());
    // Covers all the operations above at once. The call list is not cleared in this test, so the
    // setup may not call the host either.
    EXPECT_TRUE(scripted->calls().empty());
}

// The last argument names each instance by its enum number, since test names may hold only
// letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(AppleDevices, IosBridgeTest,
                         ::testing::Values(engine::TargetPlatform::IPhone, engine::TargetPlatform::IPad,
                                           engine::TargetPlatform::Mac),
                         [](const auto& param) { return std::to_string(static_cast<int>(param.param)); });

} // namespace
