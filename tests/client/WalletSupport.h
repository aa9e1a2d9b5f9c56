#pragma once

// The hall's money screens against localplatform: the hall of HallTest with the product's own wallet
// screens registered over the stand-ins, and what a test needs to read them as a player sees them.

#include "client/plaza/views/layer/plaza/WalletModules.h"
#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "localplatform/logon/Bank.h"
#include "tests/client/HallSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wallettest {

using halltest::json;
using client::GlobalUserItem;
using client::YL;

class WalletTest : public halltest::HallTest {
public:
    void SetUp() override {
        HallTest::SetUp();
        // The product's registration, as registerClientModules runs it, over the stand-ins.
        client::registerWalletModules();
    }

    // The texts of the stacked toasts on the running scene, newest first.
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        const auto& running = engine::Director::getInstance().getRunningScene();
        auto list = running ? running->getChildByName<engine::ListView>("listView") : nullptr;
        if (list) {
            for (const auto& item : list->getItems()) {
                if (auto label = item->getChildByName<engine::Label>("toast_lab")) {
                    out.push_back(label->getString());
                }
            }
        }
        return out;
    }
    static bool toasted(const std::string& text) {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // Lets every toast on the screen run out.
    void clearToasts() { director.advance(4); }

    localplatform::Wallet storeWallet() { return platform.accounts().wallet(userId()); }

    // Opens a page of the hall and waits for it to slide in and for the hall's requests to settle.
    std::shared_ptr<engine::Node> openPage(int page) {
        hall->onChangeShowMode(page);
        director.advance(0.25);
        settle();
        return hall->getPage(page);
    }

    // Types into an edit box as a player would, with the keyboard's return when asked.
    static void type(const std::shared_ptr<engine::EditBox>& box, const std::string& text, bool pressReturn = false) {
        ASSERT_TRUE(box);
        box->typeText(text, pressReturn);
    }

    // The hall's child of that type, or null.
    template <class T>
    std::shared_ptr<T> hallChild() const {
        for (const auto& child : hall->getChildren()) {
            if (auto found = std::dynamic_pointer_cast<T>(child)) {
                return found;
            }
        }
        return nullptr;
    }
};

} // namespace wallettest
