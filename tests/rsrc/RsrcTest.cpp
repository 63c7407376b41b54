// tarvelo-rsrc run as a program on real PE files; icoutils and objdump judge.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "rsrc/ResourceEditor.h"

namespace {

using namespace testsupport;

const std::string kEditor = std::string(TARVELO_BIN_DIR) + "/tarvelo-rsrc";
const std::string kPeDir = TEST_PE_DIR;

// Builds the value from the high byte down, so the bytes 78 56 34 12 read as 0x12345678. A read
// past the end throws through at() instead of yielding garbage, and the cast stops bytes above
// 0x7f from sign-extending.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// Overwrites four existing bytes, low byte first. It never lengthens the string, and an offset
// past the end throws.
void SetLe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<char>(v >> (8 * i) & 0xff);
}

// The PE checksum as the Windows image helper defines it, written out plainly:
// 16-bit words summed with end-around carry, the field itself counted as zero,
// plus the file length.
std::uint32_t IndependentChecksum(std::string file, std::size_t field) {
  // The string came in by value, so clearing the field and padding below leave the caller's copy
  // alone.
  SetLe32(file, field, 0);
  // Taken before the padding, because the sum ends with the real length and an odd file must not
  // count the added byte.
  const auto length = static_cast<std::uint32_t>(file.size());
  if (file.size() % 2) file.push_back('\0');
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    sum += static_cast<unsigned char>(file[i]) | static_cast<unsigned char>(file[i + 1]) << 8;
    // One fold per word is enough to keep the sum within 16 bits: 0xffff + 0x0002 = 0x10001
    // becomes 0x0002, and the largest case, 0x1fffe, becomes 0xffff.
    sum = (sum & 0xffff) + (sum >> 16);
  }
  return sum + length;
}

// The word at 0x3c gives the offset of the PE signature. Signature (4) and COFF header (20) make
// 24, and CheckSum lies 64 bytes into the optional header in both PE32 and PE32+.
std::size_t ChecksumField(const std::string& pe) { return Le32(pe, 0x3c) + 24 + 64; }

// SizeOfImage as objdump reads it, and the size the sections need by
// objdump's own reading of them: the end of the highest, rounded up to the
// section alignment.
std::pair<std::uint64_t, std::uint64_t> ImageSizes(const std::string& pe) {
  Ran p = Run({"x86_64-w64-mingw32-objdump", "-p", pe});
  Ran h = Run({"x86_64-w64-mingw32-objdump", "-h", pe});
  EXPECT_EQ(p.status, 0) << p.err;
  // Takes the first hexadecimal number after the given name in the -p output, or 0 if the name is
  // not found.
  auto field = [&](const char* name) {
    std::smatch m;
    std::regex re(std::string(name) + R"(\s+([0-9a-fA-F]+))");
    return std::regex_search(p.out, m, re) ? std::stoull(m[1].str(), nullptr, 16) : 0ull;
  };
  // The sections' addresses in the -h output include the image base, so it has to come off before
  // they can be compared with SizeOfImage.
  std::uint64_t base = field("ImageBase"), align = field("SectionAlignment"), end = 0;
  static const std::regex row(R"(^\s+\d+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+))");
  std::istringstream in(h.out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, row))
      end = std::max<std::uint64_t>(end, std::stoull(m[2].str(), nullptr, 16) - base + std::stoull(m[1].str(), nullptr, 16));
  }
  // Rounding up: an end of 0x5234 with alignment 0x1000 gives 0x6000. A missing alignment gives 0
  // instead of a division by zero, and the caller rejects a 0.
  return {field("SizeOfImage"), align ? (end + align - 1) / align * align : 0};
}

int SectionCount(const std::string& pe) {
  Ran r = Run({"x86_64-w64-mingw32-objdump", "-h", pe});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only a section's own row starts with an index, a name and an eight-digit size; headings and
  // the flag lines beneath each section do not match.
  static const std::regex row(R"(^\s+\d+\s+\S+\s+[0-9a-f]{8})");
  int n = 0;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) n += std::regex_search(line, row);
  return n;
}

// Everything but the icons and the replaced group, as raw bytes by
// "type/name/language".
std::map<std::string, std::string> OtherResources(const std::string& pe) {
  std::map<std::string, std::string> out;
  // A name is either quoted text (group 2) or a number (group 3), and exactly one of the two takes
  // part in a match.
  static const std::regex line(R"(--type=(\d+) --name=(?:'([^']*)'|(\d+)) --language=(\d+))");
  for (const std::string& l : ListResources(pe)) {
    std::smatch m;
    if (!std::regex_search(l, m, line)) continue;
    // wrestool takes a leading + to mean a string name, so a resource named with the text '101' is
    // not mistaken for number 101.
    std::string type = m[1], name = m[2].matched ? "+" + m[2].str() : m[3].str(), lang = m[4];
    // These two are what an edit is meant to change: group 101 and the icons, both in language 0.
    // The same types in other languages stay in the map and must survive.
    if (type == "14" && name == "101" && lang == "0") continue;
    if (type == "3" && lang == "0") continue;
    out[type + "/" + name + "/" + lang] = RawResource(pe, type, name, lang);
  }
  return out;
}

int IconsInLanguageZero(const std::string& pe) {
  int n = 0;
  // The blank after each value is part of the search, so that type 3 does not also match type 30
  // and the like.
  for (const std::string& l : ListResources(pe)) n += l.find("--type=3 ") != std::string::npos && l.find("--language=0 ") != std::string::npos;
  return n;
}

// What the builder appends after the module: a block and an archive.
std::string InstallerTail() {
  std::string tail = ";!@Install@!UTF-8!\r\nTitle=\"测试\"\r\n;!@InstallEnd@!7z\xbc\xaf\x27\x1c";
  // The bytes depend on i alone, so separate calls return equal tails and can be compared. The
  // largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int.
  for (int i = 0; i < 200000; ++i) tail.push_back(static_cast<char>((i * 7919) >> 3));
  return tail;
}

// All three paths and the resource go into one comma-separated argument, such as
// "in.exe,out.exe,new.ico,IconGroup,101,0". Passing the same path for in and out edits the file in
// place.
Ran Edit(const std::string& in, const std::string& out, const std::string& ico, const std::string& rest = "IconGroup,101,0") {
  return Run({kEditor, "-addoverwrite", in + "," + out + "," + ico + "," + rest});
}

// Names in the scratch folder that contain ".tarvelo-". The tests expect none after a successful
// edit and none after a refusal.
std::vector<std::string> TempLeftovers(const TempDir& dir) {
  std::vector<std::string> left;
  for (const std::string& n : dir.List())
    if (n.find(".tarvelo-") != std::string::npos) left.push_back(n);
  return left;
}

// One input file and icon for ReplaceGroup, with the number of sections the edit should add.
struct EditCase {
  const char* name;
  const char* file;  // in the test PE folder, or "module" for the installer module
  bool fullIcon;     // 16/32/48 BMP and 256 PNG, else a single 16 BMP
  int newSections;   // -1: not checked
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class ReplaceGroup : public testing::TestWithParam<EditCase> {};

// Edits a copy in place and compares it with a snapshot taken beforehand: the group must hold the
// new images, while the other resources and the appended tail must be unchanged. It then edits
// twice more with a second icon to show that repeated edits settle.
TEST_P(ReplaceGroup, GroupHoldsExactlyTheNewImagesAndTheRestIsKept) {
  const EditCase& c = GetParam();
  TempDir dir;
  std::string source = std::string(c.file) == "module" ? std::string(TARVELO_BIN_DIR) + "/tarvelo-sfx.exe" : kPeDir + "/" + c.file;
  // The comma and the blank in the name put the editor's argument splitting to work in every case.
  std::string pe = dir / "installer,1 x.exe";
  const std::string tail = InstallerTail();
  WriteFile(pe, ReadFile(source) + tail);
  // The small icon is one plain-coloured 16 x 16 image, which icotool stores
  // in 1 bit per pixel: smaller than the group it replaces.
  std::string ico = c.fullIcon ? MakeIco(dir.path(), "new.ico", {16, 32, 48}, {256}, 11)
                               : MakeIco(dir.path(), "new.ico", {16}, {}, 0);

  // These snapshots must come before Edit, which overwrites the same file.
  const auto before = OtherResources(pe);
  const std::string original = ReadFile(pe);
  const int sections = SectionCount(pe);
  // The checksum is verified afterwards only if the input had one; a zero field means none was
  // set.
  const bool checksummed = Le32(original, ChecksumField(original)) != 0;

  Ran r = Edit(pe, pe, ico);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  const std::string edited = ReadFile(pe);
  EXPECT_EQ(GroupImages(pe, "101", "0"), IcoImages(ico));
  // The group alone would not show orphans, so the icons in language 0 are counted too: four for
  // the full icon, one for the small one.
  EXPECT_EQ(IconsInLanguageZero(pe), static_cast<int>(IcoImages(ico).size())) << "old icons left behind";
  EXPECT_EQ(OtherResources(pe), before);
  ASSERT_GE(edited.size(), tail.size());
  EXPECT_TRUE(edited.compare(edited.size() - tail.size(), tail.size(), tail) == 0) << "block and archive not at the end";
  const auto sizes = ImageSizes(pe);
  // Without this, two failed readings of objdump's output would compare equal as 0 and 0.
  EXPECT_GT(sizes.second, 0u);
  EXPECT_EQ(sizes.first, sizes.second) << "SizeOfImage does not fit the sections";
  if (c.newSections >= 0) {
    EXPECT_EQ(SectionCount(pe), sections + c.newSections);
  }
  if (checksummed) {
    EXPECT_EQ(Le32(edited, ChecksumField(edited)), IndependentChecksum(edited, ChecksumField(edited)));
  }
  EXPECT_EQ(TempLeftovers(dir), std::vector<std::string>{});

  // Again with another icon, twice: the group follows, and a repeat leaves
  // the file as it was (no section or dead bytes pile up).
  std::string second = MakeIco(dir.path(), "second.ico", {32}, {48}, 13);
  r = Edit(pe, pe, second);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(GroupImages(pe, "101", "0"), IcoImages(second));
  // One BMP and one PNG image in the second icon, so any higher count means icons of the first
  // edit remained.
  EXPECT_EQ(IconsInLanguageZero(pe), 2);
  EXPECT_EQ(OtherResources(pe), before);
  const std::string again = ReadFile(pe);
  EXPECT_TRUE(again.compare(again.size() - tail.size(), tail.size(), tail) == 0);
  r = Edit(pe, pe, second);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(pe), again);
}

// The notlast.exe pair covers both outcomes for a resource section with others behind it: the
// small icon must fit in place, the full one must add a section. The last lambda turns each name
// into the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Files, ReplaceGroup,
    testing::Values(EditCase{"LastSectionGrows", "last.exe", true, 0},
                    EditCase{"LastSectionShrinks", "last.exe", false, 0},
                    EditCase{"NotLastButFits", "notlast.exe", false, 0},
                    EditCase{"NotLastAppends", "notlast.exe", true, 1},
                    EditCase{"Pe32", "pe32.exe", true, 0},
                    EditCase{"InstallerModule", "module", true, -1}),
    [](const testing::TestParamInfo<EditCase>& i) { return std::string(i.param.name); });

// ---- refusals: a clear message, a non-zero exit, OUT untouched ----

std::string Ico(const std::vector<std::uint16_t>& header, const std::vector<std::uint32_t>& entry, std::size_t pad) {
  // Writes the header as 16-bit and the entry as 32-bit little-endian words, then the padding,
  // checking nothing, so broken icons can be built. Ico({0, 1, 1}, {0x10, 0x10001, 16, 22}, 16)
  // gives 6 + 16 + 16 = 38 bytes, its image starting at 22.
  std::string b;
  for (std::uint16_t v : header) b += std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  for (std::uint32_t v : entry) {
    std::string le(4, '\0');
    SetLe32(le, 0, v);
    b += le;
  }
  return b + std::string(pad, 'x');
}

// The name picks the branch in the test body that spoils an input. Exit code 1 goes with unusable
// files, 2 with bad arguments; the message need only occur somewhere in stderr.
struct Refusal {
  const char* name;
  int exitCode;
  const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class Refuses : public testing::TestWithParam<Refusal> {};

// Starts from a good program, icon and resource argument, and lets one branch damage a single
// thing, so that the refusal can be put down to it. OUT exists beforehand and must come through as
// the same file.
TEST_P(Refuses, WithAMessageAndLeavesOutputUntouched) {
  const Refusal& c = GetParam();
  const std::string name = c.name;
  TempDir dir;
  std::string in = dir / "in.exe", out = dir / "out.exe", ico = dir / "icon.ico";
  std::string pe = ReadFile(kPeDir + "/last.exe");
  std::string icon = ReadFile(MakeIco(dir.path(), "good.ico", {16}, {}, 3));
  std::string rest = "IconGroup,101,0";
  std::vector<std::string> args;

  if (name == "Signed") {
    // A certificate table entry: the data directory's fifth entry.
    std::size_t dirs = Le32(pe, 0x3c) + 24 + 112;
    // Directory entries are 8 bytes and begin 112 bytes into a PE32+ optional header. Unlike the
    // others, this entry holds a file offset, not an address, so the old file size points at the
    // 16 bytes appended below.
    SetLe32(pe, dirs + 4 * 8, static_cast<std::uint32_t>(pe.size()));
    SetLe32(pe, dirs + 4 * 8 + 4, 16);
    // The explicit length keeps the embedded zero bytes, at which the string would otherwise end.
    pe += std::string("\x10\0\0\0\0\x02\x02\0........", 16);
  } else if (name == "NotAPe") {
    // Only 32 bytes long, so it ends before the header offset at 0x3c.
    pe = "MZ but nothing else of a program";
  } else if (name == "TruncatedPe") {
    pe.resize(1500);
  } else if (name == "ResourceLoop") {
    // The root directory's first entry pointed back at the root.
    std::size_t opt = Le32(pe, 0x3c) + 24;
    std::uint32_t rva = Le32(pe, opt + 112 + 2 * 8);
    // The section table follows the optional header, whose 16-bit size is stored 20 bytes after
    // the signature.
    std::size_t table = opt + (static_cast<unsigned char>(pe[Le32(pe, 0x3c) + 20]) | pe[Le32(pe, 0x3c) + 21] << 8);
    for (std::size_t s = table; s < table + 40 * 20; s += 40) {
      // Section headers are 40 bytes, with the address at 12 and the file offset at 20. The
      // section sought is the one that starts exactly at the resource directory.
      if (Le32(pe, s + 12) == rva) {
        // Past the 16-byte directory header, the second word of the first entry is its target. The
        // high bit marks a subdirectory and the remaining bits, 0, are the root's own offset, so a
        // walk would never end without a depth limit.
        SetLe32(pe, Le32(pe, s + 20) + 16 + 4, 0x80000000u);
        break;
      }
    }
  } else if (name == "OverlappingSections") {
    // The resource section moved onto the first section's addresses.
    std::size_t pe0 = Le32(pe, 0x3c);
    std::size_t table = pe0 + 24 + (static_cast<unsigned char>(pe[pe0 + 20]) | pe[pe0 + 21] << 8);
    std::uint32_t rva = Le32(pe, pe0 + 24 + 112 + 2 * 8);
    for (std::size_t s = table; s < table + 40 * 20; s += 40) {
      if (Le32(pe, s + 12) == rva) {
        // Only the address in the section header changes; the data directory keeps its old value.
        SetLe32(pe, s + 12, Le32(pe, table + 12));
        break;
      }
    }
  } else if (name == "NotAnIcon") {
    icon = "plain text, no icon";
  } else if (name == "CursorFile") {
    // Byte 2 is the low byte of the type word: 1 for icons, 2 for cursors.
    icon[2] = 2;
  } else if (name == "IconWithoutImages") {
    icon = Ico({0, 1, 0}, {}, 0);
  } else if (name == "IconImageOutsideFile") {
    // Size 40 at offset 0xfffffff0 in an 86-byte file. Added in 32 bits the end would wrap to 24
    // and look valid, so the check has to hold without wrapping.
    icon = Ico({0, 1, 1}, {0x10, 0x10001, 40, 0xfffffff0u}, 64);
  } else if (name == "IconImageSizeWraps") {
    // The same trap from the size: 22 + 0xffffffff wraps to 21.
    icon = Ico({0, 1, 1}, {0x10, 0x10001, 0xffffffffu, 22}, 64);
  } else if (name == "IconImageNeitherBmpNorPng") {
    // The image range is valid here, bytes 22 to 38, so only its content, all 'x', can be refused.
    icon = Ico({0, 1, 1}, {0x10, 0x10001, 16, 22}, 16);
  } else if (name == "IconWith257Images") {
    // There is room for all 257 entries, so the file is not short of its directory and the count
    // itself is what must be refused.
    icon = Ico({0, 1, 257}, {}, 257 * 16);
  } else if (name == "UnknownArgument") {
    args = {kEditor, "-delete", in + "," + out + "," + ico + ",IconGroup,101,0"};
  } else if (name == "ExtraArgument") {
    args = {kEditor, "-addoverwrite", in + "," + out + "," + ico + ",IconGroup,101,0", "extra"};
  } else if (name == "OtherResourceType") {
    rest = "Bitmap,101,0";
  } else if (name == "BadLanguage") {
    rest = "IconGroup,101,lang";
  } else if (name == "MissingInput") {
    in = dir / "missing.exe";
  }
  // Written to the fixed name, not to in: MissingInput has pointed in at another path, and writing
  // there would create the file that has to be missing.
  WriteFile(dir / "in.exe", pe);
  WriteFile(ico, icon);
  const std::string outBefore = "an existing file that must survive";
  WriteFile(out, outBefore);
  struct stat st0;
  ASSERT_EQ(stat(out.c_str(), &st0), 0);

  // Run is qualified because testing::Test has a member of that name, which would hide the helper
  // inside a test body.
  Ran r = args.empty() ? Edit(in, out, ico, rest) : testsupport::Run(args);
  EXPECT_EQ(r.status, c.exitCode);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out), outBefore);
  struct stat st1;
  ASSERT_EQ(stat(out.c_str(), &st1), 0);
  // Equal content could also come from a rewritten copy moved into place; an unchanged inode rules
  // that out.
  EXPECT_EQ(st0.st_ino, st1.st_ino);
  EXPECT_EQ(TempLeftovers(dir), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refuses,
    testing::Values(Refusal{"Signed", 1, "signed"}, Refusal{"NotAPe", 1, "not a Windows program"},
                    Refusal{"TruncatedPe", 1, "past the end"}, Refusal{"ResourceLoop", 1, "too deep"},
                    Refusal{"OverlappingSections", 1, "overlap"},
                    Refusal{"NotAnIcon", 1, "not an icon file"}, Refusal{"CursorFile", 1, "not an icon file"},
                    Refusal{"IconWithoutImages", 1, "no images"},
                    Refusal{"IconImageOutsideFile", 1, "outside the file"},
                    Refusal{"IconImageSizeWraps", 1, "outside the file"},
                    Refusal{"IconImageNeitherBmpNorPng", 1, "neither a BMP nor a PNG"},
                    Refusal{"IconWith257Images", 1, "at most 256"}, Refusal{"UnknownArgument", 2, "unknown argument"},
                    Refusal{"ExtraArgument", 2, "unexpected argument"},
                    Refusal{"OtherResourceType", 2, "only IconGroup"}, Refusal{"BadLanguage", 2, "language"},
                    Refusal{"MissingInput", 1, "cannot open"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- paths and files ----

TEST(RsrcPaths, CommasBlanksUnicodeAndShellCharactersInAllThreePaths) {
  TempDir dir;
  std::string folder = dir / "a,b c $HOME;&%";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // Folder and file name each bring a comma, so the editor cannot find the three paths by cutting
  // at the first commas.
  std::string in = folder + "/in,1 ü$x;&%.exe", out = folder + "/out,2 安装.exe";
  WriteFile(in, ReadFile(kPeDir + "/notlast.exe"));
  std::string ico = MakeIco(folder, "icon,3 'q'.ico", {16, 32}, {}, 5);
  const std::string inBefore = ReadFile(in);

  Ran r = Edit(in, out, ico);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(in), inBefore) << "IN is only read when OUT differs";
  EXPECT_EQ(GroupImages(out, "101", "0"), IcoImages(ico));
}

TEST(RsrcPaths, OutputKeepsItsModeAndALinkedOutputReplacesItsTarget) {
  TempDir dir;
  std::string pe = dir / "app.exe";
  WriteFile(pe, ReadFile(kPeDir + "/last.exe"));
  ASSERT_EQ(chmod(pe.c_str(), 0640), 0);
  // The link's target is relative, so it resolves against the scratch folder and not the working
  // directory.
  ASSERT_EQ(symlink("app.exe", (dir / "link.exe").c_str()), 0);
  std::string ico = MakeIco(dir.path(), "i.ico", {16}, {32}, 9);

  Ran r = Edit(dir / "link.exe", dir / "link.exe", ico);
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  // lstat looks at the link itself, the stat below at the file it leads to. Replacing the link by
  // a regular file would fail here.
  ASSERT_EQ(lstat((dir / "link.exe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  ASSERT_EQ(stat(pe.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(GroupImages(pe, "101", "0"), IcoImages(ico));
}

// The accepting side of the limit whose refusal IconWith257Images checks.
TEST(RsrcIcons, TwoHundredFiftySixImagesAreAccepted) {
  TempDir dir;
  std::string pe = dir / "app.exe";
  WriteFile(pe, ReadFile(kPeDir + "/last.exe"));
  // One directory of 256 entries over distinct PNG images.
  std::string header = Ico({0, 1, 256}, {}, 0), images;
  // Image data starts behind the header and all 256 entries, at 6 + 4096 = 4102.
  std::size_t offset = 6 + 256 * 16;
  for (unsigned i = 0; i < 256; ++i) {
    std::string png = MakePng(1 + i % 16, 1 + i % 16, i * 977);
    std::string entry(16, '\0');
    entry[0] = entry[1] = static_cast<char>(1 + i % 16);
    // Two 16-bit fields in one word: 1 plane in the low half, 32 bits per pixel in the high half.
    SetLe32(entry, 4, 0x200001);
    SetLe32(entry, 8, static_cast<std::uint32_t>(png.size()));
    // Must be computed before this image is appended, while images.size() is still the distance to
    // its start.
    SetLe32(entry, 12, static_cast<std::uint32_t>(offset + images.size()));
    header += entry;
    images += png;
  }
  WriteFile(dir / "many.ico", header + images);
  Ran r = Edit(pe, pe, dir / "many.ico");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(GroupImages(pe, "101", "0").size(), 256u);
  EXPECT_EQ(IconsInLanguageZero(pe), 256);
}

// The version step's form: the data file's block replaces the program's
// version resource; every other resource and the tail stay as they were.
TEST(RsrcVersion, ReplacesTheVersionKeepsTheRestAndRefusesADamagedBlock) {
  tarvelo::rsrc::VersionInfo info;
  info.strings = {{"ProductName", "Démo"}};
  const std::string data = tarvelo::rsrc::BuildVersionInfo(info);
  for (const std::string file : {"last.exe", "notlast.exe", "pe32.exe"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    std::string in = dir / "in.exe", out = dir / "out.exe";
    WriteFile(in, ReadFile(kPeDir + "/" + file) + InstallerTail());
    WriteFile(dir / "v.bin", data);
    Ran r = Edit(in, out, dir / "v.bin", "VersionInfo,1,0");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> before = ListResources(in), after = ListResources(out);
    std::vector<std::string> versions;
    for (const std::string& l : after)
      if (l.find("--type=16 ") != std::string::npos) versions.push_back(l.substr(0, l.find(" [")));
    // Exactly one version may remain, in language 0, whatever language the program's own was in.
    EXPECT_EQ(versions, std::vector<std::string>{"--type=16 --name=1 --language=0"});
    EXPECT_EQ(RawResource(out, "16", "1", "0"), data);
    for (const std::string& l : before) {
      if (l.find("--type=16 ") != std::string::npos || l.find("--type=") == std::string::npos) continue;
      // Cuts the value between a key and the next blank: from "--type=14 --name=101 --language=0
      // [" the key "--name=" gives 101.
      auto field = [&](const char* key) {
        std::size_t at = l.find(key) + std::strlen(key);
        return l.substr(at, l.find(' ', at) - at);
      };
      EXPECT_EQ(RawResource(out, field("--type="), field("--name="), field("--language=")),
                RawResource(in, field("--type="), field("--name="), field("--language=")))
          << l;
    }
    std::string written = ReadFile(out);
    EXPECT_EQ(written.substr(written.size() - InstallerTail().size()), InstallerTail());

    // Four bytes short, so the block no longer matches the length it states. The refusal must
    // leave keep.exe as it was.
    WriteFile(dir / "bad.bin", data.substr(0, data.size() - 4));
    WriteFile(dir / "keep.exe", "keep");
    r = Edit(in, dir / "keep.exe", dir / "bad.bin", "VersionInfo,1,0");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a VS_VERSION_INFO block"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "keep.exe"), "keep");
    EXPECT_EQ(TempLeftovers(dir), std::vector<std::string>{});
  }
}

}  // namespace
