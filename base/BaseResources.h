#pragma once

#include <string>

namespace base {

// The launcher package's image and font files, found through the search path "base/res/". The
// table is made when the launcher scene first loads its module and refilled (the same object) on
// every later load, also after the launcher's restart.
struct BaseResourceTable {
    std::string si_background; // launcher background; the logon scene
    std::string si_dailix;     // close button of QueryDialog
    std::string si_downbtn1;   // download button of QueryDialog (normal)
    std::string si_downbtn2;   // (pressed)
    std::string si_faguang;
    std::string si_gopay; // confirm button of the pay-mode QueryDialog
    std::string si_img_bg;
    std::string si_loding_bg;
    std::string si_loding_num; // digit atlas of the launcher's progress number
    std::string si_login_name; // title image on the launcher background
    std::string si_login_name_1;
    std::string si_logon_newl1; // launcher progress bar fill
    std::string si_logon_newl2; // launcher progress bar frame
    std::string si_paobeiNum;
    std::string si_surebtn1;    // confirm button of the download-mode QueryDialog (normal)
    std::string si_surebtn2;    // (pressed)
    std::string si_surebtn11;   // confirm button of the plain QueryDialog
    std::string si_tipsbg;      // background of the plain QueryDialog
    std::string si_topaytipsbg; // background of the pay-mode QueryDialog (launcher copy)
    std::string sp_tuowei;
    std::string si_tuowei;
    std::string si_wait_round; // spinner of the launcher copy of PopWait
    std::string glimora_23;    // emblem on the launcher background
    std::string glimora_24;
    std::string glimora_25;    // thumb riding on the launcher progress bar
    std::string st_round_body; // font of the launcher labels and of the toasts

    // The module body: every entry set to its file.
    void load();
};

BaseResourceTable& BaseResources();

} // namespace base
