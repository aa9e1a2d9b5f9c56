#pragma once

#include "base/app/views/layer/other/QueryDialog.h"

namespace client {

// The client package's copy of the question dialog (one implementation with the launcher's, see
// base/app/views/layer/other/QueryDialog.h).
struct QueryDialog {
    using Dialog = base::QueryDialog;
    using Callback = base::QueryDialog::Callback;
    static constexpr int QUERY_SURE = base::QueryDialog::QUERY_SURE;
    static constexpr int QUERY_SURE_CANCEL = base::QueryDialog::QUERY_SURE_CANCEL;

    static std::shared_ptr<base::QueryDialog> create(const std::string& message, Callback callback,
                                                     bool payMode = false, int mode = QUERY_SURE,
                                                     bool downloadMode = false) {
        return base::QueryDialog::create(message, std::move(callback), payMode, mode, downloadMode,
                                         base::PackageCopy::Client);
    }
};

// The client package's part of the feedback, installed when the package's modules are registered at
// start: what the question dialog's relief and register buttons do, the dialog that tells the player an
// application is missing (Utils::checkAPPInstalled), and the toast of a share that is not configured
// (MultiPlatform).
void installClientDialogs();

} // namespace client
