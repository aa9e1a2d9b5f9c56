#pragma once

#include "client/plaza/views/layer/plaza/BindPopup.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace engine {
class EditBox;
class ListView;
} // namespace engine

namespace client {

// The bank-card binding popup: a card number, its payee, the bank chosen from a list and the branch,
// checked, confirmed and bound through the HTTP route "bindbank".
class BankBankLayer : public BindPopup {
public:
    static constexpr const char* kModuleName = "client.plaza.views.layer.plaza.BindBankLayer";
    static constexpr const char* kLayout = "userinfo/bindBankLayer.csb";
    // The banks of the list: the name as chosen, then its code.
    static const std::array<std::pair<const char*, const char*>, 14> kBanks;

    static std::shared_ptr<BankBankLayer> create(const std::shared_ptr<HallScene>& hall);

    void httpRequest(const std::string& card, const std::string& payee, const std::string& address);

    std::shared_ptr<engine::EditBox> cardBox() const { return m_card; }
    std::shared_ptr<engine::EditBox> payeeBox() const { return m_payee; }
    std::shared_ptr<engine::EditBox> branchBox() const { return m_branch; }
    std::shared_ptr<engine::ListView> bankList() const { return m_list; }

protected:
    void onConfirm() override;

private:
    void build();
    void toggleList();
    void chooseBank(const std::string& name);

    std::shared_ptr<engine::EditBox> m_card;
    std::shared_ptr<engine::EditBox> m_payee;
    std::shared_ptr<engine::EditBox> m_branch;
    std::shared_ptr<engine::ListView> m_list;
    std::shared_ptr<engine::Node> m_chosenLabel;
    std::string m_chosen;
};

} // namespace client
