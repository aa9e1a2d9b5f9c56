#pragma once

#include "engine/Scene.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Action;
class EventListenerTouchOneByOne;
class Widget;
} // namespace engine

// The toolkit's globals and small helpers, shared by the launcher package and the client package (the
// client's toolkit adds its own families on top of these).
namespace base {

// Monotonic milliseconds of the engine clock (the debounce guards read it; processor time would
// barely move while the app is idle).
double currentTime();

// Runs fn after `seconds` as an action of the node; it never runs once the node is gone or cleaned up.
std::shared_ptr<engine::Action> performWithDelay(const std::shared_ptr<engine::Node>& node,
                                                 std::function<void()> fn, double seconds = 1);

// The text without leading and trailing blanks, tabs, line feeds, carriage returns, vertical tabs and
// form feeds.
std::string trim(const std::string& text);

// a - floor(a / b) * b: the remainder takes the sign of the divisor.
double mod(double a, double b);
double radian2angle(double radians);

// A transparent full-screen layer that swallows every touch while visible, named
// "__touch_filter_node_name__" on its parent.
class TouchFilter : public engine::Layer {
public:
    static constexpr const char* kNodeName = "__touch_filter_node_name__";

    static std::shared_ptr<TouchFilter> create(double msgTime = 2, bool autoRemove = false,
                                               std::optional<std::string> message = std::nullopt);

    double m_msgTime = 2;
    std::optional<std::string> m_filterMsg;

protected:
    void onEnterTransitionFinish() override;
    void onExit() override;

private:
    std::shared_ptr<engine::EventListenerTouchOneByOne> listener_;
};

// A new filter on the parent (the running scene by default), replacing the parent's previous one.
std::shared_ptr<TouchFilter> popupTouchFilter(double msgTime = 2, bool autoRemove = false,
                                              std::optional<std::string> message = std::nullopt,
                                              engine::Node* parent = nullptr);
// Removes the running scene's filter (a filter on another parent stays).
void dismissTouchFilter();

// Where TouchFilter shows its message; the toast module installs itself here when it loads.
void setTouchFilterToast(
    std::function<void(engine::Node* parent, const std::string& text, double seconds)> fn);

// Small helpers of the toolkit.
std::vector<int> Dec2X(double number, int bits = 4);
std::vector<int> Dec2X_Rev(double number, int bits = 4);
double numberTable2X(const std::vector<int>& digits, double base);
struct IpParts {
    unsigned p = 0, m = 0, s = 0, b = 0;
};
IpParts long2ip(std::optional<double> number);
double random_longip();
// The text after the last separator, or nothing when there is none.
std::optional<std::string> subString(const std::optional<std::string>& text, char separator);
// Ten characters: the first five hex digits (upper case) of the current time in seconds, then five
// random decimal digits. Reseeds the shared random generator with the time.
std::string getOrderID();
// Names to numbers from `start` upwards.
std::map<std::string, int> declarEnumWithTable(int start, const std::vector<std::string>& names);
// The same for names given in place: declarEnum(1, {"A", "B"}) gives A 1, B 2.
std::map<std::string, int> declarEnum(int start, std::initializer_list<std::string> names);
// A new list in reverse order; the given list is emptied.
template <class T>
std::vector<T> reverseTable(std::vector<T>& list) {
    std::vector<T> reversed(std::make_move_iterator(list.rbegin()), std::make_move_iterator(list.rend()));
    list.clear();
    return reversed;
}
// Touch on or off: an enabled button is shown at full opacity; a disabled one is hidden when asked,
// else shown at opacity 125.
void enableBtn(engine::Widget* button, bool enable = false, bool hideWhenDisabled = false);
// Shows or hides a web view and gives true; on iPhone and iPad only when the larger side of the window's
// frame is not 960, else false with the view left as it is. Nothing for a missing view.
std::optional<bool> visibleWebView(engine::Node* webView, bool visible);
// Greys every sprite leaf below the node (of a nine-slice sprite, its first child when it has one),
// each once; removeGray puts back the nodes addGray greyed, and only those.
void addGray(const std::shared_ptr<engine::Node>& node);
void removeGray(const std::shared_ptr<engine::Node>& node);
// Draws the image into an off-screen texture of its size and saves it as a PNG named by the current
// time in whole seconds in the writable folder; gives the full path ("" when it cannot be written).
std::string saveSpToLocal(const std::string& imageFile);
// The first node of that name below the node, depth first.
std::shared_ptr<engine::Node> getChildByNameRecursive(const std::shared_ptr<engine::Node>& node,
                                                      const std::string& name);
// Cascading of colour and opacity on for the node and everything below it.
void setCascadeOpacityEnabled(const std::shared_ptr<engine::Node>& node);
// Drops repeated search paths, keeping the first of each.
void removeSameSearPath();

} // namespace base
