#pragma once

#include "client/plaza/views/ScreenModules.h"
#include "engine/Scene.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace engine {
class TableView;
class TableViewCell;
} // namespace engine

namespace client {

class HallScene;

// The mailbox page (class NoticeLayer of module NoticeLayerEx, page id SCENE_GAMENOTICE): the player's
// mails in a table, one mail's text in the mail view, read receipts, deleting the read mails, and the
// list mirrored into "myMail.txt". The page works on the hall's own mail list (`emaillist`), which it
// reorders and from which it removes mails; the hall hands the list over again (mail_tab, loadMail)
// when a mail is pushed. Layout "notice/quindalo_notice.csb" (NoticeLayerEx of appdf's layout table).
class NoticeLayer : public engine::LayerColor, public HallScreen {
public:
    using Ptr = std::shared_ptr<NoticeLayer>;

    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.NoticeLayerEx";
    static constexpr const char* kLayoutKey = "NoticeLayerEx";
    static constexpr const char* kMaxIdxKey = "mymailMaxIdx";
    static constexpr float kRowWidth = 1180;

    // Null when the layout does not load.
    static Ptr create(const std::shared_ptr<HallScene>& hall);

    // Reloads the table from mail_tab (making the table the first time).
    void loadMail() override;
    // A tap on a row: the mail read, its receipt sent, the list saved and the mail shown.
    void ClickMailCell(long idx);
    void showMailInfo(const nlohmann::json& mail);
    // Deletes the read mails.
    void onButtonMailPanelDelete();
    // The red point of the hall's mail button, then back one page.
    void onButtonMailPanelClose();
    // Appends the reply's mails (a reply whose `result` is not 0; no caller passes one), shows the
    // empty-list picture or the delete button, stores mymailMaxIdx and writes the list to "myMail.txt".
    void updataMyMailTable(const std::optional<nlohmann::json>& reply = std::nullopt);

    // Unread first; two unread mails by idx, highest first.
    static void sortOnLeaving(nlohmann::json& mails);
    // By idx, highest first.
    static void sortByIdx(nlohmann::json& mails);
    // True when a mail has no status or status 0.
    static bool anyUnread(const nlohmann::json& mails);

    std::weak_ptr<HallScene> scene;
    long long mailmaxid = 0;
    engine::Size cellSize;
    std::shared_ptr<engine::TableView> mail_listview;

    const std::shared_ptr<engine::Node>& listPanel() const { return panel_; }
    const std::shared_ptr<engine::Node>& mailView() const { return mailInfo_; }

protected:
    void onExitTransitionStart() override;

private:
    bool build();
    std::shared_ptr<engine::TableViewCell> cellAt(long idx);
    void fillRow(const std::shared_ptr<engine::Node>& row, const nlohmann::json& mail);
    nlohmann::json& mails();

    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::Node> panel_;
    std::shared_ptr<engine::Node> template_;
    std::shared_ptr<engine::Node> mailInfo_;
};

} // namespace client
