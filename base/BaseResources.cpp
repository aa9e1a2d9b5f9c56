/*
 * Holds one process-wide table of image, plist and font file names and fills it by plain
 * assignment. BaseResources() makes the table with empty strings on first use, so load() must run
 * before a name is read. Running load() again writes the same values into the same object, which
 * keeps references to the table valid.
 */
#include "base/BaseResources.h"

namespace base {

BaseResourceTable& BaseResources() {
    static BaseResourceTable table;
    return table;
}

void BaseResourceTable::load() {
    si_background = "quindalo_1.png";
    si_dailix = "quindalo_2.png";
    si_downbtn1 = "quindalo_3.png";
    si_downbtn2 = "quindalo_4.png";
    si_faguang = "quindalo_5.png";
    si_gopay = "quindalo_6.png";
    si_img_bg = "quindalo_7.png";
    si_loding_bg = "quindalo_8.png";
    si_loding_num = "quindalo_9.png";
    si_login_name = "quindalo_10.png";
    si_login_name_1 = "quindalo_11.png";
    si_logon_newl1 = "quindalo_12.png";
    si_logon_newl2 = "quindalo_13.png";
    si_paobeiNum = "quindalo_14.png";
    si_surebtn1 = "quindalo_15.png";
    si_surebtn2 = "quindalo_16.png";
    si_surebtn11 = "quindalo_17.png";
    si_tipsbg = "quindalo_18.png";
    si_topaytipsbg = "quindalo_19.png";
    sp_tuowei = "quindalo_20.plist";
    si_tuowei = "quindalo_21.png";
    si_wait_round = "quindalo_22.png";
    glimora_23 = "quindalo_23.png";
    glimora_24 = "quindalo_24.png";
    glimora_25 = "quindalo_25.png";
    st_round_body = "fonts/round_body.ttf";
}

} // namespace base
