#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Node;
}

// The plain function table Utils: text, time and URL helpers and the money-arrival popup here; the
// calls of the platform's HTTP interface below them.
namespace client::Utils {

// ---- Texts, time and URLs -------------------------------------------------------------------------

// The text itself when it has at most maxBytes bytes; otherwise its longest prefix of whole UTF-8
// characters that ends within maxBytes, followed by "..".
std::string stringFormat(const std::string& text, std::size_t maxBytes);

// "hh:mm:ss", each part at least two digits, hours not wrapped at 24: 3725 gives 01:02:05.
std::string secondsToTime(std::int64_t seconds);

// Every byte but a letter, a digit, ".", "-" or a blank as "%" and two upper-case hexadecimal digits,
// then every blank as "+". Every value a player types goes through it before it enters a query or body.
std::string urlEncode(const std::string& text);
// Every "%" with two hexadecimal digits as that byte; "+" stays as it is.
std::string urlDecode(const std::string& text);

// The members of a JSON object as key "=" value pairs joined by "&&", in the object's order; nothing
// (and the line "data is not a table") for anything else.
std::optional<std::string> dataParse(const nlohmann::json& record);

// Hours, minutes of the hour and seconds of the minute.
struct TimeParts {
    double hours = 0;
    double minutes = 0;
    double seconds = 0;
};
TimeParts formatTime(double seconds);

// The number of UTF-8 characters (bytes outside 128..193); logs it with the byte length.
std::size_t length(const std::string& text);

// The members of a JSON object whose keys are whole numbers, in ascending order of those numbers.
std::vector<std::pair<long long, nlohmann::json>> pairsByKeys(const nlohmann::json& map);

// Copies every member of the source object into the target object.
void copyToTable(nlohmann::json& target, const nlohmann::json& source);

// ---- Popups and sounds ------------------------------------------------------------------------------

// Plays the sound file once when effects are on (bSoundAble of GlobalUserItem) and keeps its effect id
// in soundEffect of yl.
void playTipSound(const std::string& file);

// The money-arrival popup on the running scene: the layout arrivalLayer of appdf's layout table in a
// root holder, the tip sound "sound/happyget.mp3", "getmoneyText" showing "₹" and the amount, the
// timeline's frames 0 to 30 once, the armature "ArmatureNode" repeating from frame 25 after each
// completed movement, and "closebt_0" (0.96 while pressed) removing the popup and then calling onClose.
// Gives the holder, or nothing without a running scene or a layout.
std::shared_ptr<engine::Node> showArrivalLayer(double amount, std::function<void()> onClose = {});

// Whether the payment or chat application of the kind ("wxpay", "alipay", "alipayfixed", "qqpay",
// "whatsapp") is installed, asked of the host layer. When it is missing a query dialog tells the player
// (its answer does nothing) and the result is false. Any other kind is true without asking.
bool checkAPPInstalled(const std::string& kind);
// Opens the query dialog of checkAPPInstalled on the running scene; the client package installs it when
// its modules are registered (client::installClientDialogs).
void setQueryDialogOpener(std::function<void(const std::string& text)> opener);

// Shows the text on a text label (engine::Text, engine::Label or engine::TextAtlas) at full opacity, or
// the placeholder at opacity 127 for an empty or missing text.
void LabelSetString(const std::shared_ptr<engine::Node>& label, const std::optional<std::string>& text,
                    const std::string& placeholder);

// ---- Screen helpers that no screen of this client calls ----------------------------------------------

// A shine over a shape: a clipping node with the stencil (alpha threshold 0) at the centre of the
// stencil's size on the parent; the light inside moves to (stencil width, 0) in 2 s, jumps back to
// (-stencil width, 0) and waits `delay` seconds, for ever. Nothing without a light or a stencil.
std::shared_ptr<engine::Node> lightEffects(const std::shared_ptr<engine::Node>& parent,
                                           const std::shared_ptr<engine::Node>& light,
                                           const std::shared_ptr<engine::Node>& stencil, double delay = 0);
// The watching-mode notice (layout watchLayer) on the parent: "Text_1" tells the entry amount (amount
// over bili, with the currency), its timeline loops frames 0 to 95.
std::shared_ptr<engine::Node> createWacthLayer(const std::shared_ptr<engine::Node>& parent, double amount);
// The waiting layout waitLayer, 20 points down.
std::shared_ptr<engine::Node> createWaitLayer();
// Starts the 59-second resend countdown on the view's button of that name: disabled and greyed, it
// shows "（n）重新获取" counting down each second, then "发送验证码" and is enabled again.
void sendVerificationCode(const std::shared_ptr<engine::Node>& view, const std::string& buttonName);
// Gives a list item a new height and restacks the list.
void updateItemStatus(const std::shared_ptr<engine::Node>& list, const std::shared_ptr<engine::Node>& item,
                      float newHeight, bool flag = false);
// 1: portrait (design size 750 x 1334), 2: landscape (1334 x 750), the window's frame turned with it.
// The orientation in force already changes nothing.
void setOrientation(int orientation);

// Keeps a text field being edited above the on-screen keyboard, which is taken to cover the lower half
// of the visible screen: the running scene moves up in `seconds` by as much as the field's bottom edge
// lies below that line (not at all when it lies above), and a full-screen transparent button
// ("common/toumi.png", named kInputCoverName) covers the scene; a touch on it moves the scene back and
// removes itself. Gives the distance moved. The desktop edit box takes its text at once, so there is
// no open input left to end.
inline constexpr const char* kInputCoverName = "__input_cover__";
double moveInputScene(const std::shared_ptr<engine::Node>& field, double seconds = 0.1);
// How far the running scene is moved up for an edited field now (0 when it is not).
double moveInputSceneDistance();
// The window height: on Android the host's answer to getAndroidWindowsHeight of the class "Bridge",
// otherwise (and when that call fails) the window's height in pixels.
int getWinHeight();
// Clears the stored user name ("username" in the key-value store). The switch to another scene waits
// for a token request ("gettoken") that this client does not have, so the scene stays.
void loginOutGame();

// ---- Calls of the platform's HTTP interface --------------------------------------------------------
//
// Each call returns at once; its callback runs later, on the main thread, at most once (the read
// receipts and the payment-failure report have none). A call that gets no usable reply (the request
// failed or timed out, the status is outside 200..206, the text is not a JSON object, or a member the
// route tests is missing) calls back with its failure form, except the four referral calls below that
// give no answer in some cases (the waits their screen shows end by themselves). Signed calls
// carry `time` (the device clock in whole seconds) and the request signature of GlobalUserItem for it;
// made before a logon (no user id, so no signature) they send nothing and fail. Every value a player
// types is URL-encoded; numbers are written through base::numberToText. Nothing of a request is logged
// but its path.

// (ok, value): the value the route hands on (the whole reply, its data, a record) or null.
using ReplyCallback = std::function<void(bool ok, const nlohmann::json& value)>;
// (ok, message): the server's message or the route's own failure text; nothing when there is none.
using MessageCallback = std::function<void(bool ok, const std::optional<std::string>& message)>;
// (ok, score): the carried score; 0 with a failure.
using ScoreCallback = std::function<void(bool ok, double score)>;
// (ok, channels, limits, config): the pay channels in order, a map from each channel id (as text) to the
// list of its {Limit, Gift}, and the reply's Config as it came (null when absent). Nulls with a failure.
using PayListCallback = std::function<void(bool ok, const nlohmann::json& channels,
                                           const nlohmann::json& limits, const nlohmann::json& config)>;
// The decoded reply, or nullptr.
using RawReplyCallback = std::function<void(const nlohmann::json* reply)>;

// The game id that stands for "all games" in the referral searches.
inline constexpr long long kAllGames = 888888888;

// Referral centre. (true, reply) for any JSON reply, else (false):
void getAgentChildList(long long page, ReplyCallback cb);
void getAgentMyChildRevenue(long long page, ReplyCallback cb);
void getAgentTwoChildRevenue(long long page, ReplyCallback cb);
// The later pages of the second-level (type 2) and the direct (type 1) revenue lists, answered as their
// first pages: the second-level list for type 2, the direct one for any other type.
void getMyProfitXiaji(int type, long long page, ReplyCallback cb);
void getMyProfitZhishu(int type, long long page, ReplyCallback cb);
void getFanYongRecord(long long ignored, ReplyCallback cb);
// The game id kAllGames asks for everything (an empty GameID); the text forms send what the player
// typed, URL-encoded.
void getZhiShu(long long gameId, ReplyCallback cb);
void getZhiShu(const std::string& gameId, ReplyCallback cb);
void getYeJi(long long gameId, ReplyCallback cb);
void getYeJi(const std::string& gameId, ReplyCallback cb);
void getYeJiRescore(const std::string& dateId, ReplyCallback cb);
// The overview and details calls: (true, data) when a JSON reply's data has `valid` true; no call back
// when its data is not valid; (false) for no reply or a reply without a data object.
void getTuiguangDetail(ReplyCallback cb);
void getSelfTuiguang(ReplyCallback cb);
// (true, data) only when data's `valid` is true; no call back in every other case.
void getFanYongTable(long long ignored, ReplyCallback cb);
// (true, data) when data's `valid` is true; (false, the reply's msg as a JSON text, or null) when a
// reply's data is not valid; no call back for no reply or a reply without a data object.
void toGetPeofit(ReplyCallback cb);
// (true) when data's `valid` is true; else (false, the reply's msg).
void bindAgents(const std::string& referrerId, MessageCallback cb);

// Account, wallet and mail.
// (true, data's Score as a number, 0 when it is none) when data's `valid` is the boolean true.
void queryUserScoreInfo(ScoreCallback cb);
// (true, {noticelist: [{title, pop, scroll, content, date}], emaillist: [{idx, title, sender, content,
// createtime, status}]}) when data's `valid` is the boolean true; else (false).
void getNotice(ReplyCallback cb);
// Read receipt and deletion of the read mails; the reply is not read.
void checkMobileEmail(const std::string& mailId);
void deleteMobileEmail();
// (true, msg) when data's `valid` is true; (false, msg) for another reply; (false) without one.
void bindMobile(const std::string& mobile, const std::string& code, const std::string& password,
                const std::string& machineId, int deviceType, MessageCallback cb);
// (true, reply) for any JSON reply, else (false):
void bindingFaceBook(const std::string& userUin, ReplyCallback cb);
void getCustomid(ReplyCallback cb);
void getShareText(ReplyCallback cb);
void activityconfig(ReplyCallback cb);
void getRoomInfo(ReplyCallback cb);
// The caller's complete parameter text (routes "bindzfb", "bindbank"): (true, reply) when data's `valid`
// is true, else (false, reply or null).
void bindWithdrawInfo(const std::string& parameters, ReplyCallback cb);
// The signature pair of a call whose parameter text the caller builds: "time=" the device clock in
// whole seconds, "&", the key ("signature" or "signa"), "=" and the request signature for that time;
// nothing before a logon.
std::optional<std::string> signedTimeParameters(const std::string& signatureKey = "signature");
// (true) when the reply's `ref` is "SUCCESS"; (false, its `message`) for another `ref`; (false, "Failed to
// send. Please check the network") without one. Type 2 registering, 1 forgotten password, 0 binding.
void sendGetCode(const std::string& mobile, int type, MessageCallback cb);
// (true) when `ref` is "SUCCESS"; else (false, "Modify your password failure").
void forgetPWD(const std::string& mobile, const std::string& code, const std::string& newPassword,
               MessageCallback cb);

// Pay, check-in and pay list.
// (true, reply) when `code` is the number 0; (false, reply) for another `code`; (false, {code: -1, msg:
// the language text "shop_tips_1"}) without a reply or a `code`.
void getPayInfo(long long userId, double amount, const std::string& payType, ReplyCallback cb);
// The decoded reply, or nothing.
void rechargeinfo(const std::string& name, const std::string& phone, const std::string& email,
                  RawReplyCallback cb);
// The host's report of a failed payment (a JSON object), sent as its pairs (dataParse); no reply read.
void paymentfailcallback(const nlohmann::json& record);
// (true, reply) for any JSON reply, else (false):
void getCheckinInfo(ReplyCallback cb);
void sendCheckin(ReplyCallback cb);
// The pay channels and their limits; a reply without the lists Table and Table1 is a failure.
void getChongzhiChenl(PayListCallback cb);

// Routes that no screen of this client calls.
// (true, [{qq, name, wechat}]) when `code` is 0 and data's `valid` is true with a `list`; else (false).
void getAgentChongzhi(ReplyCallback cb);
// (true) when data's `valid` is true; else (false, "提交失败,请检查").
void publishFeedback(const std::string& content, MessageCallback cb);
// The caller's parameter text: (true, data's OrderID) when data's `valid` is true; else (false).
void CreatPayOrderID(const std::string& parameters, ReplyCallback cb);
// The caller's parameter text: (true) when data's `valid` is true; else (false).
void applyCash(const std::string& parameters, ReplyCallback cb);
// (true, entries) for a JSON reply, the entries (data's `list`) only when `code` is 0 and data's `valid`
// is true, else null; (false) without a reply. Each entry: ApplyDate (the digits of "/Date(n)/"),
// OrderID, SellMoney, Status (as its text), RejectReason, AccountType.
void queryUserCashList(ReplyCallback cb);
// (true, reply) for any JSON reply, else (false):
void getBankInfor(ReplyCallback cb);
void QuDingZF(double amount, const std::string& realName, ReplyCallback cb);
void chongzhiRecord(ReplyCallback cb);

// The outside short-link service of the settings (shortLinkUrl, with its account and pass); no control
// reaches it. Without a service configured, or without a reply, both call back (false).
// The short form of the configured target address for the player's game id: (true, the reply's msg,
// "" when it has none).
void getSpreadUrl(MessageCallback cb);
// The short form of the referral landing page with "?g=" and the player's game id, asked under the
// player's nickname and the service pass (the player's own password never leaves the client): (true,
// msg) when the reply's code is the text "200"; any other reply toasts its msg for 3 s and gives (false,
// "推广链接获取异常"). False, with no request, for an empty callback.
bool reqPopularize(MessageCallback cb);

} // namespace client::Utils
