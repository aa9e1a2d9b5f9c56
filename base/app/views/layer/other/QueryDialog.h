#pragma once

#include "base/PackageCopy.h"
#include "engine/Scene.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Button;
class EventListenerTouchOneByOne;
class Widget;
} // namespace engine

namespace base {

// The modal question dialog: a message over a background with a close and a confirm button (plain),
// the same with a download button (download mode, launcher copy only), or the pay layout. It swallows
// every touch; a touch that begins outside the background closes it (answer false) unless outside
// touches are switched off. It pops in when made; the caller adds it to a parent.
//
// Answers: (true) confirm; (false) close button or a touch outside; (false, BT_DOWNLOAD) the download
// button, which leaves the dialog open. Once closing, no button or touch acts; it is removed 0.02 s
// after dismiss.
//
// Both packages carry the dialog; the client copy (PackageCopy::Client) takes its pay background from
// the client package, its plain confirm image from the launcher's folder, and puts its message box
// 580 wide, 10 further left.
class QueryDialog : public engine::Layer {
public:
    static constexpr int DEF_TEXT_SIZE = 32;
    static constexpr int DG_QUERY_EXIT = 2;
    static constexpr int BT_CANCEL = 0;
    static constexpr int BT_CONFIRM = 1;
    static constexpr int BT_GETFREE = 3;
    static constexpr int BT_ZHUCE = 4;
    static constexpr int BT_DOWNLOAD = 5;
    static constexpr int QUERY_SURE = 1;
    static constexpr int QUERY_SURE_CANCEL = 2;

    using Callback = std::function<void(bool ok, std::optional<int> button)>;

    // Pay layout when payMode is set, else the download layout when downloadMode is set, else plain.
    // The mode (QUERY_SURE or QUERY_SURE_CANCEL) has no effect: every layout shows both buttons.
    static std::shared_ptr<QueryDialog> create(const std::string& message, Callback callback,
                                               bool payMode = false, int mode = QUERY_SURE,
                                               bool downloadMode = false,
                                               PackageCopy copy = PackageCopy::Launcher);

    // False: a touch outside the background does nothing. Returns the dialog.
    std::shared_ptr<QueryDialog> setCanTouchOutside(bool can);
    void onButtonClickedEvent(int tag, engine::Widget* button);
    void dismiss();

    // The relief (BT_GETFREE) and register (BT_ZHUCE) buttons need the client package's user state;
    // no layout builds them. The client package installs what they do after the dialog has closed.
    using ClientButtonHandler = std::function<void(QueryDialog& dialog, int tag)>;
    static void setClientButtonHandler(ClientButtonHandler handler);

    Callback _callback;
    bool _canTouchOutside = true;
    bool _dismiss = false;
    // The confirm button of the plain layout (hidden in download mode).
    std::shared_ptr<engine::Button> surebtn;

    PackageCopy copy() const { return copy_; }

protected:
    void onExitTransitionStart() override;

private:
    void build(const std::string& message, bool payMode, bool downloadMode);
    std::shared_ptr<engine::Button> addButton(const std::string& normal, const std::string& pressed, float x,
                                              float y, int tag);
    void installTouchHandler();
    void dropTouchHandler();

    PackageCopy copy_ = PackageCopy::Launcher;
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

} // namespace base
