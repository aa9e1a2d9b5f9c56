#pragma once

// The hall's money screens against localplatform: the hall of HallTest on the product's own module
// table, and what a test needs to read the screens as a player sees them.

#include "engine/EditBox.h"
#include "engine/ListView.h"
#include "localplatform/logon/Bank.h"
#include "tests/client/GameListSupport.h"
#include "tests/client/HallSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace wallettest {

using halltest::json;
using client::GlobalUserItem;
using client::YL;

// The hall on the product's own module table: the wallet screens are the real ones.
class WalletTest : public halltest::HallTest {
public:
    WalletTest() { standIns = false; }

    static std::vector<std::string> toasts() { return gamelisttest::toasts(); }
    static bool toasted(const std::string& text) { return gamelisttest::toasted(text); }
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
