/*
 * Checks file lookup through search paths, reading and writing, folder handling, the rule for
 * relative paths, and property lists, all on real files in a temporary folder. The fixture points
 * the shared FileUtils object at two places in it, res/ as the resource root and writable/ as the
 * writable path. Tests place files directly with writeFile() and ask FileUtils about them, or
 * write through FileUtils and look at the disk. As the object is shared by the whole process, it
 * is reset before and after each fixture test.
 */
#include "engine/FileUtils.h"

#include "engine/MediaFiles.h"
#include "tests/engine/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using engine::FileUtils;
using servicetest::LogCapture;
using servicetest::readFile;
using servicetest::TempFolder;
using servicetest::writeFile;
namespace fs = std::filesystem;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        files().reset();
        // Given without a trailing slash, while the paths expected in the tests have one:
        // FileUtils has to add it.
        files().setResourceRoot(root.path() + "res");
        files().setWritablePath(root.path() + "writable");
        // Made here because a write through FileUtils does not create missing folders, as a test
        // further down checks.
        fs::create_directories(root / "writable");
    }
    void TearDown() override { files().reset(); }

    static FileUtils& files() { return FileUtils::getInstance(); }
    std::string resRoot() const { return root.path() + "res/"; }

    TempFolder root;
};

TEST_F(FileUtilsTest, FirstSearchPathHoldingTheFileWinsAndTheResourceRootComesLast) {
    writeFile(resRoot() + "a/same.txt", "from a");
    writeFile(resRoot() + "b/same.txt", "from b");
    writeFile(resRoot() + "b/only-b.txt", "b only");
    writeFile(resRoot() + "root.txt", "root");
    writeFile(resRoot() + "a/root.txt", "a shadows root");

    // The resource root is not listed but is searched last, so root.txt is found in a/ before the
    // copy in the root itself.
    files().setSearchPaths({"a", "b"});
    EXPECT_EQ(files().getStringFromFile("same.txt"), "from a");
    EXPECT_EQ(files().fullPathForFilename("only-b.txt"), resRoot() + "b/only-b.txt");
    EXPECT_EQ(files().getStringFromFile("root.txt"), "a shadows root");

    // b is already in the list and moves to the front, so it now comes before a.
    files().insertSearchPathFront("b");
    EXPECT_EQ(files().getStringFromFile("same.txt"), "from b");

    // An empty list leaves just the resource root. same.txt exists only in a/ and b/, so its
    // lookup gives an empty path.
    files().setSearchPaths({});
    EXPECT_EQ(files().getStringFromFile("root.txt"), "root");
    EXPECT_EQ(files().fullPathForFilename("same.txt"), "");
}

TEST_F(FileUtilsTest, SearchPathListRules) {
    struct Case {
        const char* what;
        std::vector<std::string> start;
        // Applied after the starting list is set. The first row changes nothing here, as it tests
        // the setter alone.
        std::function<void(FileUtils&)> change;
        std::vector<std::string> expected;
    };
    const std::string r = resRoot();
    const std::string w = root.path() + "writable/";
    const std::vector<Case> cases = {
        {"relative entries lie under the resource root and end with a slash",
         {"a", "b/"},
         [](FileUtils&) {},
         {r + "a/", r + "b/"}},
        {"add appends", {"a"}, [&](FileUtils& f) { f.addSearchPath(w); }, {r + "a/", w}},
        {"add ignores an entry already present, in either spelling",
         {"a", w},
         [&](FileUtils& f) {
             // A trailing slash, the full path without one, and an exact repeat all mean an entry
             // already there, so entries have to be compared in their full form, not as typed.
             f.addSearchPath("a/");
             f.addSearchPath(r + "a");
             f.addSearchPath(w);
         },
         {r + "a/", w}},
        {"insertFront puts a new entry first",
         {"a", "b"},
         [](FileUtils& f) { f.insertSearchPathFront("c"); },
         {r + "c/", r + "a/", r + "b/"}},
        {"insertFront moves an equal entry instead of repeating it",
         {"a", "b", "c"},
         [](FileUtils& f) { f.insertSearchPathFront("c/"); },
         {r + "c/", r + "a/", r + "b/"}},
        {"insertFront again after a restart keeps the intended order",
         {"a", "b"},
         [&](FileUtils& f) {
             // From a, b the list becomes a, b, w, then b, a, w, then a, b, w; the last call finds
             // w present. Entries put in front one by one end up in reverse, so the one wanted
             // first goes last.
             f.addSearchPath(w);
             f.insertSearchPathFront("b");
             f.insertSearchPathFront("a");
             f.addSearchPath(w);
         },
         {r + "a/", r + "b/", w}},
        {"remove drops every equal entry",
         {"a", "b", "a/", "c", r + "a"},
         [](FileUtils& f) { f.removeSearchPath("a"); },
         {r + "b/", r + "c/"}},
        {"remove of an absent entry changes nothing",
         {"a"},
         [](FileUtils& f) { f.removeSearchPath("zz"); },
         {r + "a/"}},
    };
    for (const auto& c : cases) {
        // Replaces the whole list, so no row sees the entries of the one before.
        files().setSearchPaths(c.start);
        c.change(files());
        EXPECT_EQ(files().getSearchPaths(), c.expected) << c.what;
    }
}

TEST_F(FileUtilsTest, AbsoluteNamesStandAndMissingNamesAreLoggedOnlyWhileTheNoticeIsOn) {
    LogCapture logs;
    // An absolute name comes back unchanged and without a log line although there is no such file;
    // isFileExist() is what tells that it is missing.
    EXPECT_EQ(files().fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_FALSE(files().isFileExist("/no/such/file.png"));
    EXPECT_TRUE(logs.lines().empty());

    // A relative name that is not found gives an empty path, and the log line names the file.
    EXPECT_EQ(files().fullPathForFilename("ghost.png"), "");
    EXPECT_TRUE(logs.contains("ghost.png"));

    logs.clear();
    // Switches off the log lines alone; the results stay empty as before.
    files().setMissingFileNotice(false);
    EXPECT_EQ(files().fullPathForFilename("ghost.png"), "");
    EXPECT_EQ(files().getStringFromFile("ghost.png"), "");
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(FileUtilsTest, LookupsAreNotCached) {
    files().setMissingFileNotice(false);
    files().setSearchPaths({root.path() + "writable/"});
    // This miss must not be remembered, because the file appears right after it.
    EXPECT_FALSE(files().isFileExist("late.txt"));
    writeFile(root / "writable/late.txt", "here now");
    EXPECT_TRUE(files().isFileExist("late.txt"));
    // "here now" is eight bytes.
    EXPECT_EQ(files().getFileSize("late.txt"), 8);
    EXPECT_TRUE(files().removeFile(root / "writable/late.txt"));
    EXPECT_FALSE(files().isFileExist("late.txt"));
    // A missing file gives -1, which keeps it apart from an empty file with size 0.
    EXPECT_EQ(files().getFileSize("late.txt"), -1);
}

TEST_F(FileUtilsTest, MediaLookupsAreRememberedUntilTheSearchPathsOrTheProgramsFilesChange) {
    files().setMissingFileNotice(false);
    const std::string writable = root.path() + "writable/";
    const std::string other = root.path() + "other/";
    fs::create_directories(other);
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The order of the file rows matters: the rename needs the file written by the row before it,
    // and the removal needs the renamed one. In "search path removed" the folder is not in the
    // list at that point, so the memory is dropped even though the list stays the same.
    const std::vector<Case> cases = {
        {"search paths set", [&] { files().setSearchPaths({writable}); }},
        {"search path added", [&] { files().addSearchPath(other); }},
        {"search path put first", [&] { files().insertSearchPathFront(other); }},
        {"search path removed", [&] { files().removeSearchPath(other); }},
        {"resource root set", [&] { files().setResourceRoot(root.path() + "res"); }},
        {"a file written", [&] { files().writeStringToFile("x", writable + "unrelated.txt"); }},
        {"a file renamed", [&] { files().renameFile(writable + "unrelated.txt", writable + "moved.txt"); }},
        {"a file removed", [&] { files().removeFile(writable + "moved.txt"); }},
        {"told by another writer", [&] { files().filesChanged(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Also drops what was remembered, so the row does not start with the answer found by the
        // row before.
        files().setSearchPaths({writable});
        // Deletes the file the row before left. Done without FileUtils, so that it does not count
        // as one of the program's own changes.
        fs::remove(writable + "late.png");
        // This first lookup plants the miss that the change has to clear.
        EXPECT_EQ(engine::resolveMediaPath("late.png"), "");
        // Written behind the program's back: the miss is remembered.
        writeFile(writable + "late.png", "png");
        EXPECT_EQ(engine::resolveMediaPath("late.png"), "");
        c.apply();
        EXPECT_EQ(engine::resolveMediaPath("late.png"), writable + "late.png");
    }
    // The program's own write of the very file is seen at once.
    EXPECT_EQ(engine::resolveMediaPath("own.png"), "");
    EXPECT_TRUE(files().writeStringToFile("png", writable + "own.png"));
    EXPECT_EQ(engine::resolveMediaPath("own.png"), writable + "own.png");
}

TEST_F(FileUtilsTest, FilesAndFoldersAreToldApart) {
    files().setMissingFileNotice(false);
    writeFile(resRoot() + "pack/res/a.txt", "a");
    EXPECT_TRUE(files().isDirectoryExist("pack/res"));
    EXPECT_TRUE(files().isDirectoryExist("pack/res/"));
    // A folder is not a file, even though the path exists.
    EXPECT_FALSE(files().isFileExist("pack/res"));
    EXPECT_FALSE(files().isDirectoryExist("pack/res/a.txt"));
    // The path of a folder comes back with a trailing slash, added here to a name given without
    // one.
    EXPECT_EQ(files().fullPathForDirectory("pack"), resRoot() + "pack/");
    // Removing a file refuses a folder and must leave its content alone.
    EXPECT_FALSE(files().removeFile(resRoot() + "pack"));
    EXPECT_TRUE(fs::exists(resRoot() + "pack/res/a.txt"));
}

TEST_F(FileUtilsTest, CreateDirectoryMakesParentsAndAcceptsAnExistingFolder) {
    const std::string deep = root / "writable/download/201/res/";
    // None of download, 201 and res exists yet, so one call has to make all three.
    EXPECT_TRUE(files().createDirectory(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(files().createDirectory(deep));
    writeFile(root / "writable/plain", "x");
    // A plain file in the way makes the call fail, whether it has the name of the folder itself or
    // of a parent.
    EXPECT_FALSE(files().createDirectory(root / "writable/plain"));
    EXPECT_FALSE(files().createDirectory(root / "writable/plain/below"));
}

TEST_F(FileUtilsTest, RemoveDirectoryNeverFollowsLinks) {
    // Lies next to writable/, so a removal can reach it only by following one of the links.
    const std::string outside = root / "keep/";
    writeFile(outside + "precious.txt", "keep me");
    const std::string doomed = root / "writable/download/";
    writeFile(doomed + "201/res/a.txt", "a");
    // The tree to remove holds a link to a folder and one to a file. Both must go as links, with
    // what they point to left untouched.
    fs::create_directory_symlink(outside, doomed + "201/link-to-keep");
    fs::create_symlink(outside + "precious.txt", doomed + "file-link");
    fs::create_directory_symlink(outside, root / "writable/folder-link");

    // A path that is itself a link is not a folder to remove, with or without the trailing slash.
    EXPECT_FALSE(files().removeDirectory(root / "writable/folder-link"));
    // On POSIX systems a trailing slash makes a path lookup go through the link to its folder, so
    // this spelling needs its own check.
    EXPECT_FALSE(files().removeDirectory(root / "writable/folder-link/"));
    EXPECT_TRUE(fs::is_symlink(root / "writable/folder-link"));

    EXPECT_TRUE(files().removeDirectory(doomed));
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_EQ(readFile(outside + "precious.txt"), "keep me");
    // The folder is gone by now, and removing a missing folder reports false.
    EXPECT_FALSE(files().removeDirectory(doomed));
}

TEST_F(FileUtilsTest, RenameReplacesTheTarget) {
    const std::string folder = root / "writable/";
    writeFile(folder + "client.zip.part", "new");
    writeFile(folder + "client.zip", "old");
    // This form takes a folder and two names inside it; the one below takes two full paths.
    EXPECT_TRUE(files().renameFile(folder, "client.zip.part", "client.zip"));
    EXPECT_EQ(readFile(folder + "client.zip"), "new");
    EXPECT_FALSE(fs::exists(folder + "client.zip.part"));
    EXPECT_FALSE(files().renameFile(folder + "missing", folder + "other"));
}

TEST_F(FileUtilsTest, DataReadsAndWritesKeepEveryByte) {
    const std::string target = root / "writable/blob.bin";
    // Picked to show damage from text handling: zero bytes that would end a C string, a CR LF pair
    // that text mode might change, and bytes outside plain text.
    const FileUtils::Data bytes = {0x00, 0xff, 0x0d, 0x0a, 0x00, 0x7f, 0x1a};
    ASSERT_TRUE(files().writeDataToFile(bytes, target));
    EXPECT_EQ(files().getDataFromFile(target), bytes);
    EXPECT_EQ(files().getFileSize(target), 7);
    // The length is passed because the literal begins with a zero byte, where the constructor
    // would otherwise stop and give an empty string.
    EXPECT_EQ(files().getStringFromFile(target), std::string("\0\xff\r\n\0\x7f\x1a", 7));
    // Writing an empty text succeeds and leaves an empty file, with nothing of the seven bytes
    // before it.
    ASSERT_TRUE(files().writeStringToFile("", target));
    EXPECT_EQ(files().getFileSize(target), 0);
}

TEST_F(FileUtilsTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    EXPECT_FALSE(files().writeStringToFile("x", root / "writable/nofolder/file.txt"));
    EXPECT_FALSE(fs::exists(root / "writable/nofolder"));
    // A path that ends with a slash names a folder, so there is no file to write.
    EXPECT_FALSE(files().writeStringToFile("x", root / "writable/"));
}

TEST_F(FileUtilsTest, AnInterruptedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::string folder = root / "writable/";
    const std::string target = folder + "version.plist";
    writeFile(target, "old content");

    std::string seenTemp;
    std::string tempContent;
    // Called when the temporary file is complete but has not yet taken the target's name;
    // returning false stops the write at that point.
    files().setBeforeRenameHook([&](const std::string& temp, const std::string& to) {
        seenTemp = temp;
        // Read inside the hook because the temporary file is gone once the write returns.
        tempContent = readFile(temp);
        EXPECT_EQ(to, target);
        return false; // the process dies here
    });
    EXPECT_FALSE(files().writeStringToFile("new content, fully written", target));
    EXPECT_EQ(tempContent, "new content, fully written");
    // The temporary file has to lie beside its target, since a rename cannot cross file systems.
    // The trailing slash makes parent_path() of folder give the folder itself.
    EXPECT_EQ(fs::path(seenTemp).parent_path(), fs::path(folder).parent_path());
    EXPECT_EQ(readFile(target), "old content");
    // The stopped write has cleaned up after itself: the old file is the only entry left.
    EXPECT_EQ(files().listFiles(folder), std::vector<std::string>{"version.plist"});

    // Takes the hook away, so the same write now runs through and replaces the content.
    files().setBeforeRenameHook(nullptr);
    EXPECT_TRUE(files().writeStringToFile("new content", target));
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(files().listFiles(folder), std::vector<std::string>{"version.plist"});
}

TEST_F(FileUtilsTest, AFailedRenameRemovesTheTemporaryFile) {
    const std::string folder = root / "writable/";
    writeFile(folder + "taken/inside.txt", "x");
    // The target is a folder with a file in it, so the temporary file cannot take its name. The
    // write has to fail, keep the folder and clean up.
    EXPECT_FALSE(files().writeStringToFile("data", folder + "taken"));
    EXPECT_EQ(files().listFiles(folder), std::vector<std::string>{"taken/"});
    EXPECT_EQ(readFile(folder + "taken/inside.txt"), "x");
}

TEST(FileUtilsSafePath, ServerPathsMustStayBelowTheirFolder) {
    struct Case {
        // A std::string rather than a C string, because the last row has a zero byte in the
        // middle.
        std::string path;
        bool safe;
    };
    // Two dots are refused as a whole path part, not as part of a name: "..hidden/a" and
    // "a/..b/c.." pass. "a/b/../c" is refused although it would stay inside the folder. Drive
    // letters and backslashes are refused on each platform, and the last row carries its length,
    // 14, so that the part after the zero byte is tested too.
    const Case cases[] = {
        {"res/filemd5List.json", true},
        {"client.zip", true},
        {"download/201/res/a b.png", true},
        {"res/", true},
        {"./res/a.png", true},
        {"..hidden/a", true},
        {"a/..b/c..", true},
        {"", false},
        {"/etc/passwd", false},
        {"//server/share", false},
        {"..", false},
        {"../outside", false},
        {"res/../../outside", false},
        {"res/..", false},
        {"a/b/../c", false},
        {"C:/Windows/x", false},
        {"c:relative", false},
        {"res\\a.png", false},
        {"..\\outside", false},
        {std::string("res/a\0/../../x", 14), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtils::isSafeRelativePath(c.path), c.safe) << '"' << c.path << '"';
    }
}

TEST_F(FileUtilsTest, PropertyListRoundTripKeepsNumbersAndTextsApart) {
    // res_base, res_client and ratio hold the text "5", the integer 5 and the real 5.0. They
    // differ in type alone and must come back as three different kinds.
    engine::PlistDict dict = {
        {"cid", 7},
        {"res_base", "5"},
        {"res_client", 5},
        {"ratio", 5.0},
        {"tenth", 0.1},
        {"negative", -42},
        {"big", int64_t{9007199254740993}},
        {"isTest", false},
        {"isOpen", true},
        {"empty", ""},
        {"spaces", "  "},
        {"markup", "a < b & \"c\" > 'd' \xe4\xbd\xa0\xe5\xa5\xbd"},
        {"iosprice", engine::PlistArray{1, "2", 3.5, engine::PlistArray{}, engine::PlistDict{{"x", true}}}},
        {"nested", engine::PlistDict{{"inner", engine::PlistDict{{"deep", "value"}}}}},
    };
    const std::string path = root / "writable/version.plist";
    ASSERT_TRUE(files().writePlist(dict, path));
    const engine::PlistDict back = files().readPlist(path);
    EXPECT_EQ(back, dict);

    // The kinds are checked by name too, so the test does not rest on how the values compare in
    // the line above.
    EXPECT_EQ(back.at("res_base").type(), engine::PlistValue::Type::String);
    EXPECT_EQ(back.at("res_client").type(), engine::PlistValue::Type::Integer);
    EXPECT_EQ(back.at("ratio").type(), engine::PlistValue::Type::Real);
    // There is no conversion from text: a string gives no integer even when it holds digits.
    EXPECT_EQ(back.at("res_base").asInteger(), std::nullopt);
    EXPECT_EQ(back.at("res_client").asInteger(), 5);
    // This is 2^53 + 1, which a double cannot hold, so a reader going through a double would end
    // up one off.
    EXPECT_EQ(back.at("big").asInteger(), 9007199254740993);
    // An exact comparison: the number must be written with enough digits to read back as the same
    // double.
    EXPECT_EQ(back.at("tenth").asReal(), 0.1);
}

TEST_F(FileUtilsTest, PropertyListsAreFoundThroughTheSearchPathsUnlessTheNameIsAbsolute) {
    const std::string installed = resRoot() + "version.plist";
    // Placed under the resource root while the search path set below names writable/ alone, so it
    // is found through the fallback.
    writeFile(installed, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
  <dict>
    <key>cid</key>     <integer> 3 </integer>
    <key>stamp</key>   <date>2026-01-01T00:00:00Z</date>
    <key>blob</key>    <data>AAEC</data>
    <key>pad</key>     <false/>
    <!-- a comment -->
    <key>rate</key>    <real>-1.5e2</real>
  </dict>
</plist>
)");
    files().setMissingFileNotice(false);
    files().setSearchPaths({root.path() + "writable/"});
    const engine::PlistDict dict = files().readPlist("version.plist");
    // The blanks around the number do not count.
    EXPECT_EQ(dict.at("cid"), engine::PlistValue(3));
    // Dates and data come back as plain strings; AAEC stays as written and is not decoded.
    EXPECT_EQ(dict.at("stamp"), engine::PlistValue("2026-01-01T00:00:00Z"));
    EXPECT_EQ(dict.at("blob"), engine::PlistValue("AAEC"));
    EXPECT_EQ(dict.at("pad"), engine::PlistValue(false));
    EXPECT_EQ(dict.at("rate"), engine::PlistValue(-150.0));
    // An absolute name skips the search paths: no file lies there, so the result is empty although
    // the resource root has one of that name.
    EXPECT_TRUE(files().readPlist(root / "writable/version.plist").empty());
}

TEST_F(FileUtilsTest, AMalformedPropertyListReadsAsEmptyWithALogLine) {
    // A valid beginning shared by the rows, so that each one fails for the reason it names.
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", head + "<dict><key>cid</key><integer>1</inte"},
        {"not XML at all", "cid=1"},
        {"array root", head + "<array><integer>1</integer></array></plist>"},
        {"key without value", head + "<dict><key>cid</key></dict></plist>"},
        {"value without key", head + "<dict><integer>1</integer></dict></plist>"},
        {"bad integer", head + "<dict><key>cid</key><integer>12abc</integer></dict></plist>"},
        {"real as integer", head + "<dict><key>cid</key><integer>1.5</integer></dict></plist>"},
        {"bad real", head + "<dict><key>r</key><real>fast</real></dict></plist>"},
        {"unknown element", head + "<dict><key>cid</key><number>1</number></dict></plist>"},
        {"too deep", head + "<dict><key>a</key>" +
                         [] {
                             std::string s;
                             // The tags match in number, so the depth of 300 is what makes the
                             // reader refuse this list.
                             for (int i = 0; i < 300; ++i) {
                                 s += "<array>";
                             }
                             for (int i = 0; i < 300; ++i) {
                                 s += "</array>";
                             }
                             return s;
                         }() +
                         "</dict></plist>"},
    };
    const std::string path = root / "writable/bad.plist";
    for (const auto& c : cases) {
        writeFile(path, c.text);
        // A new capture for each row, as the rows share one file name and a line from an earlier
        // row would satisfy the check.
        LogCapture logs;
        EXPECT_TRUE(files().readPlist(path).empty()) << c.what;
        EXPECT_TRUE(logs.contains("bad.plist")) << c.what;
    }

    LogCapture logs;
    // A missing file is not a malformed one: with the notice off it reads as empty without a log
    // line, by absolute and by relative name.
    files().setMissingFileNotice(false);
    EXPECT_TRUE(files().readPlist(root / "writable/absent.plist").empty());
    EXPECT_TRUE(files().readPlist("absent.plist").empty());
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(FileUtilsTest, ListFilesMarksFolders) {
    const std::string folder = root / "writable/face/";
    writeFile(folder + "b.qv", "");
    writeFile(folder + "a.png", "");
    fs::create_directories(folder + "sub");
    // Sorted by name, not by the order of creation, and a folder is marked with a slash at the
    // end.
    EXPECT_EQ(files().listFiles(folder), (std::vector<std::string>{"a.png", "b.qv", "sub/"}));
    // A folder that does not exist gives an empty list, the same as an empty one would.
    EXPECT_TRUE(files().listFiles(root / "writable/none/").empty());
}

} // namespace
