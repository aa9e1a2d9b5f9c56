#pragma once

#include "base/app/controllers/HallUpdate.h"

namespace client {

// What a listener of the game updater offers: the game list. Progress and results carry the kind.
class HallUpdateListener {
public:
    virtual ~HallUpdateListener() = default;
    virtual void onUpdateProgress(double filePercent, const std::string& fileName, double totalPercent,
                                  int kind) = 0;
    virtual void onUpdateResult(bool good, const std::string& message, int kind) = 0;
};

// The client package's copy of the manifest updater: updates one game's package in the writable folder
// (files saved at save path + "../" + path). After a good update the kind's entry in yl().updateList
// becomes 0.
class HallUpdate : public base::ManifestUpdater {
public:
    // (server manifest address, save path writable + module folder, local manifest path, download base
    // ending in "/", kind).
    HallUpdate(std::string newfileurl, std::string savepath, std::string curfile, std::string downUrl,
               int kindID);

    static std::shared_ptr<HallUpdate> create(std::string newfileurl, std::string savepath,
                                              std::string curfile, std::string downUrl, int kindID);

    template <class L>
    void upDateClient(const std::shared_ptr<L>& listener) {
        static_assert(std::is_base_of_v<engine::Node, L> && std::is_base_of_v<HallUpdateListener, L>,
                      "the listener is a node offering the HallUpdateListener operations");
        upDateClientWith(listener, static_cast<HallUpdateListener*>(listener.get()));
    }

    int kindID() const { return _kindID; }
    // The last file percent reported.
    double progressPercent = 0;

private:
    void upDateClientWith(std::weak_ptr<engine::Node> node, HallUpdateListener* listener);

    int _kindID;
};

// Registers the client package's copy of the updater under its module name.
void registerHallUpdateModule();

} // namespace client
