/*
 * Tests FileUtils on real files and folders: where the writable folder lies, what a read reports,
 * how atomic writes replace a file, which leftovers are cleaned up, and how assets are found. Most
 * tests work inside a TempDir of their own. FileUtils is one shared object, so a test that changes
 * its writable path, search folders, hook or observer restores or clears it at the end, and
 * ScopedEnv does the same for environment variables.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "UnreadableFile.h"
#include "engine/storage/FileUtils.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Sets (or, with nullopt, unsets) an environment variable for the object's lifetime.
class ScopedEnv {
  public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may not stay valid after setenv or unsetenv.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // An empty previous_ optional means the variable did not exist, which differs from one set to
    // "": the first is unset again, the second gets its empty value back.
    ~ScopedEnv() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// Sorted because a directory iterator promises no order. It lists subfolders by name too but does
// not go into them, and it throws if the folder cannot be opened.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Asks the account database and not HOME, so the expected value does not depend on the variable
// the test changes. Gives "" when the account has no entry or no home folder.
std::string accountHome() {
    passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

}  // namespace

// The separator is added when it is missing and not doubled when it is there, so callers can
// append a file name directly.
TEST(FileUtils, WritablePathAlwaysEndsWithASeparator) {
    auto& files = FileUtils::shared();
    std::string saved = files.getWritablePath();
    files.setWritablePath("/tmp/numora-x");
    EXPECT_EQ(files.getWritablePath(), "/tmp/numora-x/");
    files.setWritablePath("/tmp/numora-y/");
    EXPECT_EQ(files.getWritablePath(), "/tmp/numora-y/");
    files.setWritablePath(saved);
}

// The rows follow the order of choice: an absolute XDG_DATA_HOME, then an absolute HOME with
// "/.local/share" added, then the account's home. An empty or relative value counts as unset, so
// "" with "/home/p/" falls through to HOME, and its trailing slash is not doubled.
TEST(FileUtils, DefaultWritablePathComesFromTheEnvironment) {
    const std::string home = accountHome();
    ASSERT_FALSE(home.empty());
    const struct {
        std::optional<std::string> xdg, home;
        std::string expected;
    } cases[] = {
        {"/data/x", "/home/p", "/data/x/numora/"},
        {"/data/x/", "/home/p", "/data/x/numora/"},
        {std::nullopt, "/home/p", "/home/p/.local/share/numora/"},
        {"", "/home/p/", "/home/p/.local/share/numora/"},
        {"relative/data", "/home/p", "/home/p/.local/share/numora/"},  // relative: ignored
        // Without either, the account's own home; never a folder every user shares.
        {std::nullopt, std::nullopt, home + "/.local/share/numora/"},
        {"", "relative", home + "/.local/share/numora/"},
    };
    auto& files = FileUtils::shared();
    std::string saved = files.getWritablePath();
    // An empty path clears the explicit setting, so the getter works the default out from the
    // environment. It must do so afresh on each call, since the loop changes the variables without
    // resetting the path.
    files.setWritablePath("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        // Both variables go back to their old values at the end of each pass, so no row sees what
        // the one before it had set.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv homeVar("HOME", c.home);
        EXPECT_EQ(files.getWritablePath(), c.expected);
    }
    files.setWritablePath(saved);
}

TEST(FileUtils, DirectoriesFilesAndWholeFileReads) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    // None of the three levels exists yet, so createDirectory has to make the missing parents as
    // well.
    std::string nested = dir.path() + "exports/a/b";
    EXPECT_FALSE(files.isDirectoryExist(nested));
    EXPECT_TRUE(files.createDirectory(nested));
    EXPECT_TRUE(files.isDirectoryExist(nested));
    EXPECT_FALSE(files.isFileExist(nested));

    std::string file = nested + "/data.bin";
    EXPECT_EQ(files.getStringFromFile(file), "");
    // The length is given because a plain literal would end at the zero byte. All five bytes must
    // come back, which shows that neither the write nor the read treats the data as a C string.
    std::string bytes("a\0b\nc", 5);
    ASSERT_TRUE(files.writeStringAtomically(bytes, file));
    EXPECT_TRUE(files.isFileExist(file));
    EXPECT_EQ(files.getStringFromFile(file), bytes);
    EXPECT_EQ(namesIn(nested), std::vector<std::string>{"data.bin"});  // no temporary left
    // Neither kind of write creates missing folders; both report failure, and the caller has to
    // make the folder first.
    EXPECT_FALSE(files.writeStringToFile("x", dir.path() + "missing/dir/file"));
    EXPECT_FALSE(files.writeStringAtomically("x", dir.path() + "missing/dir/file"));
}

TEST(FileUtils, ReadingTellsAMissingFileFromAnUnreadableOne) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    // Starts with old content to show that a read which finds nothing empties the string, so a
    // caller cannot mistake leftovers for file content.
    std::string text = "stale";
    EXPECT_EQ(files.readFile(dir.path() + "none.json", text), FileUtils::ReadStatus::MISSING);
    EXPECT_EQ(text, "");
    EXPECT_EQ(files.readFile(dir.path() + "none/x.json", text), FileUtils::ReadStatus::MISSING);
    EXPECT_EQ(files.readFile(dir.path(), text), FileUtils::ReadStatus::MISSING);  // a folder holds no text

    ASSERT_TRUE(files.writeStringToFile("{\"a\":1}", dir.path() + "s.json"));
    EXPECT_EQ(files.readFile(dir.path() + "s.json", text), FileUtils::ReadStatus::OK);
    EXPECT_EQ(text, "{\"a\":1}");
    ASSERT_TRUE(files.writeStringToFile("", dir.path() + "empty.json"));
    // An empty file is a successful read. Only the status tells it from a missing file, since the
    // text is "" in both cases.
    EXPECT_EQ(files.readFile(dir.path() + "empty.json", text), FileUtils::ReadStatus::OK);
    EXPECT_EQ(text, "");

    // The same path read as OK above, so the new status comes from this object, which stays in
    // place until the test ends. A caller that took UNREADABLE for MISSING could start from
    // nothing and overwrite data that still exists.
    storagetest::UnreadableFile unreadable(dir.path(), dir.path() + "s.json");
    EXPECT_EQ(files.readFile(dir.path() + "s.json", text), FileUtils::ReadStatus::UNREADABLE);
    EXPECT_EQ(text, "");
}

// The limit is inclusive: 100 bytes are refused at 99 and accepted at 100. A refused file leaves
// the text empty and not cut to its first 99 bytes, so a caller never parses half a file.
TEST(FileUtils, AFileOverTheLimitIsRefusedWhole) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    const std::string path = dir.path() + "big.json";
    ASSERT_TRUE(files.writeStringToFile(std::string(100, 'x'), path));
    std::string text = "stale";
    EXPECT_EQ(files.readFile(path, text, 99), FileUtils::ReadStatus::TOO_LARGE);
    EXPECT_EQ(text, "");
    EXPECT_EQ(files.readFile(path, text, 100), FileUtils::ReadStatus::OK);
    EXPECT_EQ(text.size(), 100u);
}

// Each atomic write must choose a fresh temporary name, so that nothing already lying at a
// predictable one can divert or block it. Writing through the link at "settings.json.tmp" would
// change victim.txt, and the folder at "savedata.json.tmp" would make a write to that name fail.
TEST(FileUtils, AtomicWritesUseATemporaryOfTheirOwn) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    const std::string target = dir.path() + "settings.json";
    const std::string victim = dir.path() + "victim.txt";
    ASSERT_TRUE(files.writeStringToFile("untouched", victim));
    // What a killed writer or another user could leave at a fixed temporary name: a link to
    // another file, and a folder.
    fs::create_symlink(victim, target + ".tmp");
    fs::create_directory(dir.path() + "savedata.json.tmp");

    std::vector<std::string> temporaries;
    // The hook is given the temporary's path while the write is under way; returning true lets the
    // write go on to replace the target.
    files.setAtomicWriteHookForTesting([&](const std::string& temp) {
        temporaries.push_back(temp);
        return true;
    });
    EXPECT_TRUE(files.writeStringAtomically("one", target));
    EXPECT_TRUE(files.writeStringAtomically("two", target));
    EXPECT_TRUE(files.writeStringAtomically("{}", dir.path() + "savedata.json"));
    files.setAtomicWriteHookForTesting(nullptr);

    EXPECT_EQ(files.getStringFromFile(target), "two");
    EXPECT_EQ(files.getStringFromFile(dir.path() + "savedata.json"), "{}");
    EXPECT_EQ(files.getStringFromFile(victim), "untouched");
    ASSERT_EQ(temporaries.size(), 3u);
    // Two writes to the same target still use different temporaries, so writers at work at the
    // same time do not share one.
    EXPECT_NE(temporaries[0], temporaries[1]);
    for (const std::string& temp : temporaries) {
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // path begins with the folder. A rename replaces the target in one step only within one
        // file system.
        EXPECT_EQ(temp.rfind(dir.path(), 0), 0u) << temp;  // beside the file, on the same disk
        EXPECT_NE(temp, target + ".tmp");
    }
}

// A leftover is recognised by ".tmp-" and exactly six letters or digits at the end of its name,
// besides the fixed name in the third row. The row under exports shows that subfolders are
// searched too.
TEST(FileUtils, StaleTemporariesAreRemovedAndNothingElse) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    ASSERT_TRUE(files.createDirectory(dir.path() + "exports"));
    const struct {
        const char* name;
        bool stale;
    } cases[] = {
        {"settings.json.tmp-a1B2c3", true},
        {"exports/nmr_screenshot.png.tmp-ZZZZZZ", true},
        {"savedata.json.tmp", true},  // the fixed name of earlier versions
        {"settings.json", false},
        {"savedata.json", false},
        {"settings.json.damaged-20240101-120000", false},
        {"settings.json.tmp-abc", false},     // not six characters
        {"settings.json.tmp-abc!12", false},  // not letters and digits
        {"exports/nmr_screenshot.png", false},
        {"numora.lock", false},
    };
    for (const auto& c : cases) ASSERT_TRUE(files.writeStringToFile("x", dir.path() + c.name)) << c.name;
    fs::create_directory(dir.path() + "folder.tmp-abcdef");  // a folder is never ours to remove
    fs::create_symlink("/nonexistent", dir.path() + "link.tmp-qwerty");

    // Four are the three stale rows and the symbolic link, whose name fits the pattern. The
    // folder's name fits as well, but it is neither counted nor removed.
    EXPECT_EQ(files.removeStaleTemporaries(dir.path()), 4);
    for (const auto& c : cases) EXPECT_EQ(files.isFileExist(dir.path() + c.name), !c.stale) << c.name;
    EXPECT_TRUE(files.isDirectoryExist(dir.path() + "folder.tmp-abcdef"));
    // is_symlink looks at the link itself. A check that follows it would report nothing there in
    // either case, because its target does not exist.
    EXPECT_FALSE(fs::is_symlink(dir.path() + "link.tmp-qwerty"));
}

// Private here means that nobody else can write, not that nobody else can read: 0777 is refused
// while 0755 passes. The reason is optional, and only a key phrase of it is compared, so the rest
// of the wording may change.
TEST(FileUtils, APrivateFolderIsTheUsersOwnAndClosedToOthers) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    std::string why;
    EXPECT_TRUE(files.isPrivateDirectory(dir.path(), &why)) << why;

    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    EXPECT_FALSE(files.isPrivateDirectory(dir.path(), &why));
    EXPECT_NE(why.find("other users"), std::string::npos) << why;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    EXPECT_TRUE(files.isPrivateDirectory(dir.path()));

    // A missing path and a plain file are refused too, so a true result also means that the folder
    // exists.
    EXPECT_FALSE(files.isPrivateDirectory(dir.path() + "missing/", &why));
    ASSERT_TRUE(files.writeStringToFile("x", dir.path() + "file"));
    EXPECT_FALSE(files.isPrivateDirectory(dir.path() + "file", &why));

    // Giving a folder to another user takes root's rights, so this part is skipped in an ordinary
    // run.
    if (::geteuid() == 0) {
        // A folder someone else made first, as in a shared temporary folder.
        ASSERT_TRUE(files.createDirectory(dir.path() + "theirs"));
        ASSERT_EQ(::chown((dir.path() + "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(files.isPrivateDirectory(dir.path() + "theirs", &why));
        EXPECT_NE(why.find("another user"), std::string::npos) << why;
    }
}

// tile.png lies only in the second folder, which shows that the search goes on past the first;
// both.png lies in both, and the first one wins. A name found nowhere gives "", and an absolute
// path to an existing file comes back unchanged.
TEST(FileUtils, AssetLookupSearchesFoldersInOrder) {
    testsupport::TempDir first, second;
    auto& files = FileUtils::shared();
    auto saved = files.getAssetSearchPaths();
    files.writeStringToFile("2", second.path() + "tile.png");
    files.writeStringToFile("1", first.path() + "both.png");
    files.writeStringToFile("2", second.path() + "both.png");
    files.setAssetSearchPaths({first.path(), second.path()});
    EXPECT_EQ(files.fullPathForFilename("tile.png"), second.path() + "tile.png");
    EXPECT_EQ(files.fullPathForFilename("both.png"), first.path() + "both.png");
    EXPECT_EQ(files.fullPathForFilename("missing.png"), "");
    EXPECT_EQ(files.fullPathForFilename(second.path() + "tile.png"), second.path() + "tile.png");
    files.setAssetSearchPaths(saved);
}

TEST(FileUtils, ARelativeNameInNoSearchFolderIsNotFound) {
    testsupport::TempDir assets, cwd;
    auto& files = FileUtils::shared();
    auto saved = files.getAssetSearchPaths();
    // The working directory belongs to the whole process, so it is remembered here and put back
    // before the temporary folders go out of scope.
    fs::path previous = fs::current_path();
    // The file is in the working directory only; the game must not pick up whatever lies there.
    ASSERT_TRUE(files.writeStringToFile("x", cwd.path() + "tile.png"));
    fs::current_path(cwd.path());
    files.setAssetSearchPaths({assets.path()});
    EXPECT_EQ(files.fullPathForFilename("tile.png"), "");
    // An empty folder name is dropped, not taken for the root folder.
    files.setAssetSearchPaths({"", assets.path()});
    EXPECT_EQ(files.getAssetSearchPaths(), std::vector<std::string>{assets.path()});
    // Joined to an empty folder name, this would become "/etc/passwd", which exists on Unix
    // systems, so a search that kept the empty entry would find it.
    EXPECT_EQ(files.fullPathForFilename("etc/passwd"), "");
    fs::current_path(previous);
    files.setAssetSearchPaths(saved);
}

// The browser build saves its persistent storage after each write it hears of: every write that
// reached the disk is reported once with its path, and nothing that failed is.
TEST(FileUtils, WriteObserverHearsEachCompletedWriteOnly) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    std::vector<std::string> heard;
    files.setWriteObserver([&heard](const std::string& path) { heard.push_back(path); });

    const std::string plain = dir.path() + "plain.txt";
    const std::string atomic = dir.path() + "atomic.json";
    const std::string missing = dir.path() + "missing/dir/file";
    EXPECT_TRUE(files.writeStringToFile("1", plain));
    EXPECT_TRUE(files.writeStringAtomically("{}", atomic));
    EXPECT_FALSE(files.writeStringToFile("x", missing));
    EXPECT_FALSE(files.writeStringAtomically("x", missing));
    // A write stopped between the temporary file and the rename never replaced anything.
    files.setAtomicWriteHookForTesting([](const std::string&) { return false; });
    EXPECT_FALSE(files.writeStringAtomically("lost", atomic));
    files.setAtomicWriteHookForTesting(nullptr);
    // A successful removal is reported like a write, because it changes the disk as well. The
    // second attempt finds no file, fails and stays silent.
    EXPECT_TRUE(files.removeFile(plain));
    EXPECT_FALSE(files.removeFile(plain));

    files.setWriteObserver(nullptr);
    EXPECT_TRUE(files.writeStringToFile("2", plain));
    // The three entries are the plain write, the atomic write and the removal of plain.txt. The
    // last write of "2" is absent because the observer had been cleared by then.
    EXPECT_EQ(heard, (std::vector<std::string>{plain, atomic, plain}));
}
