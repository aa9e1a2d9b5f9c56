#pragma once

#include "engine/Scene.h"
#include "engine/TableView.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class EditBox;
class Widget;
} // namespace engine

namespace native {
class QrNode;
}

namespace client {

class HallScene;

// The referral centre (class AgentsLayer of module plaza.views.layer.plaza.AgentsLayer), the hall's
// page SCENE_TUIGUAN: what the player's referral network brings in, the referral link as text and as
// a QR code, the binding of a referrer, the commission claim, and eight lists of referral figures.
//
// Four tabs choose among four pages: the overview (1), the direct members (2), the rules (3) and the
// performance by day (4). The commission table, the claim records and three member lists open in the
// record overlay over the overview or the rules page; the sources of one day's performance open in a
// popup over page 4. Each list keeps its own rows and table view under its name, so an answer is drawn
// in its own list whatever is shown when it arrives. Everything loaded lives as long as the page; the
// hall makes a new page at each opening and removes it when it goes back.
class AgentsLayer : public engine::LayerColor {
public:
    using Ptr = std::shared_ptr<AgentsLayer>;
    using json = nlohmann::json;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.AgentsLayer";
    static constexpr const char* kLayoutFile = "agentLayer/AgentLayer.csb";
    // The first tag of the source buttons of the performance rows (row index added).
    static constexpr int RESCORE = 1000;
    // The game id that asks for every direct member or every performance day.
    static constexpr long long kAllIds = 888888888;
    // Rows of every list.
    static constexpr float kRowWidth = 997;
    static constexpr float kRowHeight = 53;
    // A list's table view is this much lower than its holder.
    static constexpr float kListHeadroom = 113;
    // The next page is asked for this many rows before the end of what is loaded.
    static constexpr long kPageAhead = 10;
    static constexpr const char* kQrFile = "qr_code.png";
    static constexpr const char* kGalleryName = "qr_code.jpg";

    // The list names (viewname values).
    static constexpr const char* FANYONG = "fanyong";
    static constexpr const char* LINGQU = "lingqu";
    static constexpr const char* MYLEVEL = "mylevel";
    static constexpr const char* MYXIAJI = "myxiaji";
    static constexpr const char* MYZHISHU = "myzhishu";
    static constexpr const char* ZHISHUSERCH = "zhishuserch";
    static constexpr const char* YEJISERCH = "yejiserch";
    static constexpr const char* YEJISOURCE = "yejisource";

    // Builds the page for the hall and shows page 1. Null when the layout is missing.
    static Ptr create(const std::shared_ptr<HallScene>& scene);

    // Shows page n (1 to 4); any other number shows page 1.
    void showLayer(int n);
    // The one dispatcher of the page's buttons and its lists' buttons: by identity, and the source
    // buttons of the performance rows by their tag (RESCORE and up).
    void onButtonClicked(int tag, engine::Widget* button);

    // The server configuration of the hall's application object (an empty object without one).
    const json& getserverConfig() const;
    void showPopWait();
    void dismissPopWait();

    // --- The overview page -----------------------------------------------------------------------------
    void getAgentInfo();
    void handleAgentInfo();
    // Asks for the overview behind the hall's wait.
    void getSelfTuiguang();
    void handleSelfTuiGuang(bool ok, const json& data);
    void loadqcode(const std::string& text, const std::shared_ptr<engine::Node>& parent);
    // The clipboard, and a toast saying so.
    void copyInfo(const std::string& text);
    // The binding of a referrer with the typed id, and the commission claim.
    void bindReferrer();
    void claimCommission();
    void saveQrCode();
    void initIntroductionLayer();
    void handleGuize();
    void setbindVisible(bool visible);

    // --- The lists -------------------------------------------------------------------------------------
    // One list's rows and paging.
    struct ListState {
        json records = json::array();
        std::shared_ptr<engine::TableView> recordTabView;
        // None until the first answer with rows to show; then the last page asked for.
        std::optional<long long> cur_page;
        long long count_page = 1;
        bool inloading = false;
    };

    // Opens a list of the record overlay (asking for its first page when it has none yet).
    void openRecordList(const std::string& name);
    void closeRecordOverlay();
    // Runs the search of page 2 ("zhishuserch") or page 4 ("yejiserch") for the game id typed (all
    // blanks removed; an empty text asks for everything) or, without one, for everything.
    void searchList(const std::string& name, const std::optional<std::string>& typedId);
    // The sources of the performance row at that index.
    void openYejiSource(long idx);
    void closeYejiSource();

    void handleRecords(const std::string& name);
    engine::Size cellSizeForTable(engine::TableView* table, long idx) const;
    std::shared_ptr<engine::TableViewCell> tableCellAtIndex(engine::TableView* table, long idx);
    long numberOfCellsInTableView(engine::TableView* table) const;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell);
    void tableCellRecyle(engine::TableView* table, engine::TableViewCell* cell);

    // Answers of the lists.
    void getFanYongTable(bool ok, const json& data);
    void LingquRecord(bool ok, const json& reply);
    void getMyLevel(bool ok, const json& reply);
    void getMyXiajiProfit(bool ok, const json& reply);
    void getMyZhiShuProfit(bool ok, const json& reply);
    void getzhishuSerch(bool ok, const json& reply);
    void getYejiSerch(bool ok, const json& reply);
    void getYejiSource(bool ok, const json& reply);

    void handlezhishuserchInfo();
    void handleyejiserchInfo();
    // The details page: no caller in this edition.
    void getTuiguangDetail();
    void handleTuiGuangDetail(bool ok, const json& data);

    ListState& list(const std::string& name) { return lists_[name]; }
    const ListState* findList(const std::string& name) const;

    // --- State -----------------------------------------------------------------------------------------
    std::weak_ptr<HallScene> _scene;
    int currentPage = 1;
    std::string viewname;
    std::string qcode_url;
    std::string extension_url;
    std::shared_ptr<native::QrNode> qrNode;
    std::shared_ptr<engine::EditBox> tf_tuijian;
    std::optional<std::string> tuijianrenID;
    long lastTableViewIdx = 0;

    // Layout nodes.
    std::shared_ptr<engine::Node> m_csbNode;
    std::shared_ptr<engine::Node> img_exchangebg;
    std::shared_ptr<engine::Node> btn_close;
    std::shared_ptr<engine::Node> yuerubtn, mytuig, btn_guize, btn_yejiserch;
    std::shared_ptr<engine::Node> layer_yueru, layer_zhishiserch, layer_guize, layer_yejiserch;
    std::shared_ptr<engine::Node> layer_yejisource, layer_record, layer_tuig, introductionLayer;
    // Overview widgets.
    std::shared_ptr<engine::Node> btnclose_deltail, qqbtn, wxbtn, bindbtn, saveercodebtn, copyhttpbtn,
        link_text, copybtn, getyongjinbtn, getrecordbtn, fanyongtalebtn, introductionbtn, text_tuijian,
        input_bg;
    // The rules page's commission-table button, the popups' buttons, the details page's list buttons.
    std::shared_ptr<engine::Node> guize_fanyongtalebtn, source_ok, introduction_close;
    std::shared_ptr<engine::Node> xiajibtn, zhishubtn, myzhishubtn;
    // The search pages' boxes and buttons.
    std::shared_ptr<engine::EditBox> zhishu_box, yeji_box;
    std::shared_ptr<engine::Node> zhishu_ok, zhishu_reset, yeji_ok, yeji_reset;

private:
    bool build();
    std::weak_ptr<AgentsLayer> weakSelf();
    // Whether the page has been closed (removed from the hall).
    bool closed() const { return getParent() == nullptr; }
    // The holder of a list and the layout's row template of it.
    std::shared_ptr<engine::Node> holderOf(const std::string& name) const;
    std::shared_ptr<engine::Node> templateOf(const std::string& name) const;
    void hidePages();
    void requestFirstPage(const std::string& name);
    void requestPage(const std::string& name, long long page);
    // A button wired to the dispatcher: with the common press behaviour, or on release only.
    void wirePress(const std::shared_ptr<engine::Node>& button);
    void wireRelease(const std::shared_ptr<engine::Node>& button, bool clickSound = true);
    // The answer of an overlay list: `rows` appended (or replacing the loaded ones) when it has any.
    struct OverlayAnswer {
        bool endsWait = true;
        bool replace = false;
        const char* emptyText = nullptr;
        bool pagedList = false;
    };
    void takeOverlayAnswer(const std::string& name, bool ok, const json* body, const OverlayAnswer& how);
    void takeSearchAnswer(const std::string& name, bool ok, const json& reply);
    void fillRow(const std::string& name, engine::Node& row, long idx);

    std::map<std::string, ListState> lists_;
    bool qrMade_ = false;
};

} // namespace client
