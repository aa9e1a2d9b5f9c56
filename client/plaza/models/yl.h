#pragma once

#include "base/app/models/AppDF.h"
#include "base/external/ExternalFun.h"
#include "client/header/Protocol.h"

#include <nlohmann/json_fwd.hpp>

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace client {

struct ArmatureRequest;

// Widths of "A", "网", "a" and "2" in a font at a size, for the pixel-width cut.
struct EllipsisConfig {
    double upperEnSize = 0;
    double cnSize = 0;
    double lowerEnSize = 0;
    double numSize = 0;
};

// The client's constant table: fixed constants and lookup tables, the protocol block (values in
// client/header/Protocol.h), and run-time members that other modules write. load() fills the fixed
// parts and keeps the run-time members, as a second load of the module adds to the same table.
struct YL {
    // --- Fixed constants -------------------------------------------------------------------------
    static constexpr const char* UNIT = "₹";
    static constexpr double btscale = 0.96;
    static constexpr int WIDTH = 1334;
    static constexpr int HEIGHT = 750;
    static constexpr const char* AGENT_IDENTIFICATION = "0";
    static constexpr int KIND_ID = 122;
    static constexpr int STATION_ID = 1;
    static constexpr int MULTIPLE = 100;
    static constexpr bool APPSTORE_VERSION = false;
    static constexpr int MAX_INT = 0x7FFFFFFF;

    // Game kind ids.
    static constexpr int land = 100, zjh = 101, oxbattle = 102, oxnew = 103, balckred = 104, longhudou = 105,
                         baccaratnew = 106, buyu = 107, football = 108, sparrowtwo = 109, sharkbattle = 110,
                         bcbm = 111, sparrowxl = 112, runfasthn = 113, dezhoupuke = 118, fruitslot = 119,
                         winplay = 120, baccaratnew_video = 121, blackjack = 122, eluosizp = 123, cqssc = 124,
                         suoha = 125, lucky13 = 126, saibao = 127, hbsl = 133, saibao_video = 210,
                         tuitongzi = 320, sangong = 352, tp = 201, rummy = 202, tp_joker = 211, tp_ak47 = 221;

    // --- Hall page ids -------------------------------------------------------------------------------
    static constexpr int SCENE_ROOMLIST = 1, SCENE_ROOM = 2, SCENE_GAME = 3, SCENE_GAMELIST = 4,
                         SCENE_SHOP = 5, SCENE_BANK = 6, SCENE_BINDING = 7, SCENE_BINGDINGMOBILEGIFT = 8,
                         SCENE_Recharge = 9, SCENE_KEFU = 10, SCENE_NOTICE = 11, SCENE_GAMENOTICE = 12,
                         SCENE_TUIGUAN = 13, SCENE_FRIEND = 14, SCENE_FEEDBACKLIST = 15,
                         SCENE_FEEDBACK = 16; // the feedback page, which no control of this edition shows

    // --- Event names ---------------------------------------------------------------------------------
    static constexpr const char* QV_USERINFO_NOTIFY = "QV_USERINFO_NOTIFY";
    static constexpr const char* QV_MSG_USERWEALTH = "QV_MSG_USERWEALTH";
    static constexpr const char* QV_MSG_USERHEAD = "QV_MSG_USERHEAD";
    static constexpr const char* EVENT_REMOVE_GAME_LOADING = "EVENT_REMOVE_GAME_LOADING";
    static constexpr const char* EVENT_LOAD_GAMERES_SUCCESS = "EVENT_LOAD_GAMERES_SUCCESS";
    static constexpr const char* EVENT_JACKPORT_BIGPRECE = "EVENT_JACKPORT_BIGPRECE";

    // Expression cooldown length in 0.1 s ticks.
    static constexpr int CHAT_WIAT_MAX = 30;

    // Platform ids of the host layer's social networks, and the share error code.
    struct ThirdParty {
        static constexpr int FACEBOOK = 1, WECHAT = 2, ALIPAY = 3, QQ = 4, WHATSAPP = 5;
    };
    static constexpr int ShareErrorCode_NOT_CONFIG = -2;

    // --- Lookup tables filled at load ----------------------------------------------------------------
    std::map<int, std::string> GAME_NOTICE_TYPE;
    std::map<int, std::string> GAME_NOTICE_DESCR;
    std::map<int, std::map<int, std::string>> GAME_NOTICE_CARD_TYPE;
    std::set<int> GAME_TYPE_BAIREN;
    std::map<int, uint8_t> DEVICE_TYPE_LIST; // engine target-platform code -> device-type byte
    std::vector<std::string> CHAT_LAB_LIST;
    std::map<int, int> POKER_VALUE;
    std::map<int, int> POKER_COLOR;
    std::map<int, int> CARD_COLOR;
    std::map<std::string, int> ZORDER;
    std::string FACEBOOK_AppID;
    std::string WeChat_AppID;

    // --- Run-time members written by other modules ---------------------------------------------------
    bool CAN_JUMP_LOGONSCENE = true;
    std::optional<std::map<std::string, int>> isFileExit; // path -> 1 found, 2 not found
    int soundEffect = 0;
    std::shared_ptr<nlohmann::json> payChannel;
    std::shared_ptr<nlohmann::json> payData;
    std::shared_ptr<nlohmann::json> payConfig;
    std::map<int, std::any> updateList; // kind -> the game's updater while it runs, or 0 when done
    int CHAT_WIAT_TIME = 0;
    // The toolkit's asynchronous armature queue (client/external/ExternalFunAnimation.h), by armature
    // name: pending creation requests, whether the description has loaded, the sheet numbers.
    std::map<std::string, std::vector<std::shared_ptr<ArmatureRequest>>> armatureNameAddingList;
    std::map<std::string, bool> armatureNameAsyncAddList;
    std::map<std::string, std::vector<int>> loadplistidx;
    std::string SpreadUrl;

    void load();
    void reset(); // tests: a fresh table, as before the first load

    // Text of a key in the client language (GlobalUserItem's szLanguage); "" for a missing table or key.
    std::string getLanguage(const std::string& key);
    std::string getGameLanguage(int kind, const std::string& key);
    struct LanguageTable;

private:
    std::shared_ptr<LanguageTable> language_;
    std::map<int, std::shared_ptr<LanguageTable>> gameLanguages_;
    bool loaded_ = false;
};

YL& yl();

// Text and number helpers of the constant table.
std::string formatNumberThousands(double n, bool keepRaw = false, const std::string& separator = ",");
std::string EllipsisByConfig(const std::string& text, double maxWidth,
                             const std::optional<EllipsisConfig>& config);
// The widths of "A", "网", "a" and "2" rendered as labels in the font file at the size.
EllipsisConfig getConfig(const std::string& fontFile, double size);
// Seeds the shared random generator with the decimal text of the current time in seconds read
// backwards, then gives a whole number from low to high inclusive.
long long getRand(long long low, long long high);
using base::mod;
using base::stringEllipsis;
double rShiftOp(double a, double n);
double lShiftOp(double a, double n);
std::vector<std::string> tab_cutText(const std::string& text, size_t* byteLength = nullptr);
size_t stringCount(const std::optional<std::string>& text);
std::string getLevelDescribe(double score);

} // namespace client
