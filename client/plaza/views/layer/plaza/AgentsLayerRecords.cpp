// The referral centre's lists: the record overlay (commission table, claim records, three member lists),
// the searches of the direct-member and performance pages, the sources of one performance day and the
// details page. Each list keeps its rows and table view under its own name; rows are recycled, and the
// paged member lists ask for their next page ten rows before the end of what is loaded.

#include "base/NumberText.h"
#include "client/app/views/layer/other/Toast.h"
#include "client/external/ExternalFunSound.h"
#include "client/external/Utils.h"
#include "client/plaza/models/JsonFields.h"
#include "client/plaza/views/HallScene.h"
#include "client/plaza/views/layer/plaza/AgentsLayer.h"
#include "client/plaza/views/layer/plaza/PlazaWidgets.h"
#include "engine/EditBox.h"
#include "engine/Widget.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace client {

using plaza::setText;
using plaza::show;

namespace {

// A failed request, of whatever list or of the details page, is reported with this text. The next
// two answer a zero total, and the last stands for an answer whose total is not zero but which
// leaves its list without rows.
constexpr const char* kNoData = "数据获取失败";
constexpr const char* kNoTable = "暂无返佣金额表！";
constexpr const char* kNoMembers = "您还未推广玩家，赶快推广一起来赚钱！";
constexpr const char* kNoRecords = "暂无记录";

// The overlay's lists, each in a holder of its own name.
const char* const kOverlayLists[] = {AgentsLayer::FANYONG, AgentsLayer::LINGQU, AgentsLayer::MYLEVEL,
                                     AgentsLayer::MYXIAJI, AgentsLayer::MYZHISHU};

// These three lists share one row template and go back to the details page on closing. Of all the
// lists, they are the ones tableCellRecyle considers for a further page.
bool isMemberList(const std::string& name) {
    return name == AgentsLayer::MYLEVEL || name == AgentsLayer::MYXIAJI || name == AgentsLayer::MYZHISHU;
}

// How a list draws its rows: the layout node cloned for each row, and the reply keys in the order
// of the row's labels. The first key fills txt_1, the second txt_2, so the order here must follow
// the layout.
struct ListLook {
    const char* rowTemplate;
    std::vector<const char*> columns;
};

// The table is built at the first call and stays for the whole run, so the returned pointer
// remains valid. An unknown name gives null, which templateOf and fillRow both check. Keys must
// match the reply letter for letter, upper and lower case included.
const ListLook* lookOf(const std::string& name) {
    static const std::map<std::string, ListLook> looks = {
        {AgentsLayer::FANYONG, {"ly_fanyongrecordItem", {"LevelName", "Limit", "Return"}}},
        {AgentsLayer::LINGQU, {"ly_lingqurecordItem", {"CollectDate", "IncomeMoney"}}},
        {AgentsLayer::MYLEVEL, {"ly_recordItem", {"date", "uid", "level_num", "profit"}}},
        {AgentsLayer::MYXIAJI, {"ly_recordItem", {"date", "tax", "rate", "profit"}}},
        {AgentsLayer::MYZHISHU, {"ly_recordItem", {"date", "tax", "rate", "profit"}}},
        {AgentsLayer::ZHISHUSERCH,
         {"ly_zhishurecordItem", {"GameID", "NickName", "TeamStreamScore", "RegisterCount", "DirectCount"}}},
        {AgentsLayer::YEJISERCH,
         {"ly_yejirecordItem",
          {"DateName", "DirectRegisterCount", "SelfStreamScore", "TeamRegisterCount", "TeamStreamScore",
           "InComeMoney"}}},
        {AgentsLayer::YEJISOURCE,
         {"ly_yejisourceItem",
          {"GameID", "TeamRegisterCount", "DirectRegisterCount", "TeamStreamScore", "IncomeMoney"}}},
    };
    const auto it = looks.find(name);
    return it == looks.end() ? nullptr : &it->second;
}

void toast(const std::string& text) {
    showToast(nullptr, text);
}

// A reply value as a row shows it.
std::string cellText(const nlohmann::json& row, const char* key) {
    // A missing key, or a value that textOf gives no text for, becomes an empty cell instead of an
    // error.
    const auto it = row.find(key);
    return it == row.end() ? std::string() : client::json::textOf(*it).value_or("");
}

// A missing total does not count as zero; such an answer goes on to have its rows read.
bool totalIsZero(const nlohmann::json& body) {
    const auto total = client::json::number(body, "total");
    return total && *total == 0;
}

// Returns a copy of the rows. A missing "list", or one that is no array, gives an empty array, so
// callers can append or count without further checks.
nlohmann::json rowsOf(const nlohmann::json& body) {
    const auto it = body.find("list");
    return it != body.end() && it->is_array() ? *it : nlohmann::json::array();
}

// Blanks go from the middle as well as from the ends: "12 34" becomes "1234". The character is
// taken as unsigned because isspace is undefined for negative values, which bytes of non-ASCII
// text can be.
std::string withoutBlanks(const std::string& text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](unsigned char c) { return !std::isspace(c); });
    return out;
}

// Hands an answer to the page while it lives; once it is gone the wait it showed still ends.
template <class Handler>
Utils::ReplyCallback toPage(std::weak_ptr<AgentsLayer> page, std::weak_ptr<HallScene> hall, bool endsWait,
                            Handler handler) {
    // Both pointers are weak, so a pending request keeps neither the page nor the hall alive. A
    // living page's handler ends the wait by itself. The flag therefore matters once the page is
    // gone, and must be false for requests that showed no wait, or the answer could end somebody
    // else's.
    return [page = std::move(page), hall = std::move(hall), endsWait, handler](bool ok,
                                                                               const nlohmann::json& v) {
        if (auto self = page.lock()) {
            ((*self).*handler)(ok, v);
        } else if (auto h = hall.lock(); h && endsWait) {
            h->dismissPopWait();
        }
    };
}

} // namespace

// Unlike list(), this creates no entry for a name not used yet, which lets the const readers call
// it. They take null as a list without rows.
const AgentsLayer::ListState* AgentsLayer::findList(const std::string& name) const {
    const auto it = lists_.find(name);
    return it == lists_.end() ? nullptr : &it->second;
}

// The two search lists and the sources each lie in a layer of their own. Every other name is
// looked up as a child of the record overlay, so a list's name must equal its holder's name in the
// layout.
std::shared_ptr<engine::Node> AgentsLayer::holderOf(const std::string& name) const {
    if (name == ZHISHUSERCH) {
        return layer_zhishiserch;
    }
    if (name == YEJISERCH) {
        return layer_yejiserch;
    }
    if (name == YEJISOURCE) {
        return layer_yejisource;
    }
    return plaza::child(layer_record, {name.c_str()});
}

std::shared_ptr<engine::Node> AgentsLayer::templateOf(const std::string& name) const {
    const auto* look = lookOf(name);
    return look ? plaza::child(m_csbNode, {look->rowTemplate}) : nullptr;
}

// ---- The record overlay ---------------------------------------------------------------------------

void AgentsLayer::openRecordList(const std::string& name) {
    // 1.
    viewname = name;
    show(layer_record, true);
    for (const char* other : kOverlayLists) {
        show(plaza::child(layer_record, {other}), name == other);
    }
    show(layer_tuig, false);
    // 2, 3.
    auto& state = list(name);
    // cur_page is set by the first answer that gets past the total check. From then on, reopening
    // the list shows the loaded rows without a new request; a list that had a failed or zero
    // answer is asked for again.
    if (state.cur_page) {
        return;
    }
    // The lists named here are the ones whose answers end the wait. The two profit lists load
    // without one, and pass false for it in requestFirstPage and in their answer handlers; the
    // three places have to agree.
    if (name == FANYONG || name == LINGQU || name == MYLEVEL) {
        showPopWait();
    }
    requestFirstPage(name);
    state.inloading = true;
}

// The profit lists use other calls for the first page than requestPage uses for the later ones.
// Both kinds of answer reach the same handler, so the rows end up in one list.
void AgentsLayer::requestFirstPage(const std::string& name) {
    const auto page = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    if (name == FANYONG) {
        Utils::getFanYongTable(1, toPage(page, hall, true, &AgentsLayer::getFanYongTable));
    } else if (name == LINGQU) {
        Utils::getFanYongRecord(1, toPage(page, hall, true, &AgentsLayer::LingquRecord));
    } else if (name == MYLEVEL) {
        Utils::getAgentChildList(1, toPage(page, hall, true, &AgentsLayer::getMyLevel));
    } else if (name == MYXIAJI) {
        Utils::getAgentTwoChildRevenue(1, toPage(page, hall, false, &AgentsLayer::getMyXiajiProfit));
    } else if (name == MYZHISHU) {
        Utils::getAgentMyChildRevenue(1, toPage(page, hall, false, &AgentsLayer::getMyZhiShuProfit));
    }
}

// Asks for a page after the first, on behalf of tableCellRecyle. The commission table and the
// claim records have no branch here because they are loaded with a single request.
void AgentsLayer::requestPage(const std::string& name, long long pageNumber) {
    const auto page = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    if (name == MYLEVEL) {
        Utils::getAgentChildList(pageNumber, toPage(page, hall, true, &AgentsLayer::getMyLevel));
    } else if (name == MYXIAJI) {
        Utils::getMyProfitXiaji(2, pageNumber, toPage(page, hall, false, &AgentsLayer::getMyXiajiProfit));
    } else if (name == MYZHISHU) {
        Utils::getMyProfitZhishu(1, pageNumber, toPage(page, hall, false, &AgentsLayer::getMyZhiShuProfit));
    }
}

void AgentsLayer::closeRecordOverlay() {
    show(layer_record, false);
    if (viewname == FANYONG) {
        // The commission table can be opened from the overview and from the rules page, so the
        // current tab decides which of them returns.
        show(currentPage == 3 ? layer_guize : layer_yueru, true);
    } else if (viewname == LINGQU) {
        show(plaza::child(layer_record, {LINGQU}), false);
    } else if (isMemberList(viewname)) {
        show(layer_tuig, true);
    }
}

void AgentsLayer::takeOverlayAnswer(const std::string& name, bool ok, const json* body,
                                    const OverlayAnswer& how) {
    // The wait ends before anything is checked, so that a failed answer or a closed page cannot
    // leave it standing.
    if (how.endsWait) {
        dismissPopWait();
    }
    if (!ok || !body) {
        toast(kNoData);
        return;
    }
    // A page taken out of the hall can still be held by someone, so a successful lock in toPage is
    // not enough. Nothing is drawn into such a page.
    if (closed()) {
        return;
    }
    auto& state = list(name);
    // With a zero total the loaded rows stay untouched and cur_page is not set, so a list that
    // never had rows asks again at its next opening.
    if (totalIsZero(*body)) {
        if (how.pagedList && state.cur_page) {
            // A later page came back empty: the loading flag stays, so no further page is asked for.
            const auto msg = client::json::text(*body, "msg");
            toast(msg && !msg->empty() ? *msg : std::string(kNoData));
        } else {
            toast(how.emptyText);
        }
        return;
    }
    const auto rows = rowsOf(*body);
    // Claim records replace what is loaded, while the other lists append, which is how later pages
    // join the earlier ones. The new rows sit in a separate array, as insert does not accept
    // iterators into the array it changes.
    if (how.replace) {
        state.records = rows;
    } else {
        state.records.insert(state.records.end(), rows.begin(), rows.end());
    }
    // This applies to the first answer. For later pages tableCellRecyle has already set the number
    // when it sent the request.
    if (!state.cur_page) {
        state.cur_page = 1;
    }
    state.inloading = false;
    // A paged list keeps its former page count when the answer has none in range. The others get
    // 1, and since their cur_page is 1 too, the test for a next page fails for them.
    state.count_page =
        how.pagedList ? client::json::integer(*body, "count_page", 0, 1LL << 40).value_or(state.count_page)
                      : 1;
    // The rows must be stored by now, because the table view reads them back from the list's state
    // while it reloads.
    handleRecords(name);
    if (state.records.empty()) {
        toast(kNoRecords);
    }
}

// The values in braces fill OverlayAnswer in its declared order: endsWait, replace, emptyText,
// pagedList. Adding or moving a field there means changing each of these calls.
void AgentsLayer::getFanYongTable(bool ok, const json& data) {
    takeOverlayAnswer(FANYONG, ok, &data, {true, false, kNoTable, false});
}

void AgentsLayer::LingquRecord(bool ok, const json& reply) {
    takeOverlayAnswer(LINGQU, ok, &reply, {true, true, kNoTable, false});
}

void AgentsLayer::getMyLevel(bool ok, const json& reply) {
    takeOverlayAnswer(MYLEVEL, ok, &reply, {true, false, kNoMembers, false});
}

// No wait was shown for this list, so none is ended. pagedList makes the answer's count_page
// count, which allows further pages.
void AgentsLayer::getMyXiajiProfit(bool ok, const json& reply) {
    takeOverlayAnswer(MYXIAJI, ok, &reply, {false, false, kNoMembers, true});
}

void AgentsLayer::getMyZhiShuProfit(bool ok, const json& reply) {
    takeOverlayAnswer(MYZHISHU, ok, &reply, {false, false, kNoMembers, true});
}

// ---- Searches and sources -------------------------------------------------------------------------

void AgentsLayer::handlezhishuserchInfo() {
    plaza::EditSpec options;
    options.maxLength = 8;
    options.mode = engine::EditBox::InputMode::Numeric;
    options.placeholder = "请输入直属玩家ID";
    zhishu_box = plaza::replaceTextField(plaza::child(layer_zhishiserch, {"TextField_ID"}), options);
    zhishu_ok = plaza::child(layer_zhishiserch, {"Button_ok"});
    zhishu_reset = plaza::child(layer_zhishiserch, {"Button_reset"});
    wireRelease(zhishu_ok);
    wireRelease(zhishu_reset);
}

void AgentsLayer::handleyejiserchInfo() {
    plaza::EditSpec options;
    options.maxLength = 8;
    options.mode = engine::EditBox::InputMode::Numeric;
    options.placeholder = "请输入ID可查询直属代理信息";
    options.fontSize = 24;
    yeji_box = plaza::replaceTextField(plaza::child(layer_yejiserch, {"TextField_ID"}), options);
    yeji_ok = plaza::child(layer_yejiserch, {"Button_ok"});
    yeji_reset = plaza::child(layer_yejiserch, {"Button_reset"});
    wireRelease(yeji_ok);
    wireRelease(yeji_reset);
}

// No text and a text of blanks both end as an empty id and ask for everything through kAllIds.
// Otherwise the id goes out as the text typed, less its blanks.
void AgentsLayer::searchList(const std::string& name, const std::optional<std::string>& typedId) {
    const std::string id = typedId ? withoutBlanks(*typedId) : std::string();
    const auto page = weakSelf();
    const std::weak_ptr<HallScene> hall = _scene;
    if (name == ZHISHUSERCH) {
        auto reply = toPage(page, hall, true, &AgentsLayer::getzhishuSerch);
        // Just one side of the conditional runs, so the callback is moved once although the line
        // names it twice.
        id.empty() ? Utils::getZhiShu(kAllIds, std::move(reply)) : Utils::getZhiShu(id, std::move(reply));
    } else if (name == YEJISERCH) {
        auto reply = toPage(page, hall, true, &AgentsLayer::getYejiSerch);
        id.empty() ? Utils::getYeJi(kAllIds, std::move(reply)) : Utils::getYeJi(id, std::move(reply));
    }
}

void AgentsLayer::openYejiSource(long idx) {
    const auto* state = findList(YEJISERCH);
    // The index comes from a row on screen or from a button's tag, and a newer search can have
    // replaced the rows meanwhile, so it is checked against the present ones.
    if (!state || idx < 0 || idx >= static_cast<long>(state->records.size())) {
        return;
    }
    const auto& row = state->records[static_cast<size_t>(idx)];
    show(layer_yejisource, true);
    viewname = YEJISOURCE;
    // DateID identifies the day to the server and is not among the columns shown, so it has to
    // stay in the stored rows.
    Utils::getYeJiRescore(cellText(row, "DateID"),
                          toPage(weakSelf(), _scene, true, &AgentsLayer::getYejiSource));
}

void AgentsLayer::closeYejiSource() {
    show(layer_yejisource, false);
    viewname = YEJISERCH;
}

void AgentsLayer::takeSearchAnswer(const std::string& name, bool ok, const json& reply) {
    // No wait is shown for a search; its answer ends one all the same.
    dismissPopWait();
    if (!ok) {
        toast(kNoData);
        return;
    }
    if (closed()) {
        return;
    }
    if (totalIsZero(reply)) {
        toast(kNoTable);
        return;
    }
    auto& state = list(name);
    // A search answer replaces the rows instead of adding to them, and leaves cur_page unset.
    // Without it tableCellRecyle asks for no further page of these lists.
    state.records = rowsOf(reply);
    handleRecords(name);
    if (state.records.empty()) {
        toast(kNoRecords);
    }
}

void AgentsLayer::getzhishuSerch(bool ok, const json& reply) {
    takeSearchAnswer(ZHISHUSERCH, ok, reply);
}

void AgentsLayer::getYejiSerch(bool ok, const json& reply) {
    takeSearchAnswer(YEJISERCH, ok, reply);
}

void AgentsLayer::getYejiSource(bool ok, const json& reply) {
    takeSearchAnswer(YEJISOURCE, ok, reply);
}

// ---- The table views -----------------------------------------------------------------------------

void AgentsLayer::handleRecords(const std::string& name) {
    const auto holder = holderOf(name);
    if (!holder) {
        return;
    }
    auto& state = list(name);
    // The table view is built for the first answer only. Later answers reload it.
    if (state.recordTabView) {
        state.recordTabView->reloadData();
        return;
    }
    // The holder lets touches through to its list.
    if (auto widget = std::dynamic_pointer_cast<engine::Widget>(holder)) {
        widget->setTouchEnabled(false);
    }
    // The page owns the table view and the table view owns these callbacks. A strong pointer in
    // them would close a circle and the page would never be freed. Once the page is gone they
    // report no rows, an empty size and an empty cell.
    const auto weak = weakSelf();
    engine::TableView::DataSource source;
    source.cellSize = [weak](engine::TableView* table, long idx) {
        auto self = weak.lock();
        return self ? self->cellSizeForTable(table, idx) : engine::Size{};
    };
    source.cellAtIndex = [weak](engine::TableView* table, long idx) {
        auto self = weak.lock();
        return self ? self->tableCellAtIndex(table, idx) : engine::TableViewCell::create();
    };
    source.numberOfCells = [weak](engine::TableView* table) {
        auto self = weak.lock();
        return self ? self->numberOfCellsInTableView(table) : 0L;
    };
    // The table takes the holder's full width and its height less the headroom: a holder 600 high
    // gives 487. A holder lower than the headroom gives 0 instead of a negative height.
    const engine::Size size = holder->getContentSize();
    auto table = engine::TableView::create(std::move(source),
                                           {size.width, std::max(0.0f, size.height - kListHeadroom)});
    // The name ties the table to its rows: the callbacks get only the table and find the list
    // through it. It must be set before the first reload, or the table would count no rows.
    table->setName(name);
    engine::TableView::Delegate delegate;
    delegate.cellTouched = [weak](engine::TableView* t, engine::TableViewCell* cell) {
        if (auto self = weak.lock()) {
            self->tableCellTouched(t, cell);
        }
    };
    delegate.cellWillRecycle = [weak](engine::TableView* t, engine::TableViewCell* cell) {
        if (auto self = weak.lock()) {
            self->tableCellRecyle(t, cell);
        }
    };
    table->setDelegate(std::move(delegate));
    holder->addChild(table);
    state.recordTabView = table;
    table->reloadData();
}

engine::Size AgentsLayer::cellSizeForTable(engine::TableView* /*table*/, long /*idx*/) const {
    return {kRowWidth, kRowHeight};
}

// Reads the count from the rows themselves, so whoever changes them has to reload the table, as
// handleRecords does.
long AgentsLayer::numberOfCellsInTableView(engine::TableView* table) const {
    const auto* state = table ? findList(table->getName()) : nullptr;
    return state ? static_cast<long>(state->records.size()) : 0;
}

// Takes a recycled cell when there is one and clones the row template just for a new cell. Either
// way fillRow then writes the record's values, so a reused cell does not show its former row.
std::shared_ptr<engine::TableViewCell> AgentsLayer::tableCellAtIndex(engine::TableView* table, long idx) {
    const std::string name = table ? table->getName() : std::string();
    auto cell = table ? table->dequeueCell() : nullptr;
    if (!cell) {
        cell = engine::TableViewCell::create();
        if (const auto templ = templateOf(name)) {
            auto item = templ->clone();
            item->setName("recorditem");
            item->setPosition(0, 0);
            item->setVisible(true);
            cell->addChild(item);
        }
    }
    if (auto item = cell->getChildByName("recorditem")) {
        fillRow(name, *item, idx);
    }
    // tableCellRecyle compares this with the index of the cell leaving the screen to tell which
    // way the list is moving.
    lastTableViewIdx = idx;
    return cell;
}

void AgentsLayer::fillRow(const std::string& name, engine::Node& row, long idx) {
    const auto* state = findList(name);
    const auto* look = lookOf(name);
    if (!state || !look || idx < 0 || idx >= static_cast<long>(state->records.size())) {
        return;
    }
    const auto& record = state->records[static_cast<size_t>(idx)];
    // Labels count from 1 and columns from 0. Each label is written even when its value is empty,
    // since a recycled row still holds the text of another record.
    for (size_t i = 0; i < look->columns.size(); ++i) {
        setText(row.getChildByName("txt_" + std::to_string(i + 1)), cellText(record, look->columns[i]));
    }
    if (name == FANYONG) {
        const auto it = record.find("IsMe");
        // The mark is set both ways because rows are reused. It needs a boolean true; a number 1
        // does not show it.
        show(row.getChildByName("Image_6"), it != record.end() && it->is_boolean() && it->get<bool>());
    } else if (name == YEJISERCH) {
        if (auto source = row.getChildByName("Button_source")) {
            // The tag carries the row index to the dispatcher: row 3 gets 1003. It is set at each
            // filling, because a recycled button still carries the index of its earlier row.
            source->setTag(RESCORE + static_cast<int>(idx));
            wireRelease(source, false);
        }
    }
}

void AgentsLayer::tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) {
    if (table && cell && table->getName() == YEJISERCH) {
        openYejiSource(cell->getIdx());
    }
}

void AgentsLayer::tableCellRecyle(engine::TableView* table, engine::TableViewCell* cell) {
    if (table && cell) {
        const std::string name = table->getName();
        auto& state = list(name);
        const long idx = cell->getIdx();
        const long remaining = static_cast<long>(state.records.size()) - idx;
        const long forward = lastTableViewIdx - idx;
        // Asks for the next page as the tenth row from the end leaves the screen in a forward
        // move. With 30 rows loaded, row 20 leaving gives remaining 10; if row 27 was drawn last,
        // forward is 7 and the request goes out. When moving back, the last drawn index is the
        // smaller one and forward is negative.
        if (remaining == kPageAhead && forward > 0 && !state.inloading && isMemberList(name) &&
            state.cur_page && *state.cur_page < state.count_page) {
            const long long next = *state.cur_page + 1;
            requestPage(name, next);
            // The flag holds back a second request until takeOverlayAnswer clears it, and cur_page
            // moves on with the request, not with its answer.
            state.inloading = true;
            state.cur_page = next;
        }
    }
    ExternalFun::playClickEffect();
}

// ---- The details page ----------------------------------------------------------------------------

void AgentsLayer::getTuiguangDetail() {
    // No wait is shown for this request, so the callback is told to end none.
    Utils::getTuiguangDetail(toPage(weakSelf(), _scene, false, &AgentsLayer::handleTuiGuangDetail));
}

void AgentsLayer::handleTuiGuangDetail(bool ok, const json& data) {
    if (!ok) {
        toast(kNoData);
        return;
    }
    if (closed()) {
        return;
    }
    const auto text = [&data](const char* key) {
        // A key missing from the answer leaves its label empty instead of showing an old value.
        const auto it = data.find(key);
        return it == data.end() ? std::string() : client::json::textOf(*it).value_or("");
    };
    const auto& page = layer_tuig;
    setText(plaza::child(page, {"zhishuMoney"}), text("gameAgentRevenue"));
    setText(plaza::child(page, {"xiajiMoney"}), text("secondAgentRevenue"));
    setText(plaza::child(page, {"peopleAltas"}), text("myPlayer"));
    setText(plaza::child(page, {"total_profit"}), text("agentRemain"));
    // This text and the two below are fixed here and do not come from the answer, so a change of
    // the claim time or of the rates has to be made here as well.
    setText(plaza::child(page, {"use_peofit"}), "佣金次日01:30后可以领取");
    setText(plaza::child(page, {"zhishuinfo"}), "直属下级佣金比例30%");
    setText(plaza::child(page, {"xiajiinfo"}), "次级下级佣金比例5%");
    xiajibtn = plaza::child(page, {"xiajibtn"});
    zhishubtn = plaza::child(page, {"zhishubtn"});
    myzhishubtn = plaza::child(page, {"myzhishubtn"});
    // This button belongs to the record overlay, not to the details page, though it is wired here
    // together with the page's own buttons.
    btnclose_deltail = plaza::child(layer_record, {"btnclose_deltail"});
    for (const auto& button : {xiajibtn, zhishubtn, myzhishubtn, btnclose_deltail}) {
        wirePress(button);
    }
}

} // namespace client
