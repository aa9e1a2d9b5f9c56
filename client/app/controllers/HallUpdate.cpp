/*
 * Adapts base::ManifestUpdater to the update of one game. The constructor hands the base its
 * texts, the "../" path part and the step that clears the kind's entry; upDateClientWith then
 * wraps the listener in a sink that adds the kind to every report and starts the base updater.
 */
#include "client/app/controllers/HallUpdate.h"

#include "base/ModuleRegistry.h"
#include "client/plaza/models/yl.h"

#include <utility>

namespace client {

HallUpdate::HallUpdate(std::string newfileurl, std::string savepath, std::string curfile, std::string downUrl,
                       int kindID)
    : base::ManifestUpdater(
          Copy{"../", "创建文件夹失败！",
               [](int, int) { return std::string("Download failed, please try again later"); }, false,
               [kindID] {
                   // Captures the parameter, not _kindID, because the base is constructed before
                   // that member has a value.
                   yl().updateList[kindID] = 0;
               }},
          std::move(newfileurl), std::move(savepath), std::move(curfile), std::move(downUrl))
    , _kindID(kindID) {}

std::shared_ptr<HallUpdate> HallUpdate::create(std::string newfileurl, std::string savepath,
                                               std::string curfile, std::string downUrl, int kindID) {
    return std::make_shared<HallUpdate>(std::move(newfileurl), std::move(savepath), std::move(curfile),
                                        std::move(downUrl), kindID);
}

void HallUpdate::upDateClientWith(std::weak_ptr<engine::Node> node, HallUpdateListener* listener) {
    const int kind = _kindID;
    Sink sink;
    sink.progress = [this, listener, kind](double filePercent, const std::string& name, double totalPercent) {
        // Stored before the listener is called, so a listener that reads progressPercent sees the
        // new value.
        progressPercent = filePercent;
        listener->onUpdateProgress(filePercent, name, totalPercent, kind);
    };
    // The optional file count is dropped, as the listener interface has no place for it.
    sink.result = [listener, kind](bool good, const std::string& message, std::optional<int>) {
        listener->onUpdateResult(good, message, kind);
    };
    start(std::move(node), std::move(sink));
}

void registerHallUpdateModule() {
    base::ModuleInfo info;
    info.name = "client.app.controllers.HallUpdate";
    base::ModuleRegistry::instance().add(std::move(info));
}

} // namespace client
