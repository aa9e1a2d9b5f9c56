/*
 * Checks what MultiPlatform answers when no host call is made, how platforms map to the
 * supported-platform numbers, and how JSON text from the host becomes result structs. The two
 * fixtures hand their test parameter to the PlatformTest base as the engine platform, so one body
 * runs once per platform. Tests reach the object through mp(), pass recorder() where a callback is
 * wanted, and then look at answers for what callbacks received and at scripted->calls() for host
 * calls. The operations return a PlatformReply, and the exact kind and text of that reply are part
 * of what is checked. The parser tests at the end need no fixture.
 */
#include "engine/FileUtils.h"
#include "engine/Scene.h"
#include "tests/client/PlatformTestSupport.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using client::MultiPlatform;
using client::PlatformReply;
using nlohmann::json;

// GetParam() can be used while the bases are still being built because it is a static function and
// googletest sets the parameter before it constructs the fixture.
class DesktopTest : public platformtest::PlatformTest,
                    public ::testing::WithParamInterface<engine::TargetPlatform> {
protected:
    DesktopTest()
        : PlatformTest(GetParam()) {}
    // The spelling has to stay as it is, since the text is compared character for character with
    // the replies and with the log. The number at the end is the enum value of the platform under
    // test.
    std::string error() const {
        return "unknow platform ==> " + std::to_string(static_cast<int>(GetParam()));
    }
};

TEST_P(DesktopTest, EveryOperationTakesItsFallbackWithoutAHostCall) {
    const auto failed = PlatformReply::failed(error());
    const auto none = PlatformReply::none();
    auto& m = mp();
    const std::string image = env.writable() + "qr.png";
    // The file must exist before saveImgToSystemGallery is called. With a missing file that call
    // stops earlier and replies with the path and "not exist" instead of the platform error.
    testsupport::writeFile(image, "png");

    EXPECT_EQ(m.getMachineId(), "Z50216TTTTTTTTTTTTTTTTTTT");
    EXPECT_EQ(m.getClientIpAdress(), "192.168.1.1");
    EXPECT_EQ(m.getExtralDocPath(), engine::FileUtils::getInstance().getWritablePath());
    const json settings{{"AppID", "x"}};
    m.thirdPartyConfig(1, &settings);
    m.adidInfo(recorder());
    // A real callback is passed so that the call gets past the null check and reaches the platform
    // fallback. With nullptr the reply would be "need callback function".
    EXPECT_EQ(m.thirdPartyLogin(1, recorder()), failed);
    EXPECT_EQ(m.thirdShare("t", recorder()), failed);
    // The clipboard reports failure through zero() where its neighbours use failed(), though the
    // text is the same. The argument has to be a JSON string to get this far, as numbers and null
    // are turned down with another message.
    EXPECT_EQ(m.copyToClipboard(json("t")), PlatformReply::zero(error()));
    EXPECT_EQ(m.shopCallBack("p", recorder()), failed);
    EXPECT_EQ(m.isPlatformInstalled(5), failed);
    EXPECT_EQ(m.addAdjustEvent(json(10)), failed);
    EXPECT_EQ(m.addLogonModeEvent(json(1)), failed);
    EXPECT_FALSE(m.toMeiqia());
    EXPECT_EQ(m.checkRecordPermission(), failed);
    EXPECT_EQ(m.saveImgToSystemGallery(image, "qr.png"), failed);
    EXPECT_EQ(m.getExternalStorageDirectory("pelvorin"), PlatformReply::text(""));
    // none() is a different answer from failed(): these operations return no error text, so a
    // caller cannot learn the reason from the reply.
    EXPECT_EQ(m.downloadAPK("u", "f", "d", "w"), none);
    EXPECT_EQ(m.installClient("p"), none);
    EXPECT_EQ(m.getBindData(), failed);
    EXPECT_EQ(m.getClipboardData(recorder()), none);
    // url is the number 5 on purpose. A value that is not a string is not converted, so
    // sDefaultUrl is "" and not "5", while the two valid fields are still taken.
    m.configSocial(json{{"title", "T"}, {"content", "C"}, {"url", 5}});
    EXPECT_EQ(m.sDefaultTitle, "T");
    EXPECT_EQ(m.sDefaultContent, "C");
    EXPECT_EQ(m.sDefaultUrl, "");
    EXPECT_EQ(m.customShare(recorder()), failed);
    EXPECT_EQ(m.shareToTarget(1, recorder()), failed);
    // The null second argument is accepted here, because only the missing callback is checked
    // before the platform.
    EXPECT_EQ(m.thirdPartyPay(1, nullptr, recorder()), failed);
    EXPECT_EQ(m.getPayList("t", recorder()), failed);
    EXPECT_EQ(m.metersBetweenLocation(json::object()), failed);
    EXPECT_EQ(m.requestContact(recorder()), failed);
    EXPECT_EQ(m.openBrowser(), failed);
    EXPECT_EQ(m.pickImg(recorder()), none);
    EXPECT_EQ(m.pickSignImg(recorder()), none);
    EXPECT_EQ(m.upLoadImg(recorder()), none);
    EXPECT_EQ(m.setPlaybackRate(1), none);
    EXPECT_EQ(m.openRTMP("rtmp://x", recorder()), none);
    EXPECT_EQ(m.pauseRTMP(), none);
    EXPECT_EQ(m.closeRTMP(), none);
    EXPECT_EQ(m.setOrientation(1, 0), failed);
    EXPECT_EQ(m.onInitSDK(recorder()), failed);
    EXPECT_EQ(m.onSendSDKLogin(), failed);
    EXPECT_EQ(m.onSendSDKPay("p"), failed);
    EXPECT_EQ(m.onGetAgentInfo(), failed);
    EXPECT_EQ(m.reportRegister(), failed);
    EXPECT_TRUE(scripted->calls().empty());
    // The order matters from here on: answers has to be checked while it is still empty, because
    // requestLocation below adds the first entry to it.
    drain();
    EXPECT_TRUE(answers.empty()); // no callback was ever called
    EXPECT_TRUE(env.logged(error()));

    // Without a bridge the location request answers its callback at once with "".
    EXPECT_EQ(m.requestLocation(recorder()), failed);
    EXPECT_EQ(answers, (std::vector<std::string>{""}));
    // Unlike the login and share calls, the location request takes a null callback without the
    // "need callback function" reply and returns the same platform error.
    EXPECT_EQ(m.requestLocation(nullptr), failed);
}

TEST_P(DesktopTest, TheDocumentFolderIsCreatedWhenMissing) {
    // Two folder levels are named below the writable root. Both have to exist once
    // getExtralDocPath() has returned, and the path must come back unchanged with its closing
    // slash.
    const std::string writable = env.writable() + "nested/writable/";
    engine::FileUtils::getInstance().setWritablePath(writable);
    EXPECT_EQ(mp().getExtralDocPath(), writable);
    EXPECT_TRUE(std::filesystem::is_directory(writable));
}

// googletest allows only letters, digits and underscores in these names and needs them to be
// unique, so the enum number serves as the name.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         ::testing::Values(engine::TargetPlatform::Linux, engine::TargetPlatform::Windows),
                         [](const auto& param) { return std::to_string(static_cast<int>(param.param)); });

// Runs on the desktop and mobile platforms alike, so only replies that do not depend on the
// platform can be expected here.
class ArgumentTest : public platformtest::PlatformTest,
                     public ::testing::WithParamInterface<engine::TargetPlatform> {
protected:
    ArgumentTest()
        : PlatformTest(GetParam()) {}
};

TEST_P(ArgumentTest, ArgumentChecksComeFirstOnEveryPlatform) {
    auto& m = mp();
    // One expected reply serves six platforms because the callback is checked before the platform
    // is looked at. If a platform branch ran first, Linux would give its "unknow platform" text
    // and a mobile platform might call the host.
    const auto need = PlatformReply::failed("need callback function");
    EXPECT_EQ(m.thirdPartyLogin(1, nullptr), need);
    EXPECT_EQ(m.thirdShare("t", nullptr), need);
    EXPECT_EQ(m.customShare(nullptr), need);
    EXPECT_EQ(m.shareToTarget(1, nullptr), need);
    EXPECT_EQ(m.thirdPartyPay(1, nullptr, nullptr), need);
    EXPECT_EQ(m.getPayList("t", nullptr), need);
    EXPECT_EQ(m.shopCallBack("p", nullptr), need);
    EXPECT_EQ(m.onInitSDK(nullptr), need);
    // A number is refused and not turned into the text "88001"; the default json() on the next
    // line is null and is refused in the same way.
    EXPECT_EQ(m.copyToClipboard(json(88001)), PlatformReply::zero("复制内容非法"));
    EXPECT_EQ(m.copyToClipboard(json()), PlatformReply::zero("复制内容非法"));
    // This file is never written. The reply quotes the full path passed in, not the short name
    // given as the second argument.
    const std::string missing = env.writable() + "missing.png";
    EXPECT_EQ(m.saveImgToSystemGallery(missing, "missing.png"),
              PlatformReply::failed(missing + " not exist"));
    EXPECT_TRUE(scripted->calls().empty());
}

TEST_P(ArgumentTest, ASocialShareThatIsNotConfiguredShowsAToast) {
    // The message comes from the language file, so the file must be written and its folder added
    // to the search path before the first share is tried. The %d in it is replaced by the error
    // code.
    testsupport::writeFile(env.resources() + "language/resources_en.json",
                           R"j({"share_fail":"Share failed (%d)"})j");
    engine::FileUtils::getInstance().addSearchPath(env.resources());
    std::vector<std::string> toasts;
    MultiPlatform::setToastFunction([&](engine::Node&, const std::string& text) { toasts.push_back(text); });
    engine::Director::getInstance().runWithScene(engine::Scene::create());

    auto& m = mp();
    const auto notConfig = PlatformReply::failed("not config wechat");
    // A single space counts as not configured, so testing the ID for emptiness alone would let
    // this share through. The reply speaks of wechat even though only the Facebook ID has been
    // changed so far.
    client::yl().FACEBOOK_AppID = " ";
    EXPECT_EQ(m.thirdShare("t", recorder()), notConfig);
    client::yl().WeChat_AppID = "";
    EXPECT_EQ(m.customShare(recorder()), notConfig);
    EXPECT_EQ(m.shareToTarget(2, recorder()), notConfig);
    EXPECT_TRUE(scripted->calls().empty());
    const std::string expected =
        "Share failed (" + std::to_string(client::YL::ShareErrorCode_NOT_CONFIG) + ")";
    // Three shares were refused above, and each must show exactly one toast with the same text.
    EXPECT_EQ(toasts, (std::vector<std::string>(3, expected)));
}

INSTANTIATE_TEST_SUITE_P(AllPlatforms, ArgumentTest,
                         ::testing::Values(engine::TargetPlatform::Windows, engine::TargetPlatform::Linux,
                                           engine::TargetPlatform::Mac, engine::TargetPlatform::Android,
                                           engine::TargetPlatform::IPhone, engine::TargetPlatform::IPad),
                         [](const auto& param) { return std::to_string(static_cast<int>(param.param)); });

TEST(SupportPlatform, FoldsIpadAndMacIntoIphone) {
    struct Case {
        engine::TargetPlatform platform;
        int supported;
    };
    // Six platforms give four numbers: Mac, IPhone and IPad share 4. The numbers are written out,
    // not taken from the enum, so a change to the mapping shows up here.
    for (const auto& c : {Case{engine::TargetPlatform::Windows, 0}, Case{engine::TargetPlatform::Linux, 1},
                          Case{engine::TargetPlatform::Mac, 4}, Case{engine::TargetPlatform::Android, 3},
                          Case{engine::TargetPlatform::IPhone, 4}, Case{engine::TargetPlatform::IPad, 4}}) {
        engine::Director::getInstance().setTargetPlatform(c.platform);
        EXPECT_EQ(MultiPlatform::getSupportPlatform(), c.supported);
    }
    // The Director instance is shared by the whole process, so the last platform of the loop,
    // IPad, would otherwise stay set for later tests.
    engine::Director::getInstance().setTargetPlatform(engine::TargetPlatform::Linux);
}

} // namespace

namespace {

TEST(HostAnswers, ThirdLoginResult) {
    const auto ok = client::parseThirdLoginResult(
        R"({"code":0,"id":"10203","name":"Asha","gender":"male","pictureUrl":"http://p/1.png"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->code, 0);
    EXPECT_EQ(ok->id, "10203");
    EXPECT_EQ(ok->name, "Asha");
    EXPECT_EQ(ok->genderValue(), 1);
    EXPECT_EQ(ok->pictureUrl, "http://p/1.png");

    // The types are swapped against the first case: code is the text "3" and becomes the number 3,
    // while id is a number and becomes the text "10203". Fields left out get defaults, with gender
    // as the text "0", which genderValue() turns into 0.
    const auto sparse = client::parseThirdLoginResult(R"({"code":"3","msg":"cancelled","id":10203})");
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->code, 3);
    EXPECT_EQ(sparse->msg, "cancelled");
    EXPECT_EQ(sparse->id, "10203");
    EXPECT_EQ(sparse->name, "");
    EXPECT_EQ(sparse->gender, "0");
    EXPECT_EQ(sparse->genderValue(), 0);
    // A missing code gives -1 and not 0, so an incomplete answer cannot be taken for the code 0 of
    // the first case.
    EXPECT_EQ(client::parseThirdLoginResult(R"({"gender":"female"})")->code, -1);
    EXPECT_FALSE(client::parseThirdLoginResult("not json"));
    // An array is valid JSON but holds no named fields, so it gives no result, just like text that
    // cannot be parsed.
    EXPECT_FALSE(client::parseThirdLoginResult("[]"));
}

TEST(HostAnswers, AdidInfoResult) {
    const auto r = client::parseAdidInfoResult(R"({"googleAdid":"g-1","defaultTracker":"organic"})");
    EXPECT_EQ(r.googleAdid, "g-1");
    EXPECT_EQ(r.defaultTracker, "organic");
    const auto empty = client::parseAdidInfoResult("{}");
    EXPECT_EQ(empty.googleAdid, "");
    EXPECT_EQ(empty.defaultTracker, "");
    // This parser returns a plain struct and not an optional, so unreadable text looks the same to
    // the caller as an object without the fields.
    EXPECT_EQ(client::parseAdidInfoResult("oops").googleAdid, "");
}

} // namespace
