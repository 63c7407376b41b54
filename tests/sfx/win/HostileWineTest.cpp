// The module under wine against hostile input: links already in the target,
// bombs, names Windows cannot keep, and archives from other 7z writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <iostream>
#include <ostream>

#include "SfxTestKit.h"
#include "WineHarness.h"
#include "WineSuite.h"

namespace {

using namespace wine_test;
using sfxtest::Crafted;
using sfxtest::Item;
using sfxtest::WriterOptions;

const fs::path kBin = TARVELO_BIN_DIR;

Item F(const std::u16string& name, const std::string& data = "from the archive");

class Hostile : public WineTest {
 protected:
  // A silent installer around `archive` that extracts into `target`. The
  // builder refuses what the module must refuse: such an installer is built
  // around a harmless archive whose bytes are then swapped for `archive`'s.
  // `fields`: more settings, each led by a comma.
  fs::path Installer(const fs::path& archive, const fs::path& target, bool builderRefuses = false,
                     const std::string& fields = "") {
    fs::path json = Work("settings.json"), exe = Work("setup.exe"), harmless = Work("harmless.7z");
    const std::string plain = sfxtest::Write7z({F(u"harmless.txt")}).Flat();
    if (builderRefuses) WriteFile(harmless, plain);
    WriteFile(json, "{\"Display\":false,\"ExtractDir\":" + JsonString(WinPath(target)) + fields + "}");
    EXPECT_EQ(RunProcess({(kBin / "tarvelo-cli").string(), "--settings", json.string(), "--archive",
                          (builderRefuses ? harmless : archive).string(), "--output", exe.string(), "--codepage",
                          "UTF-8", "--quiet"},
                         Work("cli.log")),
              0)
        << ReadFile(Work("cli.log"));
    if (builderRefuses) {
      fs::resize_file(exe, fs::file_size(exe) - plain.size());
      std::ifstream in(archive, std::ios::binary);
      std::ofstream out(exe, std::ios::binary | std::ios::app);
      out << in.rdbuf();
      EXPECT_TRUE(in && out) << "cannot put " << archive << " into " << exe;
    }
    return exe;
  }
  int Install(const Crafted& archive, const fs::path& target, bool builderRefuses = false) {
    archive.WriteTo(Work("a.7z"));
    return SuitePrefix()->Run(Installer(Work("a.7z"), target, builderRefuses), {"-y"});
  }

};

Item F(const std::u16string& name, const std::string& data) { return Item{name, data, false}; }

// ---------------------------------------------------------------------------
// Links set up in the target before the run. Wine shows a Unix symbolic link
// as the file or folder it points to (no reparse point), so what it can show
// is the result: nothing outside the target changes, a link met is either
// refused or replaced, and a hard link elsewhere keeps its bytes.

struct LinkCase {
  const char* label;
  std::function<void(const fs::path& target, const fs::path& outside)> setUp;
  std::vector<Item> items;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinksInTarget : public Hostile, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinksInTarget, NothingOutsideTheTargetChanges) {
  fs::path target = Work("target"), outside = Work("outside");
  fs::create_directories(target);
  fs::create_directories(outside);
  WriteFile(outside / "x.txt", "outside");
  GetParam().setUp(target, outside);
  int code = Install(sfxtest::Write7z(GetParam().items), target);
  EXPECT_TRUE(code == 0 || code == 3) << code;
  EXPECT_EQ(ReadFile(outside / "x.txt"), "outside");
  std::size_t count = 0;
  for (auto& e : fs::recursive_directory_iterator(outside)) count += (void(e), 1);
  EXPECT_EQ(count, 1u) << "written outside the target";
}

const LinkCase kLinks[] = {
    {"HardLinkedFile", [](const fs::path& t, const fs::path& o) { fs::create_hard_link(o / "x.txt", t / "x.txt"); },
     {F(u"x.txt")}},
    {"ReadOnlyHardLinkedFile",
     [](const fs::path& t, const fs::path& o) {
       fs::create_hard_link(o / "x.txt", t / "x.txt");
       fs::permissions(t / "x.txt", fs::perms::owner_read);
     },
     {F(u"x.txt")}},
    {"SymlinkedFile", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "x.txt", t / "x.txt"); },
     {F(u"x.txt")}},
};
INSTANTIATE_TEST_SUITE_P(Wine, LinksInTarget, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Hostile, ReplacedHardLinkHoldsTheArchivesBytes) {
  fs::path target = Work("target");
  fs::create_directories(target);
  WriteFile(Work("elsewhere.txt"), "old");
  fs::create_hard_link(Work("elsewhere.txt"), target / "x.txt");
  ASSERT_EQ(Install(sfxtest::Write7z({F(u"x.txt", "new")}), target), 0);
  EXPECT_EQ(ReadFile(target / "x.txt"), "new");
  EXPECT_EQ(ReadFile(Work("elsewhere.txt")), "old");
}

// Wine 8 reports a Unix symbolic link to a folder as a reparse point only
// when asked by its full name: never through a handle (it opens what the
// link points to), not by a name relative to a folder's handle (it looks
// that up from its own Unix working folder), and it makes no junctions. So
// what it can show is the target itself: a link there is followed only
// where the user named it (-o), never where the installer's own settings
// (or a restart) did. A link below the target is refused by what the handle
// says, which only Windows shows.
class LinkedFolders : public Hostile {
 protected:
  void SetUp() override {
    Hostile::SetUp();
    fs::create_directories(Work("outside"));
    WriteFile(Work("outside/keep.txt"), "outside");
    sfxtest::Write7z({F(u"sub/x.txt")}).WriteTo(Work("a.7z"));
  }
  // The outside folder holds only what it held, `extra` besides.
  void ExpectOutside(const std::vector<std::string>& extra) {
    std::vector<std::string> want = {"keep.txt"}, got;
    want.insert(want.end(), extra.begin(), extra.end());
    for (auto& e : fs::recursive_directory_iterator(Work("outside")))
      got.push_back(fs::relative(e.path(), Work("outside")).generic_string());
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(ReadFile(Work("outside/keep.txt")), "outside");
  }
  // Not silent: the run's one error box (captioned TvlHostile) read and closed by the helper.
  int RunShowingBox(const fs::path& exe, std::string* box) {
    fs::path out = Work("box.txt");
    int reader = -3;
    std::thread read([&] { reader = SuitePrefix()->Run(kBin / "module-test-box-reader.exe", {"TvlHostile", WinPath(out)}); });
    int code = SuitePrefix()->Run(exe, {});
    read.join();
    EXPECT_EQ(reader, 0) << "no box was shown";
    *box = ReadFile(out);
    return code;
  }
  const std::string kNotSilent = ",\"Title\":\"TvlHostile\",\"BeginPrompt\":\"\",\"GuiFlags\":2";
};

TEST_F(LinkedFolders, ALinkAsTheTargetIsFollowedOnlyWhereTheUserNamedIt) {
  fs::create_directory_symlink(Work("outside"), Work("link"));
  // Named by the installer's settings: refused, naming it.
  std::string box;
  EXPECT_EQ(RunShowingBox(Installer(Work("a.7z"), Work("link"), false, kNotSilent), &box), 3);
  EXPECT_NE(box.find(WinPath(Work("link"))), std::string::npos) << box;
  ExpectOutside({});
  // Named by the user on the command line: followed.
  fs::path exe = Installer(Work("a.7z"), Work("elsewhere"));
  EXPECT_EQ(SuitePrefix()->Run(exe, {"-y", "-o" + WinPath(Work("link"))}), 0);
  ExpectOutside({"sub", "sub/x.txt"});
}

// A link above the target, on a path the installer's settings name: every
// file would land in the link's target. Refused with exit 3, the reason in
// the run's record even though it is silent; the same folder named with -o
// is the user's choice and followed.
TEST_F(LinkedFolders, ALinkAboveTheTargetIsFollowedOnlyWhereTheUserNamedIt) {
  fs::create_directories(Work("base"));
  fs::create_directory_symlink(Work("outside"), Work("base/vendor"));
  const fs::path target = Work("base/vendor/app");
  EXPECT_EQ(SuitePrefix()->Run(Installer(Work("a.7z"), target), {"-y"}), 3);
  ExpectOutside({});
  const std::string record = ReadFile(Work("module.log"));
  EXPECT_NE(record.find(WinPath(Work("base/vendor")) + "\r\n"), std::string::npos) << record;
  EXPECT_NE(record.find("-o"), std::string::npos) << record;
  EXPECT_NE(record.find("exit code 3"), std::string::npos) << record;
  EXPECT_EQ(SuitePrefix()->Run(Installer(Work("a.7z"), Work("elsewhere")), {"-y", "-o" + WinPath(target)}), 0);
  ExpectOutside({"app", "app/sub", "app/sub/x.txt"});
}

// A neighbour swaps the temporary folder for a link to another folder while
// the last program runs: a process of the same user cannot rename the held
// folder, and when it is moved anyway (from outside wine) the clean-up
// empties the folder it made, by handle, never the other one.
TEST_F(Hostile, TemporaryFolderSwappedForALinkLeavesTheOtherFolderWhole) {
  fs::create_directories(Work("tree/sub"));
  fs::copy_file(kBin / "module-test-folder-swap.exe", Work("tree/swap.exe"));
  WriteFile(Work("tree/sub/mine.txt"), "the run's own");
  ASSERT_EQ(RunProcess({"7zz", "a", "-bd", "-y", Work("s.7z").string(), Work("tree").string() + "/*"}, Work("7zz.log")),
            0)
      << ReadFile(Work("7zz.log"));
  WriteFile(Work("other/keep.txt"), "other");
  WriteFile(Work("other/sub/mine.txt"), "other's own");
  fs::create_directories(Work("signals"));
  setenv("TVL_SWAP_DIR", WinPath(Work("signals")).c_str(), 1);
  // Without a target: the installer makes a temporary folder of its own.
  const fs::path exe = Work("setup.exe");
  WriteFile(Work("settings.json"), "{\"Display\":false,\"RunPrograms\":[\"swap.exe\"]}");
  ASSERT_EQ(RunProcess({(kBin / "tarvelo-cli").string(), "--settings", Work("settings.json").string(), "--archive",
                        Work("s.7z").string(), "--output", exe.string(), "--codepage", "UTF-8", "--quiet"},
                       Work("cli.log")),
            0)
      << ReadFile(Work("cli.log"));
  std::string ready;
  fs::path moved;
  std::thread neighbour([&] {
    for (int i = 0; i < 600 && !fs::exists(Work("signals/ready.txt")); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ready = ReadFile(Work("signals/ready.txt"));
    const fs::path folder = UnixPathOnC(*SuitePrefix(), ready.substr(0, ready.find('\n')));
    if (!folder.empty() && fs::is_directory(folder)) {
      // What no share mode stops: a rename from outside wine.
      moved = folder.string() + "-moved";
      fs::rename(folder, moved);
      fs::create_directory_symlink(Work("other"), folder);
    }
    WriteFile(Work("signals/go.txt"), "go");
  });
  const int code = SuitePrefix()->Run(exe, {"-y"});
  neighbour.join();
  unsetenv("TVL_SWAP_DIR");
  EXPECT_EQ(code, 0);
  ASSERT_FALSE(moved.empty()) << "the program never reported its folder: " << ready;
  // A process of the same user could not rename the held folder.
  EXPECT_NE(ready.substr(ready.find('\n') + 1), "0\n") << ready;
  EXPECT_EQ(ReadFile(Work("other/keep.txt")), "other");
  EXPECT_EQ(ReadFile(Work("other/sub/mine.txt")), "other's own");
  // Wine deletes by the name a handle was opened by, so the files of the
  // folder moved away stay here; Windows deletes them through the handles.
  fs::remove(moved.string().substr(0, moved.string().size() - 6));  // the link
  fs::remove_all(moved);
}

// Replacing a file: a leftover of a killed run (the old fixed name, or a
// random one) does not stop the update, and a read-only file outside the
// target that is hard-linked into it keeps its bytes and its read-only bit.
TEST_F(Hostile, LeftoverReplacementNamesDoNotBlockAnUpdate) {
  fs::path target = Work("target");
  WriteFile(target / "x.txt", "old");
  for (const char* leftover : {"x.txt.tarvelo-new", "~tvl-0000000000000000.new", "~tvl-ffffffffffffffff.new"})
    WriteFile(target / leftover, "");
  ASSERT_EQ(Install(sfxtest::Write7z({F(u"x.txt", "new")}), target), 0) << ReadFile(Work("module.log"));
  EXPECT_EQ(ReadFile(target / "x.txt"), "new");
}

TEST_F(Hostile, ReadOnlyFileHardLinkedIntoTheTargetKeepsItsAttributes) {
  fs::path target = Work("target");
  fs::create_directories(target);
  WriteFile(Work("outside/ro.txt"), "outside");
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(Work("outside/ro.txt"), readOnly);
  fs::create_hard_link(Work("outside/ro.txt"), target / "x.txt");
  ASSERT_EQ(Install(sfxtest::Write7z({F(u"x.txt", "new")}), target), 0) << ReadFile(Work("module.log"));
  EXPECT_EQ(ReadFile(target / "x.txt"), "new");
  EXPECT_EQ(ReadFile(Work("outside/ro.txt")), "outside");
  EXPECT_EQ(fs::status(Work("outside/ro.txt")).permissions(), readOnly);
  // A read-only bit on the old name alone never stops an update either.
  fs::permissions(target / "x.txt", readOnly);
  ASSERT_EQ(Install(sfxtest::Write7z({F(u"x.txt", "newer")}), target), 0) << ReadFile(Work("module.log"));
  EXPECT_EQ(ReadFile(target / "x.txt"), "newer");
}

// ---------------------------------------------------------------------------
// The installer's own file while it runs: a program it starts (as any process
// of the same user could) can neither rename nor overwrite nor delete it, and
// can still read it as the elevated restart does.

TEST_F(Hostile, TheRunningInstallersFileCannotBeSwapped) {
  fs::create_directories(Work("tree"));
  fs::copy_file(kBin / "module-test-hold-check.exe", Work("tree/hold.exe"));
  ASSERT_EQ(RunProcess({"7zz", "a", "-bd", "-y", Work("h.7z").string(), Work("tree").string() + "/*"}, Work("7zz.log")),
            0)
      << ReadFile(Work("7zz.log"));
  fs::path exe = Installer(Work("h.7z"), Work("target"), false, ",\"RunPrograms\":[\"hold.exe\"]");
  const std::string before = ReadFile(exe);
  setenv("TVL_INSTALLER", WinPath(exe).c_str(), 1);
  setenv("TVL_PROBE_OUT", WinPath(Work("hold.txt")).c_str(), 1);
  EXPECT_EQ(SuitePrefix()->Run(exe, {"-y"}), 0);
  unsetenv("TVL_INSTALLER");
  unsetenv("TVL_PROBE_OUT");
  // ERROR_SHARING_VIOLATION for each change, success for the shared read.
  EXPECT_EQ(ReadFile(Work("hold.txt")), "rename=32\noverwrite=32\ndelete=32\nread=0\n");
  EXPECT_EQ(ReadFile(exe), before);
}

// ---------------------------------------------------------------------------
// Bombs and names: exit 2 before the target is made.

std::string FilesHeader(std::uint64_t declared) {
  std::string h("\x01\x05", 2);
  sfxtest::Num7z(h, declared);
  return h + std::string("\x00\x00", 2);
}

struct RefusedCase {
  const char* label;
  std::function<Crafted()> make;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class Refused : public Hostile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, ExitCode2AndNothingWritten) {
  EXPECT_EQ(Install(GetParam().make(), Work("target"), /*builderRefuses=*/true), 2);
  EXPECT_FALSE(fs::exists(Work("target")));
}

const RefusedCase kRefused[] = {
    {"BillionFilesInATinyHeader", [] { return sfxtest::EncodedHeader7z(FilesHeader(1000000000)); }},
    {"HeaderClaimingGigabytes", [] { return sfxtest::EncodedHeader7z(FilesHeader(1), 200u << 20); }},
    {"TensOfThousandsOfLevels",
     [] {
       std::u16string name;
       for (int i = 0; i < 40000; ++i) name += u"a/";
       WriterOptions o;
       o.compressHeader = true;
       return sfxtest::Write7z({F(name + u"f.txt")}, o);
     }},
    {"TrailingDot", [] { return sfxtest::Write7z({F(u"dir./a.txt")}); }},
    {"OnlyDotsAndSpaces", [] { return sfxtest::Write7z({F(u". .")}); }},
    // Folded by Windows' own table (asked through the system), not by a list of scripts.
    {"ArmenianCaseClash", [] { return sfxtest::Write7z({F(u"\u0561\u0562"), F(u"\u0531\u0532")}); }},
    {"Swap4", [] {
       WriterOptions o;
       o.method = "\x02\x03\x04";
       return sfxtest::Write7z({F(u"x.bin")}, o);
     }},
};
INSTANTIATE_TEST_SUITE_P(Wine, Refused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });

// Deep but within the name rules (10,000 levels, 20,000 characters): refused
// before anything is written, and at once. A walk that re-parses the path
// for every folder took minutes here.
TEST_F(Hostile, TenThousandLevelsAreAnsweredWithinAMinute) {
  std::u16string name;
  for (int i = 0; i < 10000; ++i) name += u"a/";
  WriterOptions o;
  o.compressHeader = true;
  sfxtest::Write7z({F(name + u"f.txt")}, o).WriteTo(Work("deep.7z"));
  fs::path exe = Installer(Work("deep.7z"), Work("target"), /*builderRefuses=*/true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SuitePrefix()->Run(exe, {"-y"}), 2);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_FALSE(fs::exists(Work("target")));
}

TEST_F(Hostile, HugeDictionaryOnATinyFolderInstalls) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " little\n";
  sfxtest::Lzma z = sfxtest::CompressLzma(text);
  WriterOptions o;
  o.method = "\x03\x01\x01";
  o.props = z.props;
  o.props.replace(1, 4, "\xFF\xFF\xFF\xFF");  // 4 GiB claimed
  ASSERT_EQ(Install(sfxtest::Write7z({Item{u"small.txt", z.stream, false, false, text.size()}}, o), Work("t")), 0);
  EXPECT_EQ(ReadFile(Work("t/small.txt")), text);
}

// ---------------------------------------------------------------------------
// Archives from other writers install exactly as 7zz extracts them.

class OtherWriters : public Hostile, public ::testing::WithParamInterface<sfxtest::WriterCase> {};

TEST_P(OtherWriters, InstallAs7zzExtracts) {
  sfxtest::MakeTree(Work("src"));
  std::string log;
  ASSERT_EQ(sfxtest::Run("cd " + sfxtest::Quote(Work().string()) + " && " + GetParam().command, &log), 0) << log;
  ASSERT_EQ(sfxtest::Run("7zz x -bd -o" + sfxtest::Quote(Work("want").string()) + " " +
                             sfxtest::Quote(Work("x.7z").string()),
                         &log),
            0)
      << log;
  ASSERT_EQ(SuitePrefix()->Run(Installer(Work("x.7z"), Work("got")), {"-y"}), 0);
  EXPECT_EQ(sfxtest::CompareTrees(Work("want"), Work("got")), "");
}

INSTANTIATE_TEST_SUITE_P(Archives, OtherWriters, ::testing::ValuesIn(sfxtest::kOtherWriters),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

int main(int argc, char** argv) {
  return RunWineSuite(argc, argv, [] {
    for (const char* tool : {"7zz --help", "bsdtar --version", "xz --version", "/usr/bin/python3 -c 'import py7zr'"}) {
      if (sfxtest::Run(tool) != 0) {
        std::cerr << tool << " fails: see scripts/packages-test.txt\n";
        return 1;
      }
    }
    return 0;
  });
}
