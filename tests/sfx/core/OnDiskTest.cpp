// What is already on disk and what an archive's numbers claim: links in the
// target are never written through, bombs fail cleanly with bounded memory,
// and archives from other writers extract as 7zz extracts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>

#include "SfxTestKit.h"

using namespace sfxtest;

namespace {

int ExtractInto(const fs::path& input, const fs::path& out, std::string* log, const std::string& limit = "") {
  std::string cmd = Quote(TARVELO_UNSFX) + " " + Quote(input.string()) + " -o " + Quote(out.string());
  return Run(limit.empty() ? cmd : "ulimit -v " + limit + "; " + cmd, log);
}

// AddressSanitizer reserves terabytes of address space for its shadow memory,
// so a program built with it cannot start under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "built with AddressSanitizer: no room under ulimit -v"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

Item F(const std::u16string& name, const std::string& data = "from the archive") { return Item{name, data, false}; }
Item D(const std::u16string& name) { return Item{name, "", true}; }

// ---------------------------------------------------------------------------
// Links set up in the target before the run.

struct LinkCase {
  const char* label;
  std::function<void(const fs::path& target, const fs::path& outside)> setUp;
  std::vector<Item> items;
  int exitCode;
  const char* named;  // the link the message names (exit 3 only)
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class LinksInTarget : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinksInTarget, AreNeverWrittenThrough) {
  TempDir tmp;
  fs::path target = tmp / "target", outside = tmp / "outside";
  fs::create_directories(target);
  fs::create_directories(outside);
  WriteFile(outside / "x.txt", "outside");
  GetParam().setUp(target, outside);
  Write7z(GetParam().items).WriteTo(tmp / "a.7z");
  std::string log;
  EXPECT_EQ(ExtractInto(tmp / "a.7z", target, &log), GetParam().exitCode) << log;
  if (GetParam().exitCode == 3) {
    EXPECT_NE(log.find("link"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(": ") + GetParam().named), std::string::npos) << log;
  }
  // Outside the target: the same one file with the same bytes.
  EXPECT_EQ(ReadFile(outside / "x.txt"), "outside");
  std::size_t count = 0;
  for (auto& e : fs::recursive_directory_iterator(outside)) count += (void(e), 1);
  EXPECT_EQ(count, 1u);
}

const LinkCase kLinks[] = {
    {"SymlinkedFolder", [](const fs::path& t, const fs::path& o) { fs::create_directory_symlink(o, t / "sub"); },
     {F(u"sub/new.txt")}, 3, "sub"},
    {"SymlinkedFolderForAFolderEntry",
     [](const fs::path& t, const fs::path& o) { fs::create_directory_symlink(o, t / "sub"); }, {D(u"sub/inner")}, 3,
     "sub"},
    {"SymlinkDeepInside",
     [](const fs::path& t, const fs::path& o) {
       fs::create_directories(t / "a" / "b");
       fs::create_directory_symlink(o, t / "a" / "b" / "c");
     },
     {F(u"a/b/c/d/new.txt")}, 3, "a/b/c"},
    {"LinkChainThroughTheTarget",
     [](const fs::path& t, const fs::path& o) {
       fs::create_directory_symlink(o, t / "second");
       fs::create_directory_symlink(t / "second", t / "first");
     },
     {F(u"first/x.txt")}, 3, "first"},
    {"SymlinkedFile", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "x.txt", t / "x.txt"); },
     {F(u"x.txt")}, 3, "x.txt"},
    {"SymlinkedEmptyFile", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o / "x.txt", t / "x.txt"); },
     {F(u"x.txt", "")}, 3, "x.txt"},
    {"HardLinkedFileIsReplaced",
     [](const fs::path& t, const fs::path& o) { fs::create_hard_link(o / "x.txt", t / "x.txt"); }, {F(u"x.txt")}, 0,
     ""},
    {"ReadOnlyHardLinkIsReplaced",
     [](const fs::path& t, const fs::path& o) {
       fs::create_hard_link(o / "x.txt", t / "x.txt");
       fs::permissions(t / "x.txt", fs::perms::owner_read);
     },
     {F(u"x.txt")}, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Hostile, LinksInTarget, ::testing::ValuesIn(kLinks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LinksInTarget, ReplacedFileHasTheArchivesBytesAndTheTargetItselfMayBeALink) {
  TempDir tmp;
  fs::create_directories(tmp / "real");
  fs::create_directory_symlink(tmp / "real", tmp / "chosen");  // the user's own choice: followed
  WriteFile(tmp / "elsewhere.txt", "old");
  fs::create_hard_link(tmp / "elsewhere.txt", tmp / "real" / "x.txt");
  Write7z({F(u"x.txt", "new"), F(u"d/y.txt", "y")}).WriteTo(tmp / "a.7z");
  std::string log;
  ASSERT_EQ(ExtractInto(tmp / "a.7z", tmp / "chosen", &log), 0) << log;
  EXPECT_EQ(ReadFile(tmp / "real" / "x.txt"), "new");
  EXPECT_EQ(ReadFile(tmp / "real" / "d" / "y.txt"), "y");
  EXPECT_EQ(ReadFile(tmp / "elsewhere.txt"), "old");
}

// ---------------------------------------------------------------------------
// Bombs: small archives whose numbers claim a lot. Each fails (or succeeds)
// cleanly; bench/hostile measures their peak memory.

std::string FilesHeader(std::uint64_t declared, std::size_t padding) {
  std::string h("\x01\x05", 2);
  Num7z(h, declared);
  if (padding) {
    h += '\x19';  // dummy property: the bytes that make the count look honest
    Num7z(h, padding);
    h += std::string(padding, '\0');
  }
  h += std::string("\x00\x00", 2);
  return h;
}

std::string NestedName(int levels) {
  std::string name;
  for (int i = 0; i < levels; ++i) name += "a/";
  return name + "f.txt";
}

struct BombCase {
  const char* label;
  std::function<Crafted()> make;
  int exitCode;
  const char* reason;
};
void PrintTo(const BombCase& c, std::ostream* os) { *os << c.label; }

class Bombs : public ::testing::TestWithParam<BombCase> {};

TEST_P(Bombs, FailCleanlyBeforeWriting) {
  TempDir tmp;
  GetParam().make().WriteTo(tmp / "bomb.7z");
  std::string log;
  EXPECT_EQ(ExtractInto(tmp / "bomb.7z", tmp / "out", &log), GetParam().exitCode) << log;
  EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(tmp / "out" / "a")) << "nothing of the bomb written";
}

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

const BombCase kBombs[] = {
    {"BillionFilesInATinyHeader", [] { return EncodedHeader7z(FilesHeader(1000000000, 0)); }, 2, "header is damaged"},
    {"MillionsOfFilesPaddedToLookHonest", [] { return EncodedHeader7z(FilesHeader(3000000, 13000000)); }, 2,
     "header is damaged"},
    {"HeaderClaimingGigabytes", [] { return EncodedHeader7z(FilesHeader(1, 0), 200u << 20); }, 2, "header is damaged"},
    {"TensOfThousandsOfLevels",
     [] {
       WriterOptions o;
       o.compressHeader = true;
       return Write7z({F(U16(NestedName(40000)))}, o);
     },
     2, "path too long"},
};
INSTANTIATE_TEST_SUITE_P(Hostile, Bombs, ::testing::ValuesIn(kBombs),
                         [](const auto& info) { return std::string(info.param.label); });

// Deep but storable, deeper than PATH_MAX: made folder by folder from the
// target, with every hundredth level also listed as its own folder entry.
TEST(Bombs, ThousandsOfLevelsExtract) {
  const int kLevels = 2100;
  TempDir tmp;
  std::vector<Item> items;
  std::string dir;
  for (int i = 0; i < kLevels; ++i) {
    dir += dir.empty() ? "a" : "/a";
    if (i % 100 == 0) items.push_back(D(U16(dir)));
  }
  items.push_back(F(U16(NestedName(kLevels)), "deep"));
  WriterOptions o;
  o.compressHeader = true;
  Write7z(items, o).WriteTo(tmp / "deep.7z");
  std::string log;
  ASSERT_EQ(ExtractInto(tmp / "deep.7z", tmp / "out", &log), 0) << log;
  // Read back one level at a time: the full path is longer than PATH_MAX.
  int fd = open((tmp / "out").c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < kLevels && fd >= 0; ++i) {
    int next = openat(fd, "a", O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  int file = openat(fd, "f.txt", O_RDONLY);
  close(fd);
  ASSERT_GE(file, 0);
  char buf[16] = {};
  EXPECT_EQ(read(file, buf, sizeof buf), 4);
  close(file);
  EXPECT_STREQ(buf, "deep");
  sfxtest::Run("rm -rf " + Quote((tmp / "out").string()));  // deeper than std::filesystem can remove
}

TEST(Bombs, HugeDictionaryOnATinyFolderIsNotAllocated) {
  SKIP_UNDER_SANITIZER();
  TempDir tmp;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " little\n";
  Lzma z = CompressLzma(text);
  WriterOptions o;
  o.method = "\x03\x01\x01";
  o.props = z.props;
  o.props.replace(1, 4, "\xFF\xFF\xFF\xFF");  // a 4 GiB dictionary
  Item packed{u"small.txt", z.stream, false, false, text.size()};
  Write7z({packed}, o).WriteTo(tmp / "dict.7z");
  std::string log;
  // 1 GiB of address space: far below the claim, plenty for the folder.
  ASSERT_EQ(ExtractInto(tmp / "dict.7z", tmp / "out", &log, "1048576"), 0) << log;
  EXPECT_EQ(ReadFile(tmp / "out" / "small.txt"), text);
}

// Honest archives that need more memory than there is: exit 2 and the text,
// never an abort.
TEST(Bombs, OutOfMemoryIsExitTwoWithItsText) {
  SKIP_UNDER_SANITIZER();
  TempDir tmp;
  std::string text(1 << 20, 'z');
  Lzma z = CompressLzma(text);
  WriterOptions big;
  big.method = "\x03\x01\x01";
  big.props = z.props;
  big.props.replace(1, 4, std::string("\x00\x00\x00\x20", 4));  // 512 MiB dictionary
  Item packed{u"big.bin", z.stream, false, false, 600u << 20};  // claimed: 600 MiB
  Write7z({packed}, big).WriteTo(tmp / "dict.7z");

  // A million honest empty files: the list itself does not fit.
  std::string names(1, '\0'), bits;
  const int kFiles = 1000000;
  for (int i = 0; i < kFiles; ++i) {
    for (char c : std::to_string(i)) names += c, names += '\0';
    names += std::string(2, '\0');
  }
  std::string h("\x01\x05", 2);
  Num7z(h, kFiles);
  h += '\x0E';  // all empty streams
  Num7z(h, (kFiles + 7) / 8);
  h += std::string((kFiles + 7) / 8, '\xFF');
  h += '\x0F';  // all empty files
  Num7z(h, (kFiles + 7) / 8);
  h += std::string((kFiles + 7) / 8, '\xFF');
  h += '\x11';
  Num7z(h, names.size());
  h += names;
  h += std::string("\x00\x00", 2);
  EncodedHeader7z(h).WriteTo(tmp / "list.7z");

  for (const char* name : {"dict.7z", "list.7z"}) {
    std::string log;
    EXPECT_EQ(ExtractInto(tmp / name, tmp / "out", &log, "131072"), 2) << name << ": " << log;
    EXPECT_NE(log.find("Not enough memory"), std::string::npos) << name << ": " << log;
  }
}

// ---------------------------------------------------------------------------
// What is named as the installer: anything but a regular file is refused at
// once; a FIFO with no writer must not hold the tool up.

TEST(Inputs, AnInstallerThatIsNoRegularFileIsRefusedWithoutWaiting) {
  TempDir tmp;
  ASSERT_EQ(mkfifo((tmp / "setup.exe").c_str(), 0600), 0);
  for (const std::string& input : {(tmp / "setup.exe").string(), std::string("/dev/zero"), tmp.path().string()}) {
    std::string log;
    const std::string out = (tmp / "out").string();
    int code =
        sfxtest::Run("LC_ALL=C timeout 20 " + Quote(TARVELO_UNSFX) + " " + Quote(input) + " -o " + Quote(out), &log);
    EXPECT_NE(code, 124) << input << " held the tool up";
    EXPECT_NE(code, 0) << input;
    EXPECT_NE(log.find("Cannot read the installer file"), std::string::npos) << input << ": " << log;
  }
  EXPECT_FALSE(fs::exists(tmp / "out"));
}

// ---------------------------------------------------------------------------
// Archives from other writers, made the way their users make them.

class OtherWriters : public ::testing::TestWithParam<sfxtest::WriterCase> {};

TEST_P(OtherWriters, ExtractAs7zzDoes) {
  TempDir tmp;
  MakeTree(tmp / "src");
  WriteFile(tmp / "src" / "old.txt", "from before 1970");
  ASSERT_EQ(sfxtest::Run("touch -d '1962-03-04 05:06:07' " + Quote((tmp / "src" / "old.txt").string())), 0);
  std::string log;
  ASSERT_EQ(sfxtest::Run("cd " + Quote(tmp.path().string()) + " && " + GetParam().command, &log), 0) << log;
  ASSERT_EQ(sfxtest::Run("7zz x -bd -o" + Quote((tmp / "want").string()) + " " + Quote((tmp / "x.7z").string()), &log), 0)
      << log;
  ASSERT_EQ(ExtractInto(tmp / "x.7z", tmp / "got", &log), 0) << log;
  EXPECT_EQ(CompareTrees(tmp / "want", tmp / "got"), "");
}

INSTANTIATE_TEST_SUITE_P(Archives, OtherWriters, ::testing::ValuesIn(sfxtest::kOtherWriters),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
