#pragma once

#include "base/app/controllers/HallUpdate.h"
#include "base/packages/mvc/ViewBase.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Label;
class LabelAtlas;
class Layer;
class LoadingBar;
class Sprite;
} // namespace engine

namespace base {

class MyApp;

// One package of the update queue: the base package first, then the client package.
struct UpdateQueueItem {
    bool isBase = false;
    bool isClient = false;
    std::string newfileurl; // mirror + "/" + name + "/res/filemd5List.json"
    std::string downurl;    // mirror + "/"
    std::string dst;        // the writable folder
    std::string src;        // writable + name + "/res/filemd5List.json"
};

// The launcher scene: shows the background with a progress bar and two texts, takes the launch
// parameters from the host, stores the versions the installation brings, calls the start-up route
// "Init", keeps its reply as the server configuration, offers the program upgrade, then updates the
// base and client packages one after the other (file by file, or the whole client archive on a first
// start) and ends in a restart of the application (base changed) or in the logon scene.
class MainScene : public ViewBase, public UpdateListener {
public:
    MainScene(AppBase& app, std::string name);
    ~MainScene() override;

    // The module body of "base.app.views.MainScene": defines the native toast hook and loads what the
    // scene uses.
    static void loadModule();

    // Start-up route (the launch callback runs these in order).
    void initGoogleVersion();
    // False when the host call failed (the callback will never be answered).
    bool channelName(std::function<void(const std::optional<std::string>& text)> callback);
    void addBackground(const std::string& file);
    void unZipApp();
    void updateApp();
    void httpNewVersion();
    void initGameList(const nlohmann::json& list);
    void httpNewVersionCallBack(bool good, const std::string& message);
    void showRequestFailed();
    void downloadApkAndInstall();
    // Defined and called by nothing: loads the logon armature and puts up the toolkit's logon backdrop
    // on the scene; a failure is ignored.
    void cachePublicRes();
    // Install-attribution texts, which nothing registers: a JSON text whose channelCode becomes
    // channelCode of appdf, and one whose bindData (itself a JSON text) gives spreadgameid of appdf from
    // its key g. Anything else changes nothing.
    static void onInstallChannel(const std::string& text);
    static void onInstallBindData(const std::string& text);

    // Update queue, progress display and the way out.
    void initUpdate(const nlohmann::json& baseVersion, const nlohmann::json& clientVersion);
    void updateRes();
    void downloadClientZip();
    void updateProgressBar(double percent);
    void showProgressBar(bool visible);
    void setTxtTipsPos();
    void enterClient();
    void restart();

    bool onUpdateBegin(int count) override;
    void onUpdateProgress(double filePercent, const std::string& fileName, double totalPercent) override;
    void onUpdateResult(bool good, const std::string& message, std::optional<int> count) override;

    std::shared_ptr<engine::Label> apptiplab;
    std::shared_ptr<engine::Label> _txtTips;
    std::shared_ptr<engine::Layer> m_progressLayer;
    std::shared_ptr<engine::Sprite> m_progressFrame;
    std::shared_ptr<engine::LoadingBar> m_fileBar;
    std::shared_ptr<engine::Sprite> m_totalThumb;
    std::shared_ptr<engine::LabelAtlas> m_loadingNum;
    std::shared_ptr<engine::Sprite> ba_sp;
    std::shared_ptr<engine::Node> ba_node;

    std::string HTTP_URL;
    bool checkip = false;
    std::vector<UpdateQueueItem> _updateQueue;
    int _updateIndex = 1;
    std::optional<double> _newBaseVersion;
    std::optional<double> _newClientVersion;
    bool _needRestart = false;
    std::shared_ptr<ClientUpdate> _update;

protected:
    void onCreate() override;

private:
    MyApp& myApp() const;
    // Asks the host for the launch parameters; a host call that fails, or a launch text that cannot be
    // read, shows the maintenance dialog, whose confirm asks again.
    void askLaunchParameters();
    void onLaunchText(const std::optional<std::string>& text);
    // The maintenance dialog: confirm runs the retry, the download button opens the download page, close
    // ends the process.
    void showMaintenance(void (MainScene::*retry)());
    void onInitReply(const nlohmann::json* table, const std::string* text);
    void storeNewVersions();
    void afterQueue();
    void enterLogonScene();
    void askRestartDownload();
    void showQuery(const std::string& message, bool downloadMode, bool canTouchOutside, int zOrder,
                   std::function<void(bool confirm, int button)> callback);
    std::string mirror(const char* plainList) const;
    std::weak_ptr<MainScene> weakSelf();
};

// Registers the scene under its module name.
void registerMainSceneModule();

} // namespace base
