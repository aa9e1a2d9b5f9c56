#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace localplatform {

class Store;

// Loads the seed's "dataset" into the store's configuration tables (notices, rooms, check-in rewards,
// pay channels and limits, referral levels) and its key-value table (the other objects), replacing what
// they held: the seed is the one place the development values live. Throws std::runtime_error naming
// the faulty entry (never a value).
void loadDataset(Store& store, const nlohmann::json& dataset);

// One object of the key-value table ("payConfig", "activity", "firstRecharge", "shareTexts",
// "vipRecharge", "welcomeMails", "referralRates"); nothing when the dataset had none.
std::optional<nlohmann::json> datasetValue(Store& store, const std::string& key);

} // namespace localplatform
