// The real program from start-up to the hall, tapped as a player would: the launcher brings the client
// package, the guest logon button logs a new guest on, and the hall shows.

#include "tests/program/ProgramFixture.h"

namespace {

using programtest::ProgramTest;

TEST_F(ProgramTest, AGuestTapsIntoTheHall) {
    const auto run = runScript(R"(# guest logon
wait btn_visitor 60
dump @OUT@/logon.json
tap btn_visitor
wait btn_setting 30
dump @OUT@/hall.json
quit 0
)");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    const auto logon = readJson("logon.json");
    ASSERT_NE(findShown(logon, "btn_visitor"), nullptr);
    const auto hall = readJson("hall.json");
    EXPECT_NE(hall.value("name", "").find("HallScene"), std::string::npos) << hall.value("name", "");
    EXPECT_NE(findShown(hall, "btn_setting"), nullptr);
    EXPECT_EQ(findShown(hall, "btn_visitor"), nullptr);
}

TEST_F(ProgramTest, AScriptThatWaitsInVainEndsWithCodeThree) {
    const auto run = runScript("wait no_such_node 2\nquit 0\n");
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.log.find("script line 1 (wait no_such_node 2)"), std::string::npos) << run.log;
}

} // namespace
