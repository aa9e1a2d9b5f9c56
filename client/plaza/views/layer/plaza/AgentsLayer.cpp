// The referral centre's shell and overview page: tabs, the referral link and its QR code, the referrer
// binding, the commission claim, the contacts popup and the rules page. The lists are in
// AgentsLayerRecords.cpp.

#include "client/plaza/views/layer/plaza/AgentsLayer.h"

#include "base/NumberText.h"
#include "base/app/MyApp.h"
#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "base/logger.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunLayout.h"
#include "client/external/ExternalFunScore.h"
#include "client/external/Utils.h"
#include "client/external/platform/MultiPlatform.h"
#include "client/plaza/models/GlobalUserItem.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/models/yl.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/Button.h"
#include "engine/CSLoader.h"
#include "engine/Director.h"
#include "engine/EditBox.h"
#include "engine/ImageView.h"
#include "engine/UrlOpener.h"
#include "engine/Widget.h"
#include "native/QrNode.h"

#include <algorithm>
#include <vector>

namespace client {

using plaza::enable;
using plaza::setText;
using plaza::show;

namespace {

constexpr const char* kQqChat = "mqqwpa://im/chat?chat_type=wpa&uin=4172693058";
constexpr const char* kQqApp = "mqq://";
constexpr const char* kWeChatApp = "weixin://";
constexpr float kContactX = 679;
constexpr int kQrSize = 200;
constexpr int kQrLevel = 5;
constexpr int kQrBorder = 1;

void toast(const std::string& text) {
    showToast(nullptr, text);
}

// A reply value as the page shows it: a text as it is, a number in its shortest form, nothing as "".
std::string shown(const nlohmann::json& value) {
    // Texts and numbers are covered by textOf. The fallback is evaluated even when textOf
    // succeeds, so get<bool> must stay behind the is_boolean test: on another type it would throw.
    return client::json::textOf(value).value_or(value.is_boolean() ? (value.get<bool>() ? "true" : "false")
                                                                   : "");
}

// A missing key gives an empty text. So does data that is not an object, since find then returns
// end().
std::string member(const nlohmann::json& data, const char* key) {
    const auto it = data.find(key);
    return it == data.end() ? std::string() : shown(*it);
}

// A figure of the overview: 0 when the reply lacks it.
std::string figure(const nlohmann::json& data, const char* key) {
    const auto it = data.find(key);
    // An explicit null counts as missing too. Without that test it would go through shown and
    // leave the figure blank instead of 0.
    return it == data.end() || it->is_null() ? std::string("0") : shown(*it);
}

} // namespace

AgentsLayer::Ptr AgentsLayer::create(const std::shared_ptr<HallScene>& scene) {
    auto layer = std::make_shared<AgentsLayer>();
    layer->_scene = scene;
    // build wires buttons through weakSelf, which needs a shared_ptr already owning the layer, so
    // it cannot move into the constructor. If it fails, the half-built layer is released here and
    // the caller gets null.
    if (!layer->build()) {
        return nullptr;
    }
    return layer;
}

std::weak_ptr<AgentsLayer> AgentsLayer::weakSelf() {
    return std::static_pointer_cast<AgentsLayer>(shared_from_this());
}

bool AgentsLayer::build() {
    // 1.
    setColor({0, 0, 0});
    setOpacity(180);
    currentPage = 1;
    // 2.
    m_csbNode = engine::CSLoader::createNode(kLayoutFile);
    if (!m_csbNode) {
        return false;
    }
    addChild(m_csbNode);
    const float visibleHeight = engine::Director::getInstance().getVisibleSize().height;
    // Centres the 750 high layout vertically: a visible height of 834 moves it up by 42, and one
    // of 750 leaves it at 0.
    m_csbNode->setPositionY((visibleHeight - 750) / 2);
    img_exchangebg = plaza::child(m_csbNode, {"img_exchangebg"});
    if (!img_exchangebg) {
        base::print{"referral centre: the layout has no img_exchangebg"};
        return false;
    }
    const auto& panel = img_exchangebg;
    // 3.
    btn_close = plaza::child(panel, {"btn_close"});
    const auto tabs = plaza::child(panel, {"btn_listview"});
    yuerubtn = plaza::child(tabs, {"yuerubtn"});
    mytuig = plaza::child(tabs, {"mytuig"});
    btn_guize = plaza::child(tabs, {"btn_guize"});
    btn_yejiserch = plaza::child(tabs, {"btn_yejiserch"});
    // These buttons live as long as the layout and are wired once here. The overview's own buttons
    // are wired in handleAgentInfo instead, when that page is shown.
    for (const auto& button : {btn_close, yuerubtn, mytuig, btn_guize, btn_yejiserch}) {
        wirePress(button);
    }
    // 4.
    layer_yueru = plaza::child(panel, {"layer_yueru"});
    layer_zhishiserch = plaza::child(panel, {"layer_zhishiserch"});
    layer_guize = plaza::child(panel, {"layer_guize"});
    layer_yejiserch = plaza::child(panel, {"layer_yejiserch"});
    layer_yejisource = plaza::child(panel, {"layer_yejisource"});
    layer_record = plaza::child(panel, {"layer_record"});
    layer_tuig = plaza::child(panel, {"layer_tuig"});
    introductionLayer = plaza::child(panel, {"introductionLayer"});
    // layer_record is not in this list, but showLayer(1) below hides it through hidePages.
    // introductionLayer has to be here, because hidePages does not cover it.
    for (const auto& page : {layer_yueru, layer_zhishiserch, layer_guize, layer_yejiserch, layer_tuig,
                             layer_yejisource, introductionLayer}) {
        show(page, false);
    }
    // The tabs stay disabled only until showLayer(1) below, which enables all but the first.
    for (const auto& tab : {yuerubtn, mytuig, btn_guize, btn_yejiserch}) {
        enable(tab, false);
    }
    source_ok = plaza::child(layer_yejisource, {"Button_ok"});
    introduction_close = plaza::child(introductionLayer, {"closebtn"});
    introductionbtn = plaza::child(layer_yueru, {"introductionbtn"});
    for (const auto& button : {source_ok, introduction_close, introductionbtn}) {
        wirePress(button);
    }
    show(introductionbtn, false);
    // 5.
    handlezhishuserchInfo();
    handleyejiserchInfo();
    // 6.
    showLayer(1);
    // 7.
    for (const auto& page :
         {layer_yueru, layer_zhishiserch, layer_guize, layer_yejiserch, layer_tuig, layer_record}) {
        ExternalFun::FixScaleUI(page);
    }
    return true;
}

// The listener hands over the widget itself, since onButtonClicked recognises most buttons by
// identity and not by tag. It holds the layer weakly, so a button inside the layer does not keep
// it alive.
void AgentsLayer::wirePress(const std::shared_ptr<engine::Node>& button) {
    plaza::onPress(button, [weak = weakSelf()](engine::Widget* sender) {
        if (auto self = weak.lock()) {
            self->onButtonClicked(sender->getTag(), sender);
        }
    });
}

// Same dispatch as wirePress, but on release and with a choice of click sound. Both end in
// onButtonClicked, so a button's action does not depend on which of the two wired it.
void AgentsLayer::wireRelease(const std::shared_ptr<engine::Node>& button, bool clickSound) {
    plaza::onRelease(
        button,
        [weak = weakSelf()](engine::Widget* sender) {
            if (auto self = weak.lock()) {
                self->onButtonClicked(sender->getTag(), sender);
            }
        },
        clickSound ? plaza::Click::Sound : plaza::Click::Silent);
}

const nlohmann::json& AgentsLayer::getserverConfig() const {
    // Static because the function returns a reference, which must outlive the call when there is
    // no app. Callers then search an empty object and find no keys.
    static const nlohmann::json empty = nlohmann::json::object();
    auto hall = _scene.lock();
    // With the hall gone the configuration still comes from the current app.
    auto app = hall ? hall->myApp() : base::currentApp();
    return app ? app->serverConfig() : empty;
}

void AgentsLayer::showPopWait() {
    if (auto hall = _scene.lock()) {
        hall->showPopWait();
    }
}

void AgentsLayer::dismissPopWait() {
    if (auto hall = _scene.lock()) {
        hall->dismissPopWait();
    }
}

// The contacts popup is left out: it lies over the pages and is closed by its own button, not by a
// change of tab.
void AgentsLayer::hidePages() {
    for (const auto& page : {layer_yueru, layer_zhishiserch, layer_guize, layer_yejiserch, layer_tuig,
                             layer_record, layer_yejisource}) {
        show(page, false);
    }
}

// Switches to page 1 to 4 in tab order: overview, direct members, rules, performance. Any other
// number opens the overview, so 7 acts as 1. Pages 1, 2 and 4 ask for their data afresh each time
// they are shown.
void AgentsLayer::showLayer(int n) {
    if (n < 1 || n > 4) {
        n = 1;
    }
    // The rules page has nothing to reload, so showing it again while it is current is skipped.
    if (n == 3 && currentPage == 3) {
        return;
    }
    hidePages();
    const std::shared_ptr<engine::Node> tabs[] = {yuerubtn, mytuig, btn_guize, btn_yejiserch};
    for (int i = 0; i < 4; ++i) {
        // The current page's tab is disabled and the others enabled: for n = 2 only index 1,
        // mytuig, is switched off.
        enable(tabs[i], i + 1 != n);
    }
    switch (n) {
    case 1:
        show(layer_yueru, true);
        currentPage = 1;
        getAgentInfo();
        getSelfTuiguang();
        break;
    case 2:
        show(layer_zhishiserch, true);
        // The three names are child nodes of layer_record, the overlay hidePages has just hidden.
        // Hiding them as well keeps an earlier list from showing when the overlay is opened again.
        for (const char* name : {MYZHISHU, MYLEVEL, MYXIAJI}) {
            show(plaza::child(layer_record, {name}), false);
        }
        if (zhishu_box) {
            zhishu_box->setText("");
        }
        currentPage = 2;
        viewname = ZHISHUSERCH;
        // nullopt asks for the list without a search text. The search button passes the box's text
        // instead, even when it is empty, so searchList can tell the two cases apart.
        searchList(ZHISHUSERCH, std::nullopt);
        break;
    case 3:
        show(layer_guize, true);
        currentPage = 3;
        handleGuize();
        break;
    default:
        show(layer_yejiserch, true);
        if (yeji_box) {
            yeji_box->setText("");
        }
        currentPage = 4;
        // Set before searchList runs, in the same order as on page 2, so viewname already names
        // this list when the search starts.
        viewname = YEJISERCH;
        searchList(YEJISERCH, std::nullopt);
        break;
    }
}

// ---- The overview page ------------------------------------------------------------------------------

void AgentsLayer::getAgentInfo() {
    handleAgentInfo();
}

// Runs each time the overview is shown, not just once. Looking nodes up and wiring them can be
// repeated, but the QR node and the edit box are added as children and so are guarded to be made
// only once.
void AgentsLayer::handleAgentInfo() {
    // 1.
    const auto& page = layer_yueru;
    // Unlike the nodes below, this one belongs to the record overlay and not to the overview page.
    btnclose_deltail = plaza::child(layer_record, {"btnclose_deltail"});
    qqbtn = plaza::child(page, {"qqbtn"});
    wxbtn = plaza::child(page, {"wxbtn"});
    bindbtn = plaza::child(page, {"bindbtn"});
    saveercodebtn = plaza::child(page, {"saveercodebtn"});
    copyhttpbtn = plaza::child(page, {"copyhttpbtn"});
    link_text = plaza::child(page, {"link_text"});
    copybtn = plaza::child(page, {"copybtn"});
    getyongjinbtn = plaza::child(page, {"getyongjinbtn"});
    getrecordbtn = plaza::child(page, {"getrecordbtn"});
    fanyongtalebtn = plaza::child(page, {"fanyongtalebtn"});
    text_tuijian = plaza::child(page, {"text_tuijian"});
    input_bg = plaza::child(page, {"input_bg"});
    // 2, 3.
    qcode_url = base::appdf().SPREAD_URL;
    // Keeps the whole link for the copy, QQ and WeChat buttons. The label gets a text shortened
    // for display, so it must not serve as the source for copying.
    extension_url = qcode_url;
    setText(link_text, base::stringByEllipsis(qcode_url, 10, 20, 470, "\n"));
    // 4.
    if (!qrMade_) {
        loadqcode(qcode_url, plaza::child(page, {"ercodenode"}));
    }
    // 5.
    for (const auto& button : {btnclose_deltail, qqbtn, wxbtn, bindbtn, saveercodebtn, copyhttpbtn, link_text,
                               copybtn, getyongjinbtn, getrecordbtn, fanyongtalebtn}) {
        wireRelease(button);
    }
    show(copybtn, false);
    // 6. The binding row: hidden for every logged-on user, whose referrer id is a number.
    const auto& user = GlobalUserItem();
    show(text_tuijian, false);
    // Hidden before the early returns below, so a guest and a user who already has a referrer both
    // leave this function with the row hidden.
    setbindVisible(false);
    if (user.bVistor) {
        return;
    }
    if (user.dwSpreaderID > 0) {
        setText(text_tuijian, "您已绑定了推荐码，推荐人ID:" +
                                  base::numberToText(static_cast<long long>(user.dwSpreaderID)));
        return;
    }
    // 7.
    if (!tf_tuijian && input_bg) {
        tf_tuijian = engine::EditBox::create({300, 40});
        tf_tuijian->setAnchorPoint({0, 0});
        tf_tuijian->setPosition(10, 20);
        tf_tuijian->setFontSize(28);
        tf_tuijian->setPlaceholderFontSize(28);
        tf_tuijian->setInputMode(engine::EditBox::InputMode::Numeric);
        tf_tuijian->setMaxLength(15);
        tf_tuijian->setPlaceHolder("请输入推荐人ID:");
        input_bg->addChild(tf_tuijian);
    }
    // Forgets an id from an earlier visit. bindReferrer refuses until the box reports a change or
    // a return and so fills this again.
    tuijianrenID.reset();
    if (tf_tuijian) {
        // The box is a member of the layer, so its handler holds the layer weakly to avoid a
        // cycle.
        tf_tuijian->setEventHandler([weak = weakSelf()](engine::EditBox::EventType type,
                                                        engine::EditBox* box) {
            auto self = weak.lock();
            if (self &&
                (type == engine::EditBox::EventType::Changed || type == engine::EditBox::EventType::Return)) {
                self->tuijianrenID = box->getText();
            }
        });
    }
}

void AgentsLayer::setbindVisible(bool visible) {
    show(input_bg, visible);
    show(bindbtn, visible);
}

// qrNode is kept even if the layout has no place for it, so saveQrCode can still write the
// picture. qrMade_ is set in that case too, and later visits do not try again.
void AgentsLayer::loadqcode(const std::string& text, const std::shared_ptr<engine::Node>& parent) {
    qrNode = native::QrNode::create(text, kQrSize, kQrLevel, kQrBorder);
    if (parent) {
        parent->addChild(qrNode);
    }
    qrMade_ = true;
}

void AgentsLayer::getSelfTuiguang() {
    // Held apart from the layer so that the reply can still end the hall's wait after the page has
    // been destroyed.
    std::weak_ptr<HallScene> hall = _scene;
    Utils::getSelfTuiguang([weak = weakSelf(), hall](bool ok, const nlohmann::json& data) {
        if (auto self = weak.lock()) {
            self->handleSelfTuiGuang(ok, data);
            return;
        }
        // The page is gone: its wait still ends.
        if (auto h = hall.lock()) {
            h->dismissPopWait();
        }
        if (!ok) {
            toast("数据获取失败");
        }
    });
    // Raised after the request is sent, which relies on the reply arriving later than this call: a
    // reply delivered inside it would dismiss the wait before it was shown.
    showPopWait();
}

void AgentsLayer::handleSelfTuiGuang(bool ok, const nlohmann::json& data) {
    // Comes before the checks so that none of the early returns below leaves the wait standing.
    dismissPopWait();
    if (!ok) {
        toast("数据获取失败");
        return;
    }
    // The layer can outlive its closing while something still holds it. A closed page is not
    // written to, and a reply that is not an object has no fields to show.
    if (closed() || !data.is_object()) {
        return;
    }
    const auto& page = layer_yueru;
    setText(plaza::child(page, {"myid"}), member(data, "GameID"));
    setText(plaza::child(page, {"TJID"}), member(data, "SpreaderGameID"));
    // Pairs of label and reply key. The two spellings differ in places, as in Text_TeamSteamScore
    // and TeamStreamScore: the first must match the layout and the second the reply, so one cannot
    // be derived from the other.
    const std::pair<const char*, const char*> figures[] = {
        {"Text_TeamCount", "TeamCount"},
        {"Text_TeamSteamScore", "TeamStreamScore"},
        {"Text_DirectCount", "DirectCount"},
        {"Text_SelfSteamScore", "SelfStreamScore"},
        {"Text_DirectAgentCount", "DirectAgentCount"},
        {"Text_InComePlan", "InComePlan"},
        {"Text_HistoryInComeCount", "HistoryInComeCount"},
        {"Text_PresentInComeCount", "PresentInComeCount"},
    };
    for (const auto& [label, key] : figures) {
        setText(plaza::child(page, {label}), figure(data, key));
    }
    const std::pair<const char*, const char*> bracketed[] = {
        {"Text_TeamCountNew", "TeamCountNew"},
        {"Text_DirectCountNew", "DirectCountNew"},
        {"Text_DirectAgentCountNew", "DirectAgentCountNew"},
    };
    for (const auto& [label, key] : bracketed) {
        // A value of 12 appears as (12), and a missing one as (0).
        setText(plaza::child(page, {label}), "(" + figure(data, key) + ")");
    }
}

// The platform's answer decides the message: success, its own error text, or nothing when it
// refuses without giving one.
void AgentsLayer::copyInfo(const std::string& text) {
    const auto reply = MultiPlatform::getInstance().copyToClipboard(text);
    if (reply.isTrue()) {
        toast("复制成功!");
    } else if (reply.error) {
        toast(*reply.error);
    }
}

void AgentsLayer::saveQrCode() {
    showPopWait();
    if (!qrNode) {
        return;
    }
    // The callback needs only the hall, so the picture still reaches the gallery if the page is
    // closed while the file is being written.
    std::weak_ptr<HallScene> hall = _scene;
    // Saving takes two steps: the node writes its image to a file, then the callback hands that
    // file's path to the system gallery.
    qrNode->saveToFile(kQrFile, [hall](const std::string& path) {
        // A refusal says nothing: the wait ends by itself.
        if (MultiPlatform::getInstance().saveImgToSystemGallery(path, kGalleryName).isTrue()) {
            toast("保存二维码到相册成功");
            if (auto h = hall.lock()) {
                h->dismissPopWait();
            }
        }
    });
}

void AgentsLayer::bindReferrer() {
    // No stored id and one made of blanks are refused alike, before a request is sent.
    if (!tuijianrenID || base::trim(*tuijianrenID).empty()) {
        toast("推荐人id不能为空");
        return;
    }
    // Copied because the box can change while the request is under way: the reply must report and
    // store the id that was sent.
    const std::string id = *tuijianrenID;
    Utils::bindAgents(id, [weak = weakSelf(), id](bool ok, const std::optional<std::string>& message) {
        auto self = weak.lock();
        if (!self || self->closed()) {
            return;
        }
        if (!ok) {
            // Clears the label so that a refused binding leaves no referrer text behind. The
            // server's message is preferred, with a fixed text when it is missing or empty.
            setText(self->text_tuijian, "");
            toast(message && !message->empty() ? *message : std::string("绑定失败,请重试"));
            return;
        }
        setText(self->text_tuijian, "您已经绑定了推荐人玩家ID:" + id);
        show(self->text_tuijian, true);
        const auto number = client::json::numberOf(nlohmann::json(id));
        // An id that yields no positive number is stored as 0, which handleAgentInfo treats as not
        // bound. The test also keeps a negative number out of the unsigned cast.
        GlobalUserItem().dwSpreaderID = number && *number > 0 ? static_cast<uint32_t>(*number) : 0;
        self->setbindVisible(false);
        // Posted after the global user item has changed, so a listener that reads it finds the new
        // referrer.
        base::PostCustomEvent(YL::QV_USERINFO_NOTIFY, nlohmann::json{{"obj", YL::QV_MSG_USERWEALTH}},
                              self.get());
        toast("绑定成功");
    });
}

// Sends the claim and, without waiting for its reply, refreshes the overview. That refresh is also
// what puts up the wait, as the claim shows none itself. A successful claim refreshes once more,
// to fetch the figures as they stand after the payout.
void AgentsLayer::claimCommission() {
    std::weak_ptr<HallScene> hall = _scene;
    Utils::toGetPeofit([weak = weakSelf(), hall](bool ok, const nlohmann::json& value) {
        auto self = weak.lock();
        if (!self || self->closed()) {
            return;
        }
        if (!ok) {
            // On failure the value may be a message and not an object, so its type is tested
            // before it is read as text.
            const auto message = value.is_string() ? value.get<std::string>() : std::string();
            toast(message.empty() ? std::string("领取失败") : message);
            return;
        }
        setText(plaza::child(self->layer_tuig, {"total_profit"}), member(value, "Revenue"));
        // A reply without a Score adds 0 and leaves the local balance unchanged.
        const double score = client::json::number(value, "Score").value_or(0);
        GlobalUserItem().lUserScore += score;
        if (auto h = hall.lock()) {
            h->isgetYongjin = true;
            h->updateInfomation();
        }
        // The balance above grows by the raw score, while the arrival popup gets the result of
        // ChangeScore read back as a number. If that does not give a number, the raw score is
        // shown.
        Utils::showArrivalLayer(client::json::numberOf(ExternalFun::ChangeScore(score)).value_or(score));
        self->getSelfTuiguang();
    });
    getSelfTuiguang();
}

// ---- The contacts popup and the rules page --------------------------------------------------------

void AgentsLayer::initIntroductionLayer() {
    // 1.
    const auto& config = getserverConfig();
    std::vector<nlohmann::json> contacts;
    // WeChat ids must go in first: further down an entry's position alone decides its kind. With
    // two WeChat and two QQ ids, entries 0 and 1 are WeChat, entry 2 is QQ, and the fourth is
    // dropped by the limit of three.
    for (const char* key : {"connectWC", "connectQQ"}) {
        const auto it = config.find(key);
        if (it != config.end() && it->is_array()) {
            contacts.insert(contacts.end(), it->begin(), it->end());
        }
    }
    // The number of WeChat ids tells the two kinds apart.
    const auto weChat = config.find("connectWC");
    const size_t weChatCount = weChat != config.end() && weChat->is_array() ? weChat->size() : 0;
    // 2.
    show(introductionLayer, true);
    const auto templ = plaza::child(introductionLayer, {"wechatdemo"});
    // Returning here also keeps count at 1 or more, without which heights[count - 1] would read
    // outside the table.
    if (contacts.empty() || !templ) {
        show(templ, false);
        return;
    }
    show(templ, true);
    // 3.
    const size_t count = std::min<size_t>(contacts.size(), 3);
    // One row per number of entries, holding their y positions from top to bottom: two contacts
    // use {475, 365}.
    static const std::vector<float> heights[] = {{415}, {475, 365}, {525, 415, 306}};
    const auto& ys = heights[count - 1];
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<engine::Node> entry = templ;
        if (i > 0) {
            // The template itself serves as the first entry and its clones carry tags 2 and 3.
            // Opening the popup again finds them by tag, so clones do not pile up.
            const int tag = static_cast<int>(i) + 1;
            entry = introductionLayer->getChildByTag(tag);
            if (!entry) {
                entry = templ->clone();
                entry->setTag(tag);
                introductionLayer->addChild(entry);
            }
        }
        entry->setPosition(kContactX, ys[i]);
        entry->setVisible(true);
        // 4.
        const nlohmann::json contact = contacts[i];
        const bool qq = i >= weChatCount;
        setText(plaza::child(entry, {"wechat_txt"}),
                client::json::textOf(contact).value_or("获取微信号失败"));
        auto button = plaza::child(entry, {"copywx_btn"});
        // The contact is captured by value because the listener outlives the local vector it came
        // from.
        plaza::onPress(button, [contact, qq](engine::Widget*) {
            const auto reply = MultiPlatform::getInstance().copyToClipboard(contact);
            if (reply.isTrue()) {
                toast("复制成功!");
            } else {
                toast(reply.error ? *reply.error : std::string("复制失败"));
            }
            Utils::checkAPPInstalled(qq ? "qqpay" : "wxpay");
            engine::openURL(qq ? kQqApp : kWeChatApp);
        });
        // 5.
        if (qq) {
            // The template's pictures are kept for WeChat entries, so only QQ entries swap theirs.
            // The casts skip a node that is missing or of another type.
            if (auto image = std::dynamic_pointer_cast<engine::ImageView>(plaza::child(entry, {"Image_1"}))) {
                image->loadTexture("Shop/qqdl.png");
            }
            if (auto qqButton = std::dynamic_pointer_cast<engine::Button>(button)) {
                qqButton->loadTextureNormal("Shop/openqq.png");
                qqButton->loadTexturePressed("Shop/openqq.png");
            }
        }
    }
}

void AgentsLayer::handleGuize() {
    // Shares its child name with a button on the overview but is a different node. It needs a
    // member of its own because the dispatcher compares pointers.
    guize_fanyongtalebtn = plaza::child(layer_guize, {"fanyongtalebtn"});
    wireRelease(guize_fanyongtalebtn);
}

// ---- The dispatcher -------------------------------------------------------------------------------

void AgentsLayer::onButtonClicked(int tag, engine::Widget* button) {
    // A member not yet looked up is null and must not match: guize_fanyongtalebtn, for one, is not
    // looked up until the rules page is first shown.
    const auto is = [button](const std::shared_ptr<engine::Node>& node) {
        return button && node && node.get() == button;
    };
    if (is(btn_close)) {
        // Closing goes through the hall's back handling, and the layer does not remove itself
        // here.
        if (auto hall = _scene.lock()) {
            hall->onKeyBack();
        }
    } else if (is(yuerubtn)) {
        showLayer(1);
    } else if (is(mytuig)) {
        showLayer(2);
    } else if (is(btn_guize)) {
        showLayer(3);
    } else if (is(btn_yejiserch)) {
        showLayer(4);
    } else if (is(copyhttpbtn)) {
        copyInfo(extension_url);
    } else if (is(qqbtn)) {
        Utils::checkAPPInstalled("qqpay");
        engine::openURL(kQqChat);
        copyInfo(extension_url);
    } else if (is(wxbtn)) {
        Utils::checkAPPInstalled("wxpay");
        engine::openURL(kWeChatApp);
        copyInfo(extension_url);
    } else if (is(saveercodebtn)) {
        saveQrCode();
    } else if (is(copybtn)) {
        // Copies the id as displayed, so before the overview data has arrived this is whatever the
        // label holds.
        copyInfo(plaza::textOf(plaza::child(layer_yueru, {"myid"})));
    } else if (is(link_text)) {
        // The link is only shown.
    } else if (is(bindbtn)) {
        bindReferrer();
    } else if (is(getyongjinbtn)) {
        claimCommission();
    } else if (is(getrecordbtn)) {
        openRecordList(LINGQU);
    } else if (is(fanyongtalebtn) || is(guize_fanyongtalebtn)) {
        openRecordList(FANYONG);
    } else if (is(introductionbtn)) {
        initIntroductionLayer();
    } else if (is(introduction_close)) {
        show(introductionLayer, false);
    } else if (is(btnclose_deltail)) {
        closeRecordOverlay();
    } else if (is(source_ok)) {
        closeYejiSource();
    } else if (is(zhishu_ok)) {
        viewname = ZHISHUSERCH;
        searchList(ZHISHUSERCH, zhishu_box ? zhishu_box->getText() : std::string());
    } else if (is(zhishu_reset)) {
        // The box is emptied along with the search, so that what it shows agrees with the
        // unfiltered list.
        if (zhishu_box) {
            zhishu_box->setText("");
        }
        searchList(ZHISHUSERCH, std::nullopt);
    } else if (is(yeji_ok)) {
        viewname = YEJISERCH;
        searchList(YEJISERCH, yeji_box ? yeji_box->getText() : std::string());
    } else if (is(yeji_reset)) {
        if (yeji_box) {
            yeji_box->setText("");
        }
        searchList(YEJISERCH, std::nullopt);
    } else if (is(xiajibtn)) {
        openRecordList(MYXIAJI);
    } else if (is(zhishubtn)) {
        openRecordList(MYZHISHU);
    } else if (is(myzhishubtn)) {
        openRecordList(MYLEVEL);
    } else if (tag >= RESCORE) {
        openYejiSource(tag - RESCORE);
    }
}

} // namespace client
