#pragma once

// The client toolkit's layout loading, pop-in and screen fitting: the launcher package's functions,
// with the client copy's log lines ("csbFile == >> ") on loadRootBrnnCSB and loadTimeLine.

#include "base/external/ExternalFunFit.h"
#include "base/external/ExternalFunLayout.h"

namespace client::ExternalFun {

using base::RootLayout;

using base::loadCSB;
using base::loadRootCSB;
using base::playOpenLayerAnimation;
using base::playSubLoading;

inline RootLayout loadRootBrnnCSB(const std::string& file, engine::Node* parent = nullptr) {
    return base::loadRootBrnnCSB(file, parent, base::PackageCopy::Client);
}
inline std::shared_ptr<engine::ActionTimeline> loadTimeLine(const std::string& file) {
    return base::loadTimeLine(file, base::PackageCopy::Client);
}

using base::autoScaleUI;
using base::FixCenterPosY;
using base::FixCenterScalePoint;
using base::FixCenterUI;
using base::FixDeltaPointY;
using base::FixGridY;
using base::FixNodeDeltaPointY;
using base::FixNodeOffsetPointY;
using base::FixNodeScaleX;
using base::FixPointY;
using base::FixScaleNode;
using base::FixScalePoint;
using base::FixScalePointX;
using base::FixScalePosX;
using base::FixScaleUI;
using base::FixScaleUIPoint;
using base::FixTopScalePoint;
using base::FixTopSize;
using base::FixTopUI;
using base::FixViewHeight;
using base::getCenterFixY;
using base::getTopFixY;

} // namespace client::ExternalFun
