/*
 * Checks how the client's platform operations become static Java calls on Android. A scripted host
 * records each call and returns, fails or answers as told, so no device is needed. One table of
 * operations feeds two tests, one for the shape of the call and one for the reply when the host
 * fails. The other tests cover success values, callbacks, version limits and a missing bridge
 * module. Answers to callbacks are queued and reach the recorder only when drain() runs, so a test
 * has to drain before it looks at them.
 */
#include "client/external/platform/Bridge_android.h"
#include "engine/Clock.h"
#include "engine/FileUtils.h"
#include "engine/UserDefault.h"
#include "native/Digest.h"
#include "tests/client/PlatformTestSupport.h"

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using client::Bridge_android;
using client::MultiPlatform;
using client::PlatformReply;
using nlohmann::json;
using platformtest::shape;

// Used both as the error text of failed replies and as the line expected in the log. The code in
// it has to match the -4 that the failure test scripts.
const std::string kFail = "Bridge_android call failed, error code -4";

class AndroidBridgeTest : public platformtest::PlatformTest {
protected:
    AndroidBridgeTest()
        : PlatformTest(engine::TargetPlatform::Android) {
        // Version 6.5 is high enough for every operation in the table that asks for a minimum
        // version. With a lower one, getBindData would make no host call and the table tests would
        // fail.
        engine::UserDefault::getInstance().setString("package_ver", "6.5");
        galleryFile = env.writable() + "qr.png";
        // A real file, so that the gallery operation has something to save. Its path depends on
        // the environment and is not known to the table.
        testsupport::writeFile(galleryFile, "png");
    }
    std::string galleryFile;
};

// One operation: how to invoke it, the Java method, signature and arguments the host must see, and
// the reply when the host fails. The name is only a label for failure output; scripts and lookups
// go by the method.
struct AndroidCase {
    const char* name;
    // Everything comes back as a PlatformReply so that the rows can be compared alike. Operations
    // that return a plain string or nothing are wrapped in their row.
    std::function<PlatformReply(MultiPlatform&, const client::HostCallback&, const std::string& file)> invoke;
    const char* method;
    // A JNI descriptor: "(ILjava/lang/String;)V" takes an int and a String and returns nothing. It
    // has to agree with the arguments in number, order and type.
    const char* signature;
    // The arguments in the text form made by shape(): "I:" before an integer, "T:" before a
    // string, "CB" for a callback handler. An absent callback travels as "I:-1" in some operations
    // and still as "CB" in pickSignImg.
    std::vector<std::string> args;
    PlatformReply onFailure; // with the host call failing (error -4)
};

const std::string T = "Ljava/lang/String;";

// The order of the rows matters in one place: configSocial has to come before customShare, which
// sends the content that was configured.
std::vector<AndroidCase> androidCases() {
    auto text = [](std::string t) {
        return PlatformReply::text(std::move(t));
    };
    // The usual results of a failed call. Operations whose failure form differs, such as an empty
    // text, state their own in the row.
    const auto failed = PlatformReply::failed(kFail);
    const auto none = PlatformReply::none();
    return {
        {"getMachineId",
         [](auto& m, auto&, auto&) { return PlatformReply::text(m.getMachineId()); },
         "getUUID",
         "()Ljava/lang/String;",
         {},
         text("Q883977P001MZIM")},
        {"getClientIpAdress",
         [](auto& m, auto&, auto&) { return PlatformReply::text(m.getClientIpAdress()); },
         "getHostAdress",
         "()Ljava/lang/String;",
         {},
         text("192.168.1.1")},
        {"thirdPartyConfig",
         [](auto& m, auto&, auto&) {
             // The record is passed by address and reaches the host as compact JSON text after the
             // integer.
             const json record{{"AppID", "fb-app"}};
             m.thirdPartyConfig(1, &record);
             return PlatformReply::none();
         },
         "thirdPartyConfig",
         "(ILjava/lang/String;)V",
         {"I:1", R"(T:{"AppID":"fb-app"})"},
         none},
        {"adidInfo",
         [](auto& m, auto& cb, auto&) {
             // The operation returns nothing, so its row has no failure to show; the host's error
             // is visible in the log alone.
             m.adidInfo(cb);
             return PlatformReply::none();
         },
         "adidInfo",
         "(I)V",
         {"CB"},
         none},
        {"thirdPartyLogin",
         [](auto& m, auto& cb, auto&) { return m.thirdPartyLogin(1, cb); },
         "thirdLogin",
         "(II)V",
         {"I:1", "CB"},
         failed},
        {"thirdShare",
         [](auto& m, auto& cb, auto&) { return m.thirdShare("share text", cb); },
         "thirdShare",
         "(Ljava/lang/String;I)V",
         {"T:share text", "CB"},
         failed},
        {"copyToClipboard",
         [](auto& m, auto&, auto&) { return m.copyToClipboard(json("88001")); },
         "copyToClipboard",
         "(Ljava/lang/String;)Z",
         {"T:88001"},
         PlatformReply::zero(kFail)},
        {"shopCallBack",
         [](auto& m, auto& cb, auto&) { return m.shopCallBack(std::nullopt, cb); },
         "shopCallBack",
         "(Ljava/lang/String;I)V",
         {"T:", "CB"},
         failed},
        {"isPlatformInstalled",
         [](auto& m, auto&, auto&) { return m.isPlatformInstalled(5); },
         "isPlatformInstalled",
         "(I)Z",
         {"I:5"},
         failed},
        {"addAdjustEvent",
         [](auto& m, auto&, auto&) { return m.addAdjustEvent(json(150.5)); },
         "addAdjustEvent",
         "(Ljava/lang/String;)V",
         {"T:150.5"},
         failed},
        {"addLogonModeEvent",
         [](auto& m, auto&, auto&) { return m.addLogonModeEvent(json(3)); },
         "addLogonModeEvent",
         "(Ljava/lang/String;)V",
         {"T:3"},
         failed},
        {"toMeiqia",
         [](auto& m, auto&, auto&) { return PlatformReply::of(m.toMeiqia()); },
         "Meiqia",
         "()V",
         {},
         PlatformReply::yes()},
        {"checkRecordPermission",
         [](auto& m, auto&, auto&) { return m.checkRecordPermission(); },
         "isHaveRecordPermission",
         "()Z",
         {},
         failed},
        {"saveImgToSystemGallery",
         [](auto& m, auto&, auto& f) { return m.saveImgToSystemGallery(f, "qr.png"); },
         "saveImgToSystemGallery",
         "(Ljava/lang/String;Ljava/lang/String;)Z",
         {"T:<file>", "T:qr.png"},
         failed},
        {"getExternalStorageDirectory",
         [](auto& m, auto&, auto&) { return m.getExternalStorageDirectory("pelvorin"); },
         "getExternalStorageDirectory",
         "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
         {"T:pelvorin", "T:"},
         text("")},
        {"downloadAPK",
         [](auto& m, auto&, auto&) { return m.downloadAPK("http://a/x.apk", "x.apk", "/d", "/pelvorin/"); },
         "downloadAPK",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"T:http://a/x.apk", "T:x.apk", "T:/d", "T:/pelvorin/"},
         failed},
        {"installClient",
         [](auto& m, auto&, auto&) { return m.installClient("/d/x.apk"); },
         "installClient",
         "(Ljava/lang/String;)V",
         {"T:/d/x.apk"},
         failed},
        {"getBindData",
         [](auto& m, auto&, auto&) { return m.getBindData(); },
         "getBindData",
         "()Ljava/lang/String;",
         {},
         text("")},
        {"getClipboardData",
         [](auto& m, auto& cb, auto&) { return m.getClipboardData(cb); },
         "getClipboard",
         "(I)V",
         {"CB"},
         none},
        {"configSocial",
         [](auto& m, auto&, auto&) {
             // The title and content stay with the bridge. The customShare row passes only a title
             // and still expects "T:C1" as its second argument. The address left out here travels
             // as an empty string.
             m.configSocial(json{{"title", "T1"}, {"content", "C1"}});
             return PlatformReply::none();
         },
         "socialShareConfig",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"T:T1", "T:C1", "T:"},
         none},
        {"customShare",
         [](auto& m, auto& cb, auto&) { return m.customShare(cb, "title"); },
         "customShare",
         "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
         {"T:title", "T:C1", "T:", "T:", "T:false", "CB"},
         failed},
        {"shareToTarget",
         [](auto& m, auto& cb, auto&) { return m.shareToTarget(2, cb, "t", "c", "u", "i", "true"); },
         "shareToTarget",
         "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
         {"I:2", "T:t", "T:c", "T:u", "T:i", "T:true", "CB"},
         failed},
        {"thirdPartyPay",
         [](auto& m, auto& cb, auto&) {
             // The nested braces build an object in an object, so the host gets
             // {"info":{"amount":5}} as its second argument.
             const json pay{{"info", {{"amount", 5}}}};
             return m.thirdPartyPay(3, &pay, cb);
         },
         "thirdPartyPay",
         "(ILjava/lang/String;I)V",
         {"I:3", R"(T:{"info":{"amount":5}})", "CB"},
         failed},
        {"getPayList",
         [](auto& m, auto& cb, auto&) { return m.getPayList("tok", cb); },
         "getPayList",
         "(Ljava/lang/String;I)V",
         {"T:tok", "CB"},
         failed},
        {"requestLocation",
         [](auto& m, auto& cb, auto&) { return m.requestLocation(cb); },
         "requestLocation",
         "(I)V",
         {"CB"},
         failed},
        {"requestLocation without callback",
         [](auto& m, auto&, auto&) { return m.requestLocation(nullptr); },
         "requestLocation",
         "(I)V",
         {"I:-1"},
         failed},
        {"metersBetweenLocation",
         [](auto& m, auto&, auto&) {
             // The JSON object goes out as text, {"lat":1}, since the Java method takes a single
             // String.
             return m.metersBetweenLocation(json{{"lat", 1}});
         },
         "metersBetweenLocation",
         "(Ljava/lang/String;)Ljava/lang/String;",
         {R"(T:{"lat":1})"},
         failed},
        {"requestContact",
         [](auto& m, auto&, auto&) { return m.requestContact(nullptr); },
         "requestContact",
         "(I)V",
         {"I:-1"},
         failed},
        {"openBrowser",
         [](auto& m, auto&, auto&) { return m.openBrowser("https://x/"); },
         "openBrowser",
         "(Ljava/lang/String;)V",
         {"T:https://x/"},
         failed},
        {"pickImg",
         [](auto& m, auto& cb, auto&) { return m.pickImg(cb, "1", "2", "3", "4"); },
         "pickImg",
         "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"CB", "T:1", "T:2", "T:3", "T:4"},
         none},
        {"pickSignImg without callback",
         [](auto& m, auto&, auto&) { return m.pickSignImg(nullptr); },
         "pickSignImg",
         "(I)V",
         {"CB"},
         none},
        {"upLoadImg",
         [](auto& m, auto& cb, auto&) { return m.upLoadImg(cb, "a"); },
         "upLoadImg",
         "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {"CB", "T:a", "T:", "T:", "T:"},
         failed},
        {"setPlaybackRate",
         [](auto& m, auto&, auto&) { return m.setPlaybackRate(2); },
         "setPlaybackRate",
         "(I)V",
         {"I:2"},
         failed},
        {"openRTMP",
         [](auto& m, auto& cb, auto&) { return m.openRTMP("rtmp://s/live", cb); },
         "openRTMP",
         "(Ljava/lang/String;I)V",
         {"T:rtmp://s/live", "CB"},
         failed},
        {"closeRTMP", [](auto& m, auto&, auto&) { return m.closeRTMP(); }, "closeRTMP", "()V", {}, failed},
        {"setOrientation",
         [](auto& m, auto&, auto&) { return m.setOrientation(1, 0); },
         "changeScreenOrientation",
         "(II)V",
         {"I:1", "I:0"},
         failed},
        {"onInitSDK",
         [](auto& m, auto& cb, auto&) { return m.onInitSDK(cb); },
         "onInitSDK",
         "(I)V",
         {"CB"},
         failed},
        {"onSendSDKLogin",
         [](auto& m, auto&, auto&) { return m.onSendSDKLogin(); },
         "onSendSDKLogin",
         "()V",
         {},
         failed},
        {"onSendSDKPay",
         [](auto& m, auto&, auto&) { return m.onSendSDKPay("pay"); },
         "onSendSDKPay",
         "(Ljava/lang/String;)V",
         {"T:pay"},
         failed},
        {"onGetAgentInfo",
         [](auto& m, auto&, auto&) { return m.onGetAgentInfo(); },
         "getAgentInfo",
         "()Ljava/lang/String;",
         {},
         failed},
        {"reportRegister",
         [](auto& m, auto&, auto&) { return m.reportRegister(); },
         "reportRegister",
         "()V",
         {},
         failed},
    };
}

TEST_F(AndroidBridgeTest, EveryOperationIsOneStaticCallOfItsShape) {
    for (const auto& c : androidCases()) {
        SCOPED_TRACE(c.name);
        // Without this, calls()[0] would still be the call of the first row.
        scripted->clearCalls();
        c.invoke(mp(), recorder(), galleryFile);
        // Has to be an ASSERT, because the next line takes element 0. It also shows that no
        // operation calls the host twice.
        ASSERT_EQ(scripted->calls().size(), 1u);
        const auto& call = scripted->calls()[0];
        EXPECT_EQ(call.shape, host::ScriptedHost::Shape::Android);
        EXPECT_EQ(call.className, base::appdf().BRIDGE_ANDROID_CLASS);
        EXPECT_EQ(call.method, c.method);
        EXPECT_EQ(call.signature, c.signature);
        auto expected = c.args;
        for (auto& a : expected) {
            if (a == "T:<file>") {
                a = "T:" + galleryFile;
            }
        }
        EXPECT_EQ(shape(call.args), expected);
    }
}

// Runs the same rows with the host failing and compares the whole reply, so a change from, say,
// none to failed is noticed.
TEST_F(AndroidBridgeTest, FailedHostCallsGiveTheFailureForms) {
    // Fixes the number that the fallback machine id ends with, so that it can be written out
    // below.
    engine::Clock::instance().setStartEpoch(1767000000);
    for (const auto& c : androidCases()) {
        SCOPED_TRACE(c.name);
        // Scripts are kept by method, so the earlier row's failure has to go before this row sets
        // its own.
        scripted->clearScripts();
        scripted->script(c.method, host::ScriptedHost::Script::fails(-4));
        scripted->clearCalls();
        // Each row must log the error itself; a line left from the row before would satisfy the
        // check.
        env.clearLines();
        const PlatformReply reply = c.invoke(mp(), recorder(), galleryFile);
        ASSERT_EQ(scripted->calls().size(), 1u);
        auto expected = c.onFailure;
        // The table holds the fallback id without its changing end. With the epoch set above, the
        // full id is "Q883977P001MZIM" followed by 1767000000.
        if (std::string(c.method) == "getUUID") {
            expected = PlatformReply::text("Q883977P001MZIM1767000000");
        }
        EXPECT_EQ(reply, expected);
        EXPECT_TRUE(env.logged(kFail));
        // Nothing will answer a failed call: its handler is released.
        if (const auto cb = scripted->calls()[0].callback) {
            // Rows without a callback have nothing to check here. For the others a handler still
            // pending would stay registered for good.
            EXPECT_FALSE(host::Callbacks::instance().isPending(cb->id));
        }
    }
    // The document folder falls back to the writable path.
    scripted->script("getSDCardDocPath", host::ScriptedHost::Script::fails(-3));
    EXPECT_EQ(mp().getExtralDocPath(), engine::FileUtils::getInstance().getWritablePath());
}

TEST_F(AndroidBridgeTest, SuccessFormsAndDeviceValues) {
    using S = host::ScriptedHost::Script;
    scripted->script("getUUID", S::returns(std::string("device-uuid")));
    // The host's id never leaves as it is; callers get its MD5.
    EXPECT_EQ(mp().getMachineId(), native::md5("device-uuid"));
    scripted->script("getHostAdress", S::returns(std::string("10.1.2.3")));
    EXPECT_EQ(mp().getClientIpAdress(), "10.1.2.3");
    scripted->script("getBindData", S::returns(std::string("a.b.c")));
    // Dots in the bind data come back as slashes: "a.b.c" becomes "a/b/c".
    EXPECT_EQ(mp().getBindData(), PlatformReply::text("a/b/c"));
    scripted->script("getExternalStorageDirectory", S::returns(std::string("/sdcard/pelvorin")));
    // A slash is added to the host's path, so callers can append a file name directly.
    EXPECT_EQ(mp().getExternalStorageDirectory("pelvorin", "apk"), PlatformReply::text("/sdcard/pelvorin/"));
    // The second parameter is passed on as given; the table's row shows the empty string sent when
    // it is left out.
    EXPECT_EQ(shape(scripted->callsOf("getExternalStorageDirectory").back().args),
              (std::vector<std::string>{"T:pelvorin", "T:apk"}));

    // The host's boolean is returned unchanged.
    scripted->script("copyToClipboard", S::returns(false));
    // A false from the host is a normal answer without an error text. It differs from the zero
    // reply carrying kFail that the same operation gives when the call itself fails.
    EXPECT_EQ(mp().copyToClipboard(json("x")), PlatformReply::of(false));
    scripted->script("copyToClipboard", S::returns(true));
    EXPECT_EQ(mp().copyToClipboard(json("x")), PlatformReply::yes());
    scripted->script("isPlatformInstalled", S::returns(true));
    EXPECT_EQ(mp().isPlatformInstalled(5), PlatformReply::yes());
    // No script is set for thirdLogin. The Java method returns nothing, yet the operation reports
    // success as yes, unlike setPlaybackRate below.
    EXPECT_EQ(mp().thirdPartyLogin(1, recorder()), PlatformReply::yes());
    // A host method without a result gives no value.
    EXPECT_EQ(mp().setPlaybackRate(1), PlatformReply::none());
    // A string method that the test has not scripted yields an empty text, not a failure.
    EXPECT_EQ(mp().onGetAgentInfo(), PlatformReply::text(""));

    // The document folder is created when the host names one that does not exist.
    const std::string docs = env.writable() + "sdcard/docs/";
    scripted->script("getSDCardDocPath", S::returns(docs));
    EXPECT_EQ(mp().getExtralDocPath(), docs);
    EXPECT_TRUE(std::filesystem::is_directory(docs));
}

TEST_F(AndroidBridgeTest, CallbacksTravelAsHandlersAndAreAnsweredOnce) {
    using S = host::ScriptedHost::Script;
    // The scripted host answers during the call itself, which makes it possible to see that the
    // answer is still held back afterwards.
    scripted->script("thirdLogin", S::answers(R"({"code":0,"id":"fb-1","name":"A","gender":"male"})"));
    EXPECT_TRUE(mp().thirdPartyLogin(1, recorder()).isTrue());
    EXPECT_TRUE(answers.empty()); // answers reach the client in the completion phase
    drain();
    EXPECT_EQ(answers, (std::vector<std::string>{R"({"code":0,"id":"fb-1","name":"A","gender":"male"})"}));

    // An answer on demand, and a repeated answer dropped.
    mp().adidInfo(recorder());
    // No script answers adidInfo, so its handler is still waiting and the test can answer it by
    // id.
    const auto ids = scripted->unanswered("adidInfo");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(scripted->answer(ids[0], R"({"googleAdid":"g-1","defaultTracker":"t"})"));
    // The first answer used up the handler, so the same id is refused from then on.
    EXPECT_FALSE(scripted->answer(ids[0], "again"));
    drain();
    EXPECT_EQ(answers.back(), R"({"googleAdid":"g-1","defaultTracker":"t"})");
    // One answer from the login and one from here; "again" did not get through.
    EXPECT_EQ(answers.size(), 2u);

    // Without a caller's function the host still gets a handler, whose answer is only logged.
    mp().pickSignImg(nullptr);
    // Answers the oldest waiting call by method name. The answer reaches a handler supplied by the
    // bridge, as the caller gave none.
    ASSERT_TRUE(scripted->answerNext("pickSignImg", "/photos/1.png"));
    drain();
    EXPECT_TRUE(env.logged("pickSignImg callback ==> /photos/1.png"));
}

// Three operations depend on the host's version: external storage opens at 5.0, the clipboard at
// 6.0 and bind data at 6.5. Below its limit an operation must not call the host at all.
TEST_F(AndroidBridgeTest, HostVersionGatesCompareNumbers) {
    using S = host::ScriptedHost::Script;
    scripted->script("getBindData", S::returns(std::string("x.y")));
    scripted->script("getExternalStorageDirectory", S::returns(std::string("/ext")));
    // The flags tell whether each operation is expected to reach the host with that version.
    struct Case {
        const char* version;
        bool external;
        bool clipboard;
        bool bindData;
    };
    // "10.0" passes every limit although it sorts before "5.0" as text. "6." is not a well-formed
    // version and opens nothing, not even the storage that "5.0" opens. The same holds for an
    // empty or wordy version.
    const std::vector<Case> cases = {
        {"4.9", false, false, false}, {"5.0", true, false, false},  {"6.0", true, true, false},
        {"6.5", true, true, true},    {"6.5.1", true, true, true},  {"10.0", true, true, true},
        {"", false, false, false},    {"abc", false, false, false}, {"6.", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        engine::UserDefault::getInstance().setString("package_ver", c.version);
        scripted->clearCalls();
        const auto external = mp().getExternalStorageDirectory("pelvorin");
        const auto clipboard = mp().getClipboardData(recorder());
        const auto bind = mp().getBindData();
        EXPECT_EQ(scripted->callsOf("getExternalStorageDirectory").size(), c.external ? 1u : 0u);
        EXPECT_EQ(scripted->callsOf("getClipboard").size(), c.clipboard ? 1u : 0u);
        EXPECT_EQ(scripted->callsOf("getBindData").size(), c.bindData ? 1u : 0u);
        // The reply of a closed gate depends on the operation: none for the storage folder, an
        // empty text for the clipboard and the bind data.
        EXPECT_EQ(external, c.external ? PlatformReply::text("/ext/") : PlatformReply::none());
        // Here none means that the call was made and the content will come through the callback.
        // The empty text means that no callback will follow.
        EXPECT_EQ(clipboard, c.clipboard ? PlatformReply::none() : PlatformReply::text(""));
        EXPECT_EQ(bind, PlatformReply::text(c.bindData ? "x/y" : ""));
    }
    // A version never stored reads as the empty string, so it keeps the operations closed in the
    // same way as the empty entry above.
    engine::UserDefault::getInstance().deleteKey("package_ver");
    EXPECT_EQ(Bridge_android::hostVersion(), "");
    EXPECT_EQ(mp().getBindData(), PlatformReply::text(""));
}

TEST(HostVersion, DottedNumbers) {
    EXPECT_TRUE(Bridge_android::versionAtLeast("10.0", "5.0"));
    // Parts missing from the shorter version count as zero, so "5" equals "5.0".
    EXPECT_TRUE(Bridge_android::versionAtLeast("5", "5.0"));
    // The parts are compared as whole numbers: 10 is greater than 5, although 6.10 read as a
    // decimal would be less than 6.5.
    EXPECT_TRUE(Bridge_android::versionAtLeast("6.10", "6.5"));
    // The first differing part decides: 4 is less than 5, and the 9 after it no longer counts.
    EXPECT_FALSE(Bridge_android::versionAtLeast("6.4.9", "6.5"));
    EXPECT_FALSE(Bridge_android::versionAtLeast("", "5.0"));
    // Anything besides digits and dots makes the version invalid, and an invalid one is never high
    // enough, even if its leading number would do.
    EXPECT_FALSE(Bridge_android::versionAtLeast("5.0 beta", "5.0"));
    EXPECT_FALSE(Bridge_android::versionAtLeast("-6.0", "5.0"));
}

TEST_F(AndroidBridgeTest, AMissingBridgeModuleFallsBack) {
    // Takes the Android bridge out of the module registry, so the operations below find nothing to
    // hand their work to.
    base::ModuleRegistry::instance().remove("client.external.platform.Bridge_android");
    // Without a bridge the id is a fixed text, the same on each call, with no epoch at its end as
    // in the bridge's own fallback.
    EXPECT_EQ(mp().getMachineId(), "Z50216TTTTTTTTTTTTTTTTTTT");
    EXPECT_EQ(mp().thirdPartyLogin(1, recorder()), PlatformReply::failed("unknow platform ==> 3"));
    // The fallbacks are made on the client's side; the host is never asked.
    EXPECT_TRUE(scripted->calls().empty());
}

} // namespace
