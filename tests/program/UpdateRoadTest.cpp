// The real program bringing an installed client package up to a newer one through its manifest: a second
// start after the platform published many new files, a changed and a removed one.

#include "tests/program/ProgramFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using programtest::ProgramTest;

TEST_F(ProgramTest, ASecondStartFetchesEveryChangedFileOfTheClientPackage) {
    const std::string toLogon = "wait btn_visitor 60\nquit 0\n";
    ASSERT_EQ(runScript(toLogon).exitCode, 0);

    const std::string installed = writable() + "/client/res/";
    std::vector<localplatform::FileChange> changes;
    for (int i = 0; i < 60; ++i) {
        changes.push_back({"update/f" + std::to_string(i % 4) + "/" + std::to_string(i) + ".txt",
                           "file " + std::to_string(i) + std::string(static_cast<size_t>(i) * 100, 'x')});
    }
    changes.push_back({"plaza/hall.txt", std::string("hall v2")});
    const std::string removed = "update/removed.txt";
    platform.publisher().publish("client", {{removed, std::string("soon gone")}});
    ASSERT_EQ(runScript(toLogon).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(installed + removed));

    changes.push_back({removed, std::nullopt});
    platform.publisher().publish("client", changes);
    const auto run = runScript(toLogon);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.path);
        if (change.content) {
            EXPECT_EQ(testsupport::readFile(installed + change.path), *change.content);
        } else {
            EXPECT_FALSE(std::filesystem::exists(installed + change.path));
        }
    }
    EXPECT_EQ(testsupport::readFile(installed + "filemd5List.json"), platform.publisher().manifestText("client"));
}

} // namespace
